/*
 * Finds a serial port's USB device among the sysfs device directories and reads one of its string
 * descriptors from the attribute files the kernel keeps. Three small readers turn an attribute
 * into raw bytes, newline-stripped text or a 16-bit hexadecimal number. read() filters each
 * directory entry by device class, vendor, product and serial number, then parses the raw device
 * descriptor to map the requested index onto the serial, product or manufacturer attribute. Any
 * failure after a device matches returns the operation-unavailable error; no match at all returns
 * the not-found error.
 */
#include "core/connection/usb_string_descriptors.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "core/base/format.h"
#include "core/connection/result_device_info.h"

namespace core::connection {

namespace {

// The standard USB device descriptor is 18 bytes; its offsets 14, 15 and 16 hold the manufacturer,
// product and serial-number string indexes read by parseUsbStringIndexes.
constexpr std::size_t DEVICE_DESCRIPTOR_LENGTH = 18;
constexpr std::uint8_t DEVICE_DESCRIPTOR_TYPE = 1;
constexpr std::uint8_t HUB_CLASS = 0x09;
// The longest attribute worth reading: a string descriptor holds at most 126 UTF-16 code units.
constexpr std::size_t MAX_ATTRIBUTE_SIZE = 4096;

// The attribute's bytes (at most MAX_ATTRIBUTE_SIZE); empty when it cannot be read.
std::optional<std::string> readAttribute(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // The buffer is sized to the limit and then shrunk to what was actually read, so a short
    // attribute yields just its bytes and a longer one is cut at 4096.
    std::string text(MAX_ATTRIBUTE_SIZE, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return text;
}

// sysfs ends every text attribute with a newline.
std::optional<std::string> readTextAttribute(const std::filesystem::path& path)
{
    std::optional<std::string> text = readAttribute(path);
    if (text && !text->empty() && text->back() == '\n') {
        text->pop_back();
    }
    return text;
}

// A four-digit hexadecimal identifier attribute (idVendor, idProduct, bDeviceClass).
std::optional<std::uint16_t> readHexAttribute(const std::filesystem::path& path)
{
    const std::optional<std::string> text = readTextAttribute(path);
    // More than four digits is refused, so the value always fits 16 bits; "09" gives 9, "1a2B"
    // gives 0x1A2B.
    if (!text || text->empty() || text->size() > 4) {
        return std::nullopt;
    }
    std::uint16_t value = 0;
    for (const char c : *text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        // Each digit shifts the value one nibble left; with "1a2B" the steps are 0x1, 0x1A, 0x1A2,
        // 0x1A2B.
        value = static_cast<std::uint16_t>(value << 4 | digit);
    }
    return value;
}

ValueResult<std::string> unavailable(std::uint8_t index)
{
    return ValueResult<std::string>::createError(
        "Failed to get USB string descriptor", format("descriptor {} is not readable on this platform", index),
        ResultDeviceInfo::get(ResultDeviceInfo::OPERATION_UNAVAILABLE));
}

} // namespace

std::optional<UsbStringIndexes> parseUsbStringIndexes(std::span<const std::uint8_t> descriptors)
{
    if (descriptors.size() < DEVICE_DESCRIPTOR_LENGTH || descriptors[0] != DEVICE_DESCRIPTOR_LENGTH ||
        descriptors[1] != DEVICE_DESCRIPTOR_TYPE) {
        return std::nullopt;
    }
    return UsbStringIndexes{descriptors[14], descriptors[15], descriptors[16]};
}

SysfsUsbStringDescriptorProvider::SysfsUsbStringDescriptorProvider(std::filesystem::path root)
    : root_(std::move(root))
{
}

ValueResult<std::string> SysfsUsbStringDescriptorProvider::read(const SerialPortInfo& port, std::uint8_t index) const
{
    std::error_code error;
    // The error code stops the walk instead of throwing, so an unlistable root or failed step ends
    // the loop and falls through to the not-found error.
    for (std::filesystem::directory_iterator entry(root_, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::filesystem::path device = entry->path();
        // Interfaces ("1-2:1.0") and hubs have no device descriptor of their own to match.
        if (readHexAttribute(device / "bDeviceClass") == HUB_CLASS ||
            readHexAttribute(device / "idVendor") != port.vendorIdentifier ||
            readHexAttribute(device / "idProduct") != port.productIdentifier) {
            continue;
        }
        const std::optional<std::string> serial = readTextAttribute(device / "serial");
        if (!serial || *serial != port.serialNumber) {
            continue;
        }
        // Only the first device matching class, identifiers and serial is examined; its result is
        // returned whether or not it succeeds.
        const std::optional<std::string> raw = readAttribute(device / "descriptors");
        if (!raw) {
            return unavailable(index);
        }
        const std::optional<UsbStringIndexes> indexes = parseUsbStringIndexes(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(raw->data()), raw->size()));
        // Index 0 is refused here because a descriptor leaving a string absent also stores 0,
        // which would otherwise match that field below.
        if (!indexes || index == 0) {
            return unavailable(index);
        }
        // When the device gives two fields the same index, the first match in the order serial,
        // product, manufacturer decides the attribute.
        const char* attribute = index == indexes->serialNumber   ? "serial"
                                : index == indexes->product      ? "product"
                                : index == indexes->manufacturer ? "manufacturer"
                                                                 : nullptr;
        if (attribute == nullptr) {
            return unavailable(index);
        }
        const std::optional<std::string> text = readTextAttribute(device / attribute);
        if (!text) {
            return unavailable(index);
        }
        return *text;
    }
    return ValueResult<std::string>::createError("Device not found or serial number mismatch!", "");
}

} // namespace core::connection
