/*
 * Builds the two-field composite properties of the 640-class cores. The register readers and
 * writers turn device words into Conbright and ImageFlip structures and back. makeComposite wraps
 * each pair into one composite adapter plus one component adapter per field, and every component
 * holds the same composite, status function and PropertyValues. The composite's own value shows
 * only per-component OK/Err lines from formatComponentResults640. Writers check every field before
 * sending anything, and all reads and writes here pass a default ProgressController, so they
 * report no progress.
 */
#include "core/models/common640/composite_builders_640.h"

#include <array>

#include "core/adapters/property_adapter_value_component.h"
#include "core/base/string_helpers.h"
#include "core/connection/device_words.h"

namespace core {

namespace {

// Mask for the low 14 bits of each contrast/brightness word; for example a read word 0xC123
// becomes 0x0123.
constexpr std::uint16_t CONBRIGHT_FIELD_BITS = 0x3FFF;
// The component limit is the mask itself (16383), so a value inside the limit passes the mask on
// write unchanged.
constexpr unsigned int CONBRIGHT_MAX = CONBRIGHT_FIELD_BITS;

// Turns a field's result into a VoidResult so the composite text can print OK or Err without the
// field's value.
template <typename T>
VoidResult resultOf(const ValueResult<T>& field)
{
    return field.toVoidResult();
}

// The composite and its two components, each component holding one field of the structure.
template <typename T, typename C>
std::vector<ValueAdapterPair> makeComposite(const BuilderContext640& context,
                                            const std::shared_ptr<PropertyValues>& values, PropertyId compositeId,
                                            const AddressRange& range, const AccessPairs640& access,
                                            const RegisterReader<T>& reader, const RegisterWriter<T>& writer,
                                            std::shared_ptr<PropertyValue<T>> compositeValue,
                                            const std::array<std::pair<PropertyId, ValueResult<C> T::*>, 2>& fields,
                                            const std::array<std::shared_ptr<PropertyValue<C>>, 2>& fieldValues,
                                            const C& defaultField)
{
    using Composite = PropertyAdapterValueDeviceComposite<T>;
    using Component = PropertyAdapterValueComponent<C, Composite>;
    // One status function serves the composite and both components, so all three share the same
    // access rules.
    const PropertyAdapterBase::StatusFunction status = context.statusFunction(access);
    // Without a writer in the access pairs, the composite gets an empty RegisterWriter instead of
    // the real one.
    auto composite = std::make_shared<Composite>(compositeId, status, context.taskCreator, AddressRanges(range), reader,
                                                 access.hasWriter() ? writer : RegisterWriter<T>());
    // The composite pair comes first in the returned vector, and the component pairs follow in the
    // order of `fields`.
    std::vector<ValueAdapterPair> pairs{{compositeValue, composite}};
    // Each component gets its field's member pointer, so reading or editing it goes through the
    // shared composite; `defaultField` is passed to every component alike.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        pairs.push_back({fieldValues[i], std::make_shared<Component>(fields[i].first, status, values, composite,
                                                                      fields[i].second, defaultField)});
    }
    return pairs;
}

} // namespace

// Example: {"contrast", ok} and {"brightness", error} give "contrast OK\nbrightness Err"; an empty
// list gives an empty string.
std::string formatComponentResults640(const std::vector<std::pair<std::string, VoidResult>>& results)
{
    std::vector<std::string> lines;
    for (const auto& [name, result] : results) {
        lines.push_back(format("{} {}", name, result.isOk() ? "OK" : "Err"));
    }
    return joinStrings(lines, "\n");
}

RegisterReader<Conbright> createConbrightReader(const AddressRange& range)
{
    // The range is captured by value, so the reader does not depend on the caller's AddressRange
    // living on.
    return [range](connection::IDeviceInterface* device) -> ValueResult<Conbright> {
        const ValueResult<std::vector<std::uint16_t>> words =
            connection::readRange<std::uint16_t>(device, range, ProgressController());
        if (!words.isOk()) {
            return errorAs<Conbright>(words);
        }
        // A read that is OK but yields fewer than two words is refused, because both words are
        // indexed below.
        if (words.value().size() < 2) {
            return ValueResult<Conbright>::createError("Read error!", format("range: {}", range.toString()));
        }
        // Only the first two words are used even if the range yields more.
        return Conbright{words.value()[0] & CONBRIGHT_FIELD_BITS, words.value()[1] & CONBRIGHT_FIELD_BITS};
    };
}

