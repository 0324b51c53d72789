#pragma once
// The abstract view of a connected core's memory. One device interface is built per model and owned
// by that model's property set through a shared pointer; the property set hands the same pointer to its
// task managers (which only keep it) and its raw pointer to the task functions, which reach the device
// through it.

#include <cstdint>
#include <span>
#include <vector>

#include "core/types/address_range.h"
#include "core/base/progress_controller.h"
#include "core/base/result.h"

namespace core::connection {

class IDeviceInterface {
public:
    // Non-zero: 32-bit words read from the device are byte-swapped before they are used as numbers.
    explicit IDeviceInterface(std::int32_t byteOrder) : byteOrder_(byteOrder) {}
    virtual ~IDeviceInterface() = default;
    IDeviceInterface(const IDeviceInterface&) = delete;
    IDeviceInterface& operator=(const IDeviceInterface&) = delete;

    // Fills the whole span from device memory starting at the address. Failures carry a
    // ResultDeviceInfo code; a cancelled progress sequence stops the transfer.
    virtual VoidResult read(std::span<std::uint8_t> data, std::uint32_t address, ProgressController progress) = 0;
    // Writes the whole span to device memory starting at the address.
    virtual VoidResult write(std::span<const std::uint8_t> data, std::uint32_t address,
                             ProgressController progress) = 0;
    // What one request can deliver from the address without crossing the end of its memory region.
    virtual ValueResult<std::vector<std::uint8_t>> readChunk(std::uint32_t address, ProgressController progress) = 0;

    // The whole range (last - first + 1 bytes, counted in 32 bits) read from its first address.
    ValueResult<std::vector<std::uint8_t>> readAddressRange(const AddressRange& range, ProgressController progress);

    std::int32_t getByteOrder() const { return byteOrder_; }

private:
    const std::int32_t byteOrder_;
};

// A 32-bit word from four device bytes: least significant byte first, or the reverse when the byte
// order is non-zero.
std::uint32_t wordFromDeviceBytes(std::span<const std::uint8_t, 4> bytes, std::int32_t byteOrder);

// Four bytes per word read from the address, each word byte-swapped when the device's byte order is
// non-zero. On failure the words are unspecified and the read's error is returned.
VoidResult readWords(IDeviceInterface* device, std::span<std::uint32_t> words, std::uint32_t address,
                     ProgressController progress);
// The same for 16-bit words: two bytes per word, byte-swapped when the byte order is non-zero.
VoidResult readWords(IDeviceInterface* device, std::span<std::uint16_t> words, std::uint32_t address,
                     ProgressController progress);
// One word through readWords, without progress.
ValueResult<std::uint32_t> readWord(IDeviceInterface* device, std::uint32_t address);
// The typed writes (bytes, 16- and 32-bit words) are in device_words.h.

} // namespace core::connection
