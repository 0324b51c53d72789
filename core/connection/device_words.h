#pragma once
// Typed access to a core's memory on top of the byte read and write of a device interface: bytes,
// 16-bit and 32-bit words in the interface's byte order, and whole address ranges read as words. The
// readers and writers of the model property sets reach their registers only through these.

#include <cstdint>
#include <span>
#include <vector>

#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/connection/device_interface.h"
#include "core/types/address_range.h"

namespace core::connection {

// Bytes read at the address. On failure the destination is left as it was.
VoidResult readWords(IDeviceInterface* device, std::span<std::uint8_t> bytes, std::uint32_t address,
                     ProgressController progress);

// Each word as sizeof(word) bytes, least significant first, or most significant first when the
// interface's byte order is non-zero; all of them in one write at the address.
VoidResult writeWords(IDeviceInterface* device, std::span<const std::uint8_t> bytes, std::uint32_t address,
                      ProgressController progress);
VoidResult writeWords(IDeviceInterface* device, std::span<const std::uint16_t> words, std::uint32_t address,
                      ProgressController progress);
VoidResult writeWords(IDeviceInterface* device, std::span<const std::uint32_t> words, std::uint32_t address,
                      ProgressController progress);
// One 32-bit word through writeWords, without progress.
VoidResult writeWord(IDeviceInterface* device, std::uint32_t address, std::uint32_t word);

// The whole words of the range (its size counted in 32 bits, so a range of 3 bytes holds one 16-bit
// word and no 32-bit word) read from its first address. A range holding no whole word, reversed or
// the whole address space, is refused as "Read error!" naming the range: nothing is read for it.
template <typename T>
    requires(std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::uint32_t>)
ValueResult<std::vector<T>> readRange(IDeviceInterface* device, const AddressRange& range,
                                      ProgressController progress);

// The first 32-bit word of the range.
ValueResult<std::uint32_t> readWord(IDeviceInterface* device, const AddressRange& range);

} // namespace core::connection
