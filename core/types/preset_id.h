#pragma once
// The identifier of one calibration preset of a core: which lens, lens variant, preset version and
// temperature range it was made for. A plain value, copied whole.

#include "core/types/enumerations.h"

namespace core {

struct PresetId {
    Lens::Item lens;
    LensVariant::Item lensVariant;
    PresetVersion::Item presetVersion;
    Range::Item range;

    friend bool operator==(const PresetId&, const PresetId&) = default;
};

} // namespace core
