#pragma once
// The SNUC scale table of a calibration preset: (lower, upper) pairs of floats. The type holds any
// number of pairs; the property adapters that write a table to a core check its count and values.

#include <utility>
#include <vector>

namespace core {

struct SnucTable {
    std::vector<std::pair<float, float>> pairs;

    // Pairwise float comparison, so a NaN makes two tables unequal.
    friend bool operator==(const SnucTable&, const SnucTable&) = default;
};

} // namespace core
