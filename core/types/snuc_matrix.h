#pragma once
// The SNUC matrix of a calibration preset: one weight per pixel, in the device's word order. The type
// holds any number of values; the model that reads or writes a matrix checks its count and range.

#include <vector>

namespace core {

struct SnucMatrix {
    std::vector<float> values;

    // Same count, then value by value as floats: a NaN makes two matrices unequal.
    friend bool operator==(const SnucMatrix&, const SnucMatrix&) = default;
};

} // namespace core
