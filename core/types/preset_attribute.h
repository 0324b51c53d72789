#pragma once
// The calibration attributes of a preset, numbered as the cores number them: the number is what a core is asked
// about when it names an attribute's address, and it keys the per-preset identifier maps of the property sets.

#include <cstdint>

namespace core {

enum class PresetAttribute : std::uint8_t {
    TIMESTAMP = 1,
    PRESET_ID = 2,
    GAIN_MATRIX = 3,
    ONUC_MATRIX = 4,
    GSK_TABLE = 5,
    GSK = 6,
    GFID = 7,
    CINT = 8,
    TINT = 9,
    VOFF = 10,
    IFD = 11,
    NFD = 12,
    MFD = 13,
    SNUC_TABLE = 14,
    SNUC_MATRIX = 15,
};

inline constexpr unsigned PRESET_ATTRIBUTE_COUNT = 15;

} // namespace core
