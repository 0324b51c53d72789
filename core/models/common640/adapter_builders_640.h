#pragma once
// The typed builders of the 640-class property sets: each makes, for one register property, the
// reader and writer, the status function of its access pairs, the device adapter and the value object
// with its checks. The property set registers the pair it gets back; the register maps of both
// 640-class models are lists of these calls. A writer is made only when the write mode flags are not
// NONE: a property that can never be written has none.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/adapters/video_format_adapter_vaz.h"
#include "core/models/common640/access_rule_640.h"
#include "core/models/common640/register_codecs_640.h"
#include "core/properties/properties.h"
#include "core/properties/property_value.h"

namespace core {

// A read pair and a write pair of the access rule.
struct AccessPairs640 {
    DeviceFlags640 readDevice = DeviceFlags640::NONE;
    ModeFlags640 readMode = ModeFlags640::NONE;
    DeviceFlags640 writeDevice = DeviceFlags640::NONE;
    ModeFlags640 writeMode = ModeFlags640::NONE;

    bool hasWriter() const { return writeMode != ModeFlags640::NONE; }
};


// What every builder needs of the property set: its device types and its task creator.
struct BuilderContext640 {
    DeviceTypes640 model;
    Properties::AdapterTaskCreator taskCreator;

    PropertyAdapterBase::StatusFunction statusFunction(const AccessPairs640& access) const
    {
        return createStatusFunction640(model, access.readDevice, access.readMode, access.writeDevice,
                                       access.writeMode);
    }
};

// One property ready for registration.
struct ValueAdapterPair {
    std::shared_ptr<PropertyValueBase> value;
    std::shared_ptr<PropertyAdapterBase> adapter;
};

ValueAdapterPair makeBoolAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                    std::uint32_t mask, const AccessPairs640& access);
ValueAdapterPair makeUnsignedAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                        std::uint32_t mask, const AccessPairs640& access, unsigned int minimum,
                                        unsigned int maximum);
ValueAdapterPair makeSignedAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                      const AccessPairs640& access, int minimum, int maximum);
ValueAdapterPair makeStringAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                      const AccessPairs640& access, const PropertyValue<std::string>::Validator& validator,
                                      const RegisterTransform<std::string>& transform);
// Limits default to -128.0 (signed format) or 0.0, and 255.9375. Requests are snapped to the register's
// sixteenths only within the limits; one outside them is refused, never wrapped into them.
ValueAdapterPair makeMcp9804Adapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                       const AccessPairs640& access, bool signedFormat,
                                       std::optional<double> minimum, std::optional<double> maximum);
// The field shares its word with other settings, which a write keeps (createFixedPointWriter). Requests
// are snapped to the field only within the limits; one outside them is refused, never wrapped into them.
ValueAdapterPair makeFixedPointAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                          const AccessPairs640& access, const FixedPointField640& field,
                                          double minimum, double maximum);
// Readable with every device type, never written.
ValueAdapterPair makeVersionAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range);

// The allowed items of a holder's table with their display texts.
template <typename E>
std::map<typename E::Item, std::string> enumItemNames()
{
    std::map<typename E::Item, std::string> names;
    for (const auto& [item, entry] : E::nameTable) {
        names.emplace(item, std::string(entry.displayText));
    }
    return names;
}

// An enumeration register of holder E (general or model table, with its register mask). The value
// object allows the items of E's table; the caller's validator and transform may be empty.
template <typename E>
ValueAdapterPair makeEnumAdapter640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                    const AccessPairs640& access,
                                    const typename PropertyValueEnum<typename E::Item>::Validator& validator,
                                    const RegisterTransform<typename E::Item>& transform)
{
    using Item = typename E::Item;
    auto value = std::make_shared<PropertyValueEnum<Item>>(id, enumItemNames<E>(), validator);
    auto adapter = std::make_shared<PropertyAdapterValueDeviceSimple<Item>>(
        id, context.statusFunction(access), context.taskCreator, AddressRanges(range), createEnumReader<E>(range),
        access.hasWriter() ? createEnumWriter<E>(range) : RegisterWriter<Item>(), transform);
    return {value, adapter};
}

// The video-format register: as an enumeration register, with the adapter that follows the USB
// plug-in's stream through the property set P.
template <typename P>
ValueAdapterPair makeVideoFormatAdapter640(P* propertySet, const BuilderContext640& context, PropertyId id,
                                           const AddressRange& range, const AccessPairs640& access,
                                           const PropertyValueEnum<VideoFormat::Item>::Validator& validator,
                                           const RegisterTransform<VideoFormat::Item>& transform)
{
    auto value = std::make_shared<PropertyValueEnum<VideoFormat::Item>>(id, enumItemNames<VideoFormat>(), validator);
    auto adapter = std::make_shared<VideoFormatAdapterVaz<P>>(
        propertySet, id, context.statusFunction(access), context.taskCreator, AddressRanges(range),
        createEnumReader<VideoFormat>(range),
        access.hasWriter() ? createEnumWriter<VideoFormat>(range) : RegisterWriter<VideoFormat::Item>(), transform);
    return {value, adapter};
}

} // namespace core
