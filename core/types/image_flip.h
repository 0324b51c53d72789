#pragma once
// The vertical and horizontal flip of the image, read and written by the core as one value. Each
// field is a result of its own, so one field can carry an error while the other keeps its value. A
// plain value, copied whole.

#include "core/base/result.h"

namespace core {

struct ImageFlip {
    ValueResult<bool> vertical = false;
    ValueResult<bool> horizontal = false;

    friend bool operator==(const ImageFlip&, const ImageFlip&) = default;
};

} // namespace core
