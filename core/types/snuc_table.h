#pragma once
// The SNUC scale table of a calibration preset: (lower, upper) pairs of floats. The type holds any
// number of pairs; the property adapters that write a table to a core check its count and values.

#include <utility>
#include <vector>

namespace core {

struct SnucTable {
    std::vector<std::pair<float, float>> pairs;

    // The counts are compared first, so tables of different lengths differ without a pair being
    // looked at; then pair by pair as floats, so a table holding a NaN equals no table, not even
    // itself. A stored table with a NaN is therefore announced again on every read.
    friend bool operator==(const SnucTable&, const SnucTable&) = default;
};

} // namespace core
