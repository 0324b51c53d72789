/*
 * Turns device bytes into numbers for callers of a device interface. A range is sized and read in
 * a single call to the interface's read. readWords reads the word count times the word size in
 * bytes, then builds each word from its bytes in the order the interface's byte order picks.
 * readWord is readWords with one word and an empty progress controller.
 */
#include "core/connection/device_interface.h"

#include "core/base/format.h"

namespace core::connection {

std::uint32_t wordFromDeviceBytes(std::span<const std::uint8_t, 4> bytes, std::int32_t byteOrder)
{
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
        // With byte order 0 the bytes are taken from index 3 down, so bytes {0x01, 0x02, 0x03,
        // 0x04} give 0x04030201; with a non-zero order they give 0x01020304.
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
    // The vector is sized before the read, so read is asked for exactly the range's byte count;
    // e.g. range 0x100..0x10F asks for 16 bytes.
    const VoidResult result = read(bytes, range.firstAddress, std::move(progress));
    if (!result.isOk()) {
        // The bytes are dropped on failure and only the read's error is passed on, as a result of
        // the vector type.
        return errorAs<std::vector<std::uint8_t>>(result);
    }
    return bytes;
}

namespace {

// sizeof(Word) bytes per word, least significant first, or most significant first when the device's
// byte order is non-zero.
template <typename Word>
VoidResult readWordsOf(IDeviceInterface* device, std::span<Word> words, std::uint32_t address,
                       ProgressController progress)
{
    constexpr std::size_t size = sizeof(Word);
    std::vector<std::uint8_t> bytes(words.size() * size);
    const VoidResult result = device->read(bytes, address, std::move(progress));
    if (!result.isOk()) {
        return result;
    }
    // The byte order is read only after a successful read, once for all words.
    const bool bigEndian = device->getByteOrder() != 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        Word word = 0;
        for (std::size_t b = 0; b < size; ++b) {
            // Each step shifts the word left one byte and appends the next byte, so the byte taken
            // first ends most significant; for a 16-bit word over bytes {0x12, 0x34} that is
            // 0x1234 with a non-zero order and 0x3412 otherwise. The cast back to Word drops the
            // bits shifted past its width, since a 16-bit word is promoted to int for the shift.
            word = static_cast<Word>(word << 8 | bytes[i * size + (bigEndian ? b : size - 1 - b)]);
        }
        words[i] = word;
    }
    return VoidResult::createOk();
}

} // namespace

VoidResult readWords(IDeviceInterface* device, std::span<std::uint32_t> words, std::uint32_t address,
                     ProgressController progress)
{
    return readWordsOf(device, words, address, std::move(progress));
}

VoidResult readWords(IDeviceInterface* device, std::span<std::uint16_t> words, std::uint32_t address,
                     ProgressController progress)
{
    return readWordsOf(device, words, address, std::move(progress));
}

ValueResult<std::uint32_t> readWord(IDeviceInterface* device, std::uint32_t address)
{
    std::uint32_t word = 0;
    // A one-element span over the local word; on failure its value is not returned.
    const VoidResult result = readWords(device, std::span(&word, 1), address, ProgressController());
    if (!result.isOk()) {
        return errorAs<std::uint32_t>(result);
    }
    return word;
}

} // namespace core::connection
