#pragma once
// The contrast and brightness pair of the manual gain control, read and written by the core as one
// value. Each field is a result of its own, so one field can carry an error (a value outside its
// limits) while the other keeps its value. A plain value, copied whole.

#include "core/base/result.h"

namespace core {

struct Conbright {
    ValueResult<unsigned int> contrast = 0u;
    ValueResult<unsigned int> brightness = 0u;

    friend bool operator==(const Conbright&, const Conbright&) = default;
};

} // namespace core