RegisterWriter<Conbright> createConbrightWriter(const AddressRange& range)
{
    return [range](connection::IDeviceInterface* device, const Conbright& value) -> VoidResult {
        // Contrast is checked before brightness, so when both fields hold errors, contrast's error
        // is returned and nothing is written.
        if (!value.contrast.isOk()) {
            return value.contrast.toVoidResult();
        }
        if (!value.brightness.isOk()) {
            return value.brightness.toVoidResult();
        }
        // The mask keeps the upper two bits of each written word at 0.
        const std::array<std::uint16_t, 2> words{static_cast<std::uint16_t>(value.contrast.value() & CONBRIGHT_FIELD_BITS),
                                                 static_cast<std::uint16_t>(value.brightness.value() & CONBRIGHT_FIELD_BITS)};
        // Both words go out in one write starting at the range's first address: contrast there,
        // brightness right after it.
        return connection::writeWords(device, std::span<const std::uint16_t>(words), range.firstAddress,
                                      ProgressController());
    };
}

RegisterReader<ImageFlip> createImageFlipReader(const AddressRange& range)
{
    return [range](connection::IDeviceInterface* device) -> ValueResult<ImageFlip> {
        const ValueResult<std::uint32_t> word = connection::readWord(device, range);
        if (!word.isOk()) {
            return errorAs<ImageFlip>(word);
        }
        // Bit 0 gives the vertical flip and bit 1 the horizontal; any other set bits are dropped.
        return ImageFlip{(word.value() & 0x1) != 0, (word.value() & 0x2) != 0};
    };
}

RegisterWriter<ImageFlip> createImageFlipWriter(const AddressRange& range)
{
    return [range](connection::IDeviceInterface* device, const ImageFlip& value) -> VoidResult {
        if (!value.vertical.isOk()) {
            return value.vertical.toVoidResult();
        }
        if (!value.horizontal.isOk()) {
            return value.horizontal.toVoidResult();
        }
        // Example: vertical true and horizontal false give 1, both true give 3; all other bits are
        // written as 0.
        const std::uint32_t word = (value.vertical.value() ? 1u : 0u) + (value.horizontal.value() ? 2u : 0u);
        return connection::writeWords(device, std::span<const std::uint32_t>(&word, 1), range.firstAddress,
                                      ProgressController());
    };
}

std::vector<ValueAdapterPair> makeConbrightAdapters640(const BuilderContext640& context,
                                                       const std::shared_ptr<PropertyValues>& values,
                                                       PropertyId composite, PropertyId contrast,
                                                       PropertyId brightness, const AddressRange& range,
                                                       const AccessPairs640& access)
{
    // The text shows only whether each field holds a value; the numbers themselves are shown by
    // the component properties.
    auto text = [](const Conbright& value) {
        return formatComponentResults640(
            {{"contrast", resultOf(value.contrast)}, {"brightness", resultOf(value.brightness)}});
    };
    // Components are registered contrast first, then brightness, each an arithmetic value bounded
    // 0 to CONBRIGHT_MAX, with 0 as the default field.
    return makeComposite<Conbright, unsigned int>(
        context, values, composite, range, access, createConbrightReader(range), createConbrightWriter(range),
        std::make_shared<PropertyValue<Conbright>>(composite, nullptr, text),
        {{{contrast, &Conbright::contrast}, {brightness, &Conbright::brightness}}},
        {std::make_shared<PropertyValueArithmetic<unsigned int>>(contrast, 0u, CONBRIGHT_MAX),
         std::make_shared<PropertyValueArithmetic<unsigned int>>(brightness, 0u, CONBRIGHT_MAX)},
        0u);
}

std::vector<ValueAdapterPair> makeImageFlipAdapters640(const BuilderContext640& context,
                                                       const std::shared_ptr<PropertyValues>& values,
                                                       PropertyId composite, PropertyId horizontal,
                                                       PropertyId vertical, const AddressRange& range,
                                                       const AccessPairs640& access)
{
    // The labels list vertical first, matching the order of the components.
    auto text = [](const ImageFlip& value) {
        return formatComponentResults640({{"flipImageVertically", resultOf(value.vertical)},
                                          {"flipImageHorizontally", resultOf(value.horizontal)}});
    };
    // Components are registered vertical first, then horizontal, with false as the default field.
    return makeComposite<ImageFlip, bool>(
        context, values, composite, range, access, createImageFlipReader(range), createImageFlipWriter(range),
        std::make_shared<PropertyValue<ImageFlip>>(composite, nullptr, text),
        {{{vertical, &ImageFlip::vertical}, {horizontal, &ImageFlip::horizontal}}},
        {std::make_shared<PropertyValue<bool>>(vertical), std::make_shared<PropertyValue<bool>>(horizontal)}, false);
}

} // namespace core
