#pragma once
// The register values of the 640-class cores that the core keeps as one word but the host shows as
// several properties: the image flip (bit 0 vertical, bit 1 horizontal) and the contrast and
// brightness pairs (two 16-bit words, 14 bits each). Each builder makes the composite adapter with
// its value and then one component per field, in the order they are to be registered.

#include <vector>

#include "core/models/common640/adapter_builders_640.h"

namespace core {

// A write of a structure with a field that holds an error writes nothing and returns that error.
std::vector<ValueAdapterPair> makeImageFlipAdapters640(const BuilderContext640& context,
                                                       const std::shared_ptr<PropertyValues>& values, PropertyId compositeId,
                                                       PropertyId horizontalId, PropertyId verticalId,
                                                       const AddressRange& range, const AccessPairs640& access);

// Contrast in the low 14 bits of the first 16-bit word, brightness in the second; each component is
// limited to [0, 16383] and the upper two bits of each word are written as 0.
std::vector<ValueAdapterPair> makeConbrightAdapters640(const BuilderContext640& context,
                                                       const std::shared_ptr<PropertyValues>& values, PropertyId compositeId,
                                                       PropertyId contrastId, PropertyId brightnessId,
                                                       const AddressRange& range, const AccessPairs640& access);

} // namespace core
