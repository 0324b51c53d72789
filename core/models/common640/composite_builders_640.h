#pragma once
// The composite registers of the 640-class cores that hold two settings in one register: contrast and
// brightness (two 16-bit words, 14 bits each) and the image flip (bits 0 and 1). Each is registered as the
// composite property and one component property per field; the component properties are what users
// set, and a component edit writes the whole register.

#include <string>
#include <utility>
#include <vector>

#include "core/adapters/property_adapter_value_composite.h"
#include "core/models/common640/adapter_builders_640.h"
#include "core/models/common640/register_codecs_640.h"
#include "core/types/conbright.h"
#include "core/types/image_flip.h"

namespace core {

// One "name OK" or "name Err" line per component result, joined by newlines: the text of a composite
// value (the field values themselves are shown by the component properties).
std::string formatComponentResults640(const std::vector<std::pair<std::string, VoidResult>>& results);

// Contrast at the first address, brightness at first + 2, each 16 bits of which the low 14 count.
RegisterReader<Conbright> createConbrightReader(const AddressRange& range);
// A field holding an error is the result (contrast's first); nothing is written then.
RegisterWriter<Conbright> createConbrightWriter(const AddressRange& range);
// Vertical flip in bit 0, horizontal in bit 1 of one word; other bits ignored and written as 0.
RegisterReader<ImageFlip> createImageFlipReader(const AddressRange& range);
RegisterWriter<ImageFlip> createImageFlipWriter(const AddressRange& range);

// The composite first, then contrast and brightness (each 0 to 0x3FFF), all with the access pairs.
// The composite's text is "contrast OK" / "brightness Err", one line per component.
std::vector<ValueAdapterPair> makeConbrightAdapters640(const BuilderContext640& context,
                                                       const std::shared_ptr<PropertyValues>& values,
                                                       PropertyId composite, PropertyId contrast,
                                                       PropertyId brightness, const AddressRange& range,
                                                       const AccessPairs640& access);
// The composite first, then the vertical and the horizontal flip, all with the access pairs.
std::vector<ValueAdapterPair> makeImageFlipAdapters640(const BuilderContext640& context,
                                                       const std::shared_ptr<PropertyValues>& values,
                                                       PropertyId composite, PropertyId horizontal,
                                                       PropertyId vertical, const AddressRange& range,
                                                       const AccessPairs640& access);

} // namespace core
