#pragma once
// The GSK table of a calibration preset: 16-bit values in the device's word order. The type holds any
// number of values; the model that reads or writes a table checks its count and range.

#include <cstdint>
#include <vector>

namespace core {

struct GskTable {
    std::vector<std::uint16_t> values;

    friend bool operator==(const GskTable&, const GskTable&) = default;
};

} // namespace core
