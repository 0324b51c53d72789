#include "core/connection/device_interface.h"

#include "core/format.h"

namespace core::connection {

namespace {

template <typename T>
ValueResult<T> errorOf(const VoidResult& error)
{
    return ValueResult<T>::createError(error.getMessage(), error.getDetail(), error.getSpecificInfo());
}

} // namespace

std::uint32_t wordFromDeviceBytes(std::span<const std::uint8_t, 4> bytes, std::int32_t byteOrder)
{
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t byte = byteOrder != 0 ? bytes[i] : bytes[3 - i];
        word = word << 8 | byte;
    }
    return word;
}

ValueResult<std::vector<std::uint8_t>> IDeviceInterface::readAddressRange(const AddressRange& range,
                                                                          ProgressController progress)
{
    // A reversed range would count almost 4 GiB; no device region holds it.
    if (range.lastAddress < range.firstAddress) {
        return ValueResult<std::vector<std::uint8_t>>::createError("Read error!",
                                                                   core::format("range: {}", range.toString()));
    }
    // Counted in 32 bits: the whole address space gives 0 bytes, which the read refuses.
    std::vector<std::uint8_t> bytes(static_cast<std::uint32_t>(range.lastAddress - range.firstAddress + 1));
    const VoidResult result = read(bytes, range.firstAddress, std::move(progress));
    if (!result.isOk()) {
        return errorOf<std::vector<std::uint8_t>>(result);
    }
    return bytes;
}

VoidResult readWords(IDeviceInterface* device, std::span<std::uint32_t> words, std::uint32_t address,
                     ProgressController progress)
{
    std::vector<std::uint8_t> bytes(words.size() * 4);
    const VoidResult result = device->read(bytes, address, std::move(progress));
    if (!result.isOk()) {
        return result;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = wordFromDeviceBytes(std::span(bytes).subspan(4 * i).first<4>(), device->getByteOrder());
    }
    return VoidResult::createOk();
}

VoidResult readWords(IDeviceInterface* device, std::span<std::uint16_t> words, std::uint32_t address,
                     ProgressController progress)
{
    std::vector<std::uint8_t> bytes(words.size() * 2);
    const VoidResult result = device->read(bytes, address, std::move(progress));
    if (!result.isOk()) {
        return result;
    }
    const bool swap = device->getByteOrder() != 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint8_t low = bytes[2 * i + (swap ? 1 : 0)];
        const std::uint8_t high = bytes[2 * i + (swap ? 0 : 1)];
        words[i] = static_cast<std::uint16_t>(high << 8 | low);
    }
    return VoidResult::createOk();
}

ValueResult<std::uint32_t> readWord(IDeviceInterface* device, std::uint32_t address)
{
    std::uint32_t word = 0;
    const VoidResult result = readWords(device, std::span(&word, 1), address, ProgressController());
    if (!result.isOk()) {
        return errorOf<std::uint32_t>(result);
    }
    return word;
}

} // namespace core::connection
