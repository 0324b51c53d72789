/*
 * Builds the image-flip and contrast/brightness composite properties of the 640-class cores. Each
 * builder defines its own register reader and writer as lambdas, then makeCompositePairs creates
 * one composite adapter and one component adapter per field, all sharing a status function and the
 * composite. firstFieldError makes every writer refuse a structure with an error field before
 * anything is sent. The composite value here is a plain PropertyValue with no check or text
 * function.
 */
#include "core/models/common640/composites_640.h"

#include <array>
#include <span>

#include "core/adapters/property_adapter_value_component.h"
#include "core/adapters/property_adapter_value_composite.h"
#include "core/types/conbright.h"
#include "core/types/image_flip.h"

namespace core {

namespace {

// Bit 0 of the flip word is the vertical flip and bit 1 the horizontal flip; the writer ORs these
// same masks back together.
constexpr std::uint32_t VERTICAL_BIT = 0x1;
constexpr std::uint32_t HORIZONTAL_BIT = 0x2;
// 0x3FFF equals 16383, the upper bound given to the contrast and brightness values below.
constexpr std::uint16_t CONBRIGHT_FIELD = 0x3FFF;

template <typename T>
using Composite = PropertyAdapterValueDeviceComposite<T>;

// The first field of the structure that holds an error, or success.
template <typename T, typename... Fields>
VoidResult firstFieldError(const T& value, Fields... fields)
{
    // Starts at OK so a call with no fields returns success.
    VoidResult error = VoidResult::createOk();
    ((error = error.isOk() ? (value.*fields).toVoidResult() : error), ...);
    return error;
}

// The composite and its value, then one component per field with the value `makeValue` gives it.
template <typename T, typename C, typename MakeValue>
std::vector<ValueAdapterPair> makeCompositePairs(const BuilderContext640& context,
                                                 const std::shared_ptr<PropertyValues>& values, PropertyId compositeId,
                                                 const AddressRange& range, const AccessPairs640& access,
                                                 const RegisterReader<T>& reader, const RegisterWriter<T>& writer,
                                                 std::initializer_list<std::pair<PropertyId, ValueResult<C> T::*>> fields,
                                                 const C& defaultValue, MakeValue makeValue)
{
    const PropertyAdapterBase::StatusFunction status = context.statusFunction(access);
    // The composite gets the real writer only when the access pairs have one; otherwise an empty
    // RegisterWriter makes it read-only.
    auto composite = std::make_shared<Composite<T>>(compositeId, status, context.taskCreator, AddressRanges(range),
                                                    reader, access.hasWriter() ? writer : RegisterWriter<T>());
    // The composite pair is first, and the components follow in the order of `fields`.
    std::vector<ValueAdapterPair> pairs{{std::make_shared<PropertyValue<T>>(compositeId), composite}};
    for (const auto& [id, field] : fields) {
        // Each component's value comes from `makeValue`, so the caller picks its type and limits.
        pairs.push_back({makeValue(id), std::make_shared<PropertyAdapterValueComponent<C, Composite<T>>>(
                                            id, status, values, composite, field, defaultValue)});
    }
    return pairs;
}

} // namespace

std::vector<ValueAdapterPair> makeImageFlipAdapters640(const BuilderContext640& context,
                                                       const std::shared_ptr<PropertyValues>& values, PropertyId compositeId,
                                                       PropertyId horizontalId, PropertyId verticalId,
                                                       const AddressRange& range, const AccessPairs640& access)
{
    const auto reader = [range](connection::IDeviceInterface* device) -> ValueResult<ImageFlip> {
        const ValueResult<std::uint32_t> word = connection::readWord(device, range);
        if (!word.isOk()) {
            return errorAs<ImageFlip>(word);
        }
        // Example: word 0x3 gives vertical and horizontal both true; bits above bit 1 are ignored.
        return ImageFlip{(word.value() & VERTICAL_BIT) != 0, (word.value() & HORIZONTAL_BIT) != 0};
    };
    const auto writer = [range](connection::IDeviceInterface* device, const ImageFlip& flip) -> VoidResult {
        // value() is only reached below after both fields have been checked to hold a value.
        if (const VoidResult error = firstFieldError(flip, &ImageFlip::vertical, &ImageFlip::horizontal);
            !error.isOk()) {
            return error;
        }
        // Example: only horizontal set gives word 2.
        const std::uint32_t word = (flip.vertical.value() ? VERTICAL_BIT : 0) | (flip.horizontal.value() ? HORIZONTAL_BIT : 0);
        return connection::writeWords(device, std::span<const std::uint32_t>(&word, 1), range.firstAddress,
                                      ProgressController());
    };
    // Components are registered horizontal first, then vertical, with false as their default.
    return makeCompositePairs<ImageFlip, bool>(
        context, values, compositeId, range, access, reader, writer,
        {{horizontalId, &ImageFlip::horizontal}, {verticalId, &ImageFlip::vertical}}, false,
        [](PropertyId id) { return std::make_shared<PropertyValue<bool>>(id); });
}

std::vector<ValueAdapterPair> makeConbrightAdapters640(const BuilderContext640& context,
                                                       const std::shared_ptr<PropertyValues>& values, PropertyId compositeId,
                                                       PropertyId contrastId, PropertyId brightnessId,
                                                       const AddressRange& range, const AccessPairs640& access)
{
    const auto reader = [range](connection::IDeviceInterface* device) -> ValueResult<Conbright> {
        const ValueResult<std::vector<std::uint16_t>> words =
            connection::readRange<std::uint16_t>(device, range, ProgressController());
        if (!words.isOk()) {
            return errorAs<Conbright>(words);
        }
        // A read that is OK but has fewer than two words is refused, since both words are indexed
        // below.
        if (words.value().size() < 2) {
            return ValueResult<Conbright>::createError("Read error!", format("range: {}", range.toString()));
        }
        return Conbright{words.value()[0] & CONBRIGHT_FIELD, words.value()[1] & CONBRIGHT_FIELD};
    };
    const auto writer = [range](connection::IDeviceInterface* device, const Conbright& value) -> VoidResult {
        if (const VoidResult error = firstFieldError(value, &Conbright::contrast, &Conbright::brightness);
            !error.isOk()) {
            return error;
        }
        // Masking drops the upper two bits of each word, so only the 14-bit fields reach the
        // device.
        const std::array<std::uint16_t, 2> words{static_cast<std::uint16_t>(value.contrast.value() & CONBRIGHT_FIELD),
                                                 static_cast<std::uint16_t>(value.brightness.value() & CONBRIGHT_FIELD)};
        return connection::writeWords(device, std::span<const std::uint16_t>(words), range.firstAddress,
                                      ProgressController());
    };
    // Both components are bounded to [0, 16383] with 0 as their default.
    return makeCompositePairs<Conbright, unsigned int>(
        context, values, compositeId, range, access, reader, writer,
        {{contrastId, &Conbright::contrast}, {brightnessId, &Conbright::brightness}}, 0u,
        [](PropertyId id) { return std::make_shared<PropertyValueArithmetic<unsigned int>>(id, 0u, 16383u); });
}

} // namespace core
