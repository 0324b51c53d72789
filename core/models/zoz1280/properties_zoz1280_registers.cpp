// The register readers, writers and builders of the 1280-class core's property set.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/adapters/video_format_adapter_vaz.h"
#include "core/base/format.h"
#include "core/connection/device_words.h"
#include "core/models/zoz1280/properties_zoz1280.h"

namespace core {

namespace {

bool bothSet(PropertiesZoz1280::DeviceFlags device, PropertiesZoz1280::ModeFlags mode)
{
    return device != PropertiesZoz1280::DeviceFlags::NONE && mode != PropertiesZoz1280::ModeFlags::NONE;
}

// Reading and writing the range's first word of the device a task hands over.
ReadRegisterWord wordReader(connection::IDeviceInterface* device, std::uint32_t address)
{
    // The closure holds the raw device pointer, so it must not be called after the task that
    // supplied the device has finished.
    return [device, address] { return connection::readWord(device, address); };
}

WriteRegisterWord wordWriter(connection::IDeviceInterface* device, std::uint32_t address)
{
    return [device, address](std::uint32_t word) { return connection::writeWord(device, address, word); };
}

} // namespace

// Reads the whole range in one transfer and cuts the text at the first zero byte. If the range
// holds no zero byte, all of it becomes the string.
ValueResult<std::string> PropertiesZoz1280::readDeviceString(connection::IDeviceInterface* device,
                                                             const connection::AddressRange& range)
{
    const ValueResult<std::vector<std::uint8_t>> bytes = device->readAddressRange(range, ProgressController());
    if (!bytes.isOk()) {
        return errorAs<std::string>(bytes);
    }
    const std::vector<std::uint8_t>& data = bytes.value();
    // For example, bytes 'a','b',0,'x' give "ab". The bytes after the first zero are dropped.
    const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    return std::string(data.begin(), end);
}

PropertiesZoz1280::StringReader PropertiesZoz1280::createStringReader(const connection::AddressRange& range)
{
    return [range](connection::IDeviceInterface* device) { return readDeviceString(device, range); };
}

PropertiesZoz1280::StringWriter PropertiesZoz1280::createStringWriter(const connection::AddressRange& range)
{
    // The string is padded with zeros to the full range and written in one call, so stale text
    // further along the range is overwritten.
    return [range](connection::IDeviceInterface* device, const std::string& text) {
        // Counted in 64 bits: a range over the whole address space holds 2^32 bytes.
        const std::uint64_t length = std::uint64_t{range.lastAddress} - range.firstAddress + 1;
        // A reversed range makes the unsigned difference wrap to a very large length. This test
        // catches that case before any allocation. Text of exactly the range's length is accepted
        // and leaves no terminating zero.
        if (range.lastAddress < range.firstAddress || text.size() > length) {
            return VoidResult::createError("String too long!", format("size: {} max: {}",
                                                                      static_cast<unsigned long long>(text.size()),
                                                                      static_cast<unsigned long long>(length)));
        }
        // For example, the range 0x100..0x10F gives 16 bytes. "abc" fills the first three and the
        // other thirteen stay zero.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length), 0);
        std::memcpy(buffer.data(), text.data(), text.size());
        return device->write(buffer, range.firstAddress, ProgressController());
    };
}

PropertiesZoz1280::UnsignedReader PropertiesZoz1280::createUnsignedReader(const connection::AddressRange& range,
                                                                          unsigned int mask)
{
    // Only the masked bits of the first word are returned. With mask 0xF, the word 0x35 reads as
    // 5.
    return [range, mask](connection::IDeviceInterface* device) -> ValueResult<unsigned int> {
        const ValueResult<std::uint32_t> word = connection::readWord(device, range.firstAddress);
        if (!word.isOk()) {
            return errorAs<unsigned int>(word);
        }
        return word.value() & mask;
    };
}

PropertiesZoz1280::UnsignedWriter PropertiesZoz1280::createUnsignedWriter(const connection::AddressRange& range,
                                                                          unsigned int mask)
{
    // This is a read-modify-write: bits outside the mask are kept as the device holds them. If the
    // read fails, nothing is written.
    return [range, mask](connection::IDeviceInterface* device, const unsigned int& value) {
        const ValueResult<std::uint32_t> word = connection::readWord(device, range.firstAddress);
        if (!word.isOk()) {
            return word.toVoidResult();
        }
        // For example, word 0x35, value 9 and mask 0xF give 0x39. Bits of the value above the mask
        // are dropped, so 0x12 is written as 2.
        return connection::writeWord(device, range.firstAddress, (word.value() & ~mask) | (value & mask));
    };
}

void PropertiesZoz1280::addStringDeviceValueSimpleAdapter(PropertyId id, const connection::AddressRange& range,
                                                          DeviceFlags readDevice, ModeFlags readMode,
                                                          DeviceFlags writeDevice, ModeFlags writeMode)
{
    // The reader is created only when both read flags are set. Otherwise the adapter gets an empty
    // reader.
    const StringReader reader = bothSet(readDevice, readMode) ? createStringReader(range) : StringReader();
    const StringWriter writer = bothSet(writeDevice, writeMode) ? createStringWriter(range) : StringWriter();
    auto adapter = std::make_shared<PropertyAdapterValueDeviceSimple<std::string>>(
        id, createStatusFunction(readDevice, readMode, writeDevice, writeMode), taskCreator(),
        connection::AddressRanges{range}, reader, writer);
    addValueAdapter(std::make_shared<PropertyValue<std::string>>(id), adapter);
}

void PropertiesZoz1280::addUnsignedDeviceValueSimpleAdapter(PropertyId id, const connection::AddressRange& range,
                                                            unsigned int mask, DeviceFlags readDevice,
                                                            ModeFlags readMode, DeviceFlags writeDevice,
                                                            ModeFlags writeMode, unsigned int minimum,
                                                            unsigned int maximum)
{
    // Unlike strings, the unsigned reader is always created. Only the writer depends on the write
    // flags.
    const UnsignedWriter writer =
        bothSet(writeDevice, writeMode) ? createUnsignedWriter(range, mask) : UnsignedWriter();
    auto adapter = std::make_shared<PropertyAdapterValueDeviceSimple<unsigned int>>(
        id, createStatusFunction(readDevice, readMode, writeDevice, writeMode), taskCreator(),
        connection::AddressRanges{range}, createUnsignedReader(range, mask), writer);
    // The bounds belong to the value object, so a write outside minimum..maximum fails before the
    // writer runs.
    addValueAdapter(std::make_shared<PropertyValueArithmetic<unsigned int>>(id, minimum, maximum), adapter);
}

void PropertiesZoz1280::addBoolDeviceValueSimpleAdapter(PropertyId id, const connection::AddressRange& range,
                                                        unsigned int mask, DeviceFlags readDevice, ModeFlags readMode,
                                                        DeviceFlags writeDevice, ModeFlags writeMode)
{
    using Adapter = PropertyAdapterValueDeviceSimple<bool>;
    const std::uint32_t address = range.firstAddress;
    const Adapter::Reader reader = [address, mask](connection::IDeviceInterface* device) -> ValueResult<bool> {
        const ValueResult<std::uint32_t> word = connection::readWord(device, address);
        if (!word.isOk()) {
            return errorAs<bool>(word);
        }
        // The value is true when any bit under the mask is set, whatever the other bits of the
        // word hold.
        return (word.value() & mask) != 0;
    };
    // The whole word is written: this core keeps nothing else in its switch registers.
    Adapter::Writer writer;
    if (bothSet(writeDevice, writeMode)) {
        writer = [address, mask](connection::IDeviceInterface* device, const bool& value) {
            // True writes the mask itself. With a mask of several bits, all of them are set
            // together.
            return connection::writeWord(device, address, value ? mask : 0u);
        };
    }
    auto adapter = std::make_shared<Adapter>(id, createStatusFunction(readDevice, readMode, writeDevice, writeMode),
                                             taskCreator(), connection::AddressRanges{range}, reader, writer);
    addValueAdapter(std::make_shared<PropertyValue<bool>>(id), adapter);
}

void PropertiesZoz1280::addDoubleDeviceValueSimpleAdapter(PropertyId id, const connection::AddressRange& range,
                                                          DeviceFlags readDevice, ModeFlags readMode,
                                                          DeviceFlags writeDevice, ModeFlags writeMode, double minimum,
                                                          double maximum, const FromRaw& fromRaw, const ToRaw& toRaw)
{
    using Adapter = PropertyAdapterValueDeviceSimple<double>;
    const std::uint32_t address = range.firstAddress;
    // Conversion from the raw word is left entirely to fromRaw. The range check is applied by the
    // arithmetic value object, not here.
    const Adapter::Reader reader = [address, fromRaw](connection::IDeviceInterface* device) -> ValueResult<double> {
        const ValueResult<std::uint32_t> word = connection::readWord(device, address);
        if (!word.isOk()) {
            return errorAs<double>(word);
        }
        return fromRaw(word.value());
    };
    Adapter::Writer writer;
    // A missing toRaw makes the property read-only even when both write flags are set.
    if (bothSet(writeDevice, writeMode) && toRaw) {
        writer = [address, toRaw](connection::IDeviceInterface* device, const double& value) {
            // toRaw may refuse a value. Its error is returned and the device is not touched.
            const ValueResult<unsigned int> raw = toRaw(value);
            if (!raw.isOk()) {
                return raw.toVoidResult();
            }
            return connection::writeWord(device, address, raw.value());
        };
    }
    auto adapter = std::make_shared<Adapter>(id, createStatusFunction(readDevice, readMode, writeDevice, writeMode),
                                             taskCreator(), connection::AddressRanges{range}, reader, writer);
    addValueAdapter(std::make_shared<PropertyValueArithmetic<double>>(id, minimum, maximum), adapter);
}

template <typename E>
void PropertiesZoz1280::addEnumDeviceValueSimpleAdapter(PropertyId id, const connection::AddressRange& range,
                                                        DeviceFlags readDevice, ModeFlags readMode,
                                                        DeviceFlags writeDevice, ModeFlags writeMode,
                                                        const std::function<VoidResult(typename E::Item)>& validator)
{
    using Item = typename E::Item;
    using Adapter = PropertyAdapterValueDeviceSimple<Item>;

    // The display names come from the enumeration's name table and are copied into a map that the
    // enum value object keeps.
    std::map<Item, std::string> names;
    for (const auto& [item, entry] : E::nameTable) {
        names.emplace(item, std::string(entry.displayText));
    }
    const std::uint32_t address = range.firstAddress;
    const typename Adapter::Reader reader = [address](connection::IDeviceInterface* device) {
        return readEnumFieldZoz1280<E>(wordReader(device, address));
    };
    typename Adapter::Writer writer;
    if (bothSet(writeDevice, writeMode)) {
        writer = [address](connection::IDeviceInterface* device, const Item& item) {
            // The writer gets both a word reader and a word writer over the same address, so
            // writeEnumFieldZoz1280 can read the word before it writes.
            return writeEnumFieldZoz1280<E>(item, wordReader(device, address), wordWriter(device, address));
        };
    }
    // An empty validator leaves check empty, so the enum value object gets no validator at all
    // rather than one that always passes.
    typename PropertyValueEnum<Item>::Validator check;
    if (validator) {
        check = [validator](const Item& item) { return validator(item); };
    }
    const StatusFunction status = createStatusFunction(readDevice, readMode, writeDevice, writeMode);
    std::shared_ptr<Adapter> adapter;
    // Video format is the only enumeration that gets a VideoFormatAdapterVaz. That adapter also
    // receives this property set, while every other enumeration uses the plain adapter.
    if constexpr (std::is_same_v<E, VideoFormat>) {
        adapter = std::make_shared<VideoFormatAdapterVaz<PropertiesZoz1280>>(
            this, id, status, taskCreator(), connection::AddressRanges{range}, reader, writer);
    } else {
        adapter = std::make_shared<Adapter>(id, status, taskCreator(), connection::AddressRanges{range}, reader, writer);
    }
    addValueAdapter(std::make_shared<PropertyValueEnum<Item>>(id, names, check), adapter);
}

// The enumerations of this core's registers.
#define ZIRUDE_ZOZ1280_ENUM_ADAPTER(E) \
    template void PropertiesZoz1280::addEnumDeviceValueSimpleAdapter<E>( \
        PropertyId, const connection::AddressRange&, DeviceFlags, ModeFlags, DeviceFlags, ModeFlags, \
        const std::function<VoidResult(E::Item)>&);

// The template is defined in this file, so only the enumerations instantiated here can be used
// from other files. A new register enumeration needs a line of its own.
ZIRUDE_ZOZ1280_ENUM_ADAPTER(BaudrateZoz1280)
ZIRUDE_ZOZ1280_ENUM_ADAPTER(BolometerConfigurationSelectZoz1280)
ZIRUDE_ZOZ1280_ENUM_ADAPTER(Framerate)
ZIRUDE_ZOZ1280_ENUM_ADAPTER(ImageEqualizationTypeZoz1280)
ZIRUDE_ZOZ1280_ENUM_ADAPTER(ImageGeneratorZoz1280)
ZIRUDE_ZOZ1280_ENUM_ADAPTER(InternalShutterState)
ZIRUDE_ZOZ1280_ENUM_ADAPTER(PluginZoz1280)
ZIRUDE_ZOZ1280_ENUM_ADAPTER(SensorCintZoz1280)
ZIRUDE_ZOZ1280_ENUM_ADAPTER(ShutterUpdateModeZoz1280)
ZIRUDE_ZOZ1280_ENUM_ADAPTER(VideoFormat)

#undef ZIRUDE_ZOZ1280_ENUM_ADAPTER

} // namespace core
