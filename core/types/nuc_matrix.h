#pragma once
// A gain or offset matrix of a calibration preset: one float per pixel, in the device's word order.
// The type holds any number of values; the model that reads or writes a matrix checks its count and
// range.

#include <vector>

namespace core {

struct NucMatrix {
    std::vector<float> values;

    // Same count, then value by value as floats: a NaN makes two matrices unequal.
    friend bool operator==(const NucMatrix&, const NucMatrix&) = default;
};

} // namespace core
