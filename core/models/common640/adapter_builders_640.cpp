/*
 * Builds the value object and the device adapter for each kind of 640-class register property:
 * boolean, unsigned, signed, string, MCP9804 temperature, fixed-point and version. Each public
 * builder chooses the matching register reader, writer and optional transform from the register
 * codecs and creates the value object with its limits or validator. makePair then wraps these in a
 * PropertyAdapterValueDeviceSimple that takes the value's property id, the status function of the
 * access pairs and the context's task creator, and returns value and adapter together.
 */
#include "core/models/common640/adapter_builders_640.h"

namespace core {

namespace {

// The transform defaults to empty; the boolean, unsigned, signed and version builders pass none,
// so their register values reach the value object unchanged.
template <typename T>
ValueAdapterPair makePair(const BuilderContext640& context, std::shared_ptr<PropertyValue<T>> value,
                          const AddressRange& range, const AccessPairs640& access, const RegisterReader<T>& reader,
                          const RegisterWriter<T>& writer, const RegisterTransform<T>& transform = {})
{
    auto adapter = std::make_shared<PropertyAdapterValueDeviceSimple<T>>(
        value->getPropertyId(), context.statusFunction(access), context.taskCreator, AddressRanges(range), reader,
        access.hasWriter() ? writer : RegisterWriter<T>(), transform);
    return {std::move(value), std::move(adapter)};
}

} // namespace

ValueAdapterPair makeBoolAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                    std::uint32_t mask, const AccessPairs640& access)
{
    return makePair<bool>(context, std::make_shared<PropertyValue<bool>>(id), range, access,
                          createBoolReader(range, mask), createBoolWriter(range, mask));
}

ValueAdapterPair makeUnsignedAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                        std::uint32_t mask, const AccessPairs640& access, unsigned int minimum,
                                        unsigned int maximum)
{
    // The unsigned writer receives only the range, while the reader also receives the mask.
    return makePair<unsigned int>(context, std::make_shared<PropertyValueArithmetic<unsigned int>>(id, minimum, maximum),
                                  range, access, createUnsignedReader(range, mask), createUnsignedWriter(range));
}

ValueAdapterPair makeSignedAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                      const AccessPairs640& access, int minimum, int maximum)
{
    return makePair<int>(context, std::make_shared<PropertyValueArithmetic<int>>(id, minimum, maximum), range, access,
                         createSignedReader(range), createSignedWriter(range));
}

ValueAdapterPair makeStringAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                      const AccessPairs640& access, const PropertyValue<std::string>::Validator& validator,
                                      const RegisterTransform<std::string>& transform)
{
    return makePair<std::string>(context, std::make_shared<PropertyValue<std::string>>(id, validator), range, access,
                                 createStringReader(range), createStringWriter(range), transform);
}

ValueAdapterPair makeMcp9804Adapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                       const AccessPairs640& access, bool signedFormat,
                                       std::optional<double> minimum, std::optional<double> maximum)
{
    // A caller's minimum or maximum replaces the matching default, so a signed format with only
    // maximum 100.0 gives the range -128.0 to 100.0.
    const double low = minimum.value_or(signedFormat ? -128.0 : 0.0);
    const double high = maximum.value_or(255.9375);
    // The value object and the bounded transform get the same low and high, so both check one
    // range.
    return makePair<double>(context, std::make_shared<PropertyValueArithmetic<double>>(id, low, high), range, access,
                            createMcp9804Reader(range, signedFormat), createMcp9804Writer(range),
                            boundTransformToLimits640(createMcp9804Transform(signedFormat), low, high));
}

ValueAdapterPair makeFixedPointAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                          const AccessPairs640& access, const FixedPointField640& field,
                                          double minimum, double maximum)
{
    // As for MCP9804, the caller's limits serve both the value object and the bounded field
    // transform.
    return makePair<double>(context, std::make_shared<PropertyValueArithmetic<double>>(id, minimum, maximum), range,
                            access, createFixedPointReader(range, field), createFixedPointWriter(range, field),
                            boundTransformToLimits640(createFixedPointTransform(field), minimum, maximum));
}

ValueAdapterPair makeVersionAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range)
{
    // ANY read flags share a bit with each of the model's three device types, while NONE write
    // flags leave no writer and never give write status.
    const AccessPairs640 readOnly{DeviceFlags640::ANY, ModeFlags640::ANY, DeviceFlags640::NONE, ModeFlags640::NONE};
    return makePair<Version>(context, std::make_shared<PropertyValue<Version>>(id), range, readOnly,
                             createVersionReader(range), {});
}

} // namespace core
