/*
 * Packs typed values into bytes for a single write call on a device interface, and reads address
 * ranges as whole words through readWords. The byte order comes from the interface at each call: a
 * non-zero order lays the most significant byte first. readRange sizes its word vector from the
 * range, reads unsigned words and converts them to the requested type; readWord takes the first of
 * them.
 */
#include "core/connection/device_words.h"

#include <algorithm>

#include "core/base/format.h"

namespace core::connection {

namespace {

template <typename Word>
VoidResult writeWordsOf(IDeviceInterface* device, std::span<const Word> words, std::uint32_t address,
                        ProgressController progress)
{
    constexpr std::size_t size = sizeof(Word);
    const bool bigEndian = device->getByteOrder() != 0;
    std::vector<std::uint8_t> bytes(words.size() * size);
    for (std::size_t i = 0; i < words.size(); ++i) {
        for (std::size_t b = 0; b < size; ++b) {
            // Byte b of a word takes the bits at this shift: the 32-bit word 0x11223344 becomes 44
            // 33 22 11 with byte order 0 and 11 22 33 44 otherwise.
            const std::size_t shift = 8 * (bigEndian ? size - 1 - b : b);
            bytes[i * size + b] = static_cast<std::uint8_t>(words[i] >> shift);
        }
    }
    return device->write(bytes, address, std::move(progress));
}

} // namespace

VoidResult readWords(IDeviceInterface* device, std::span<std::uint8_t> bytes, std::uint32_t address,
                     ProgressController progress)
{
    // The read goes into a zeroed scratch buffer and is copied out only on success, which leaves
    // the destination unchanged on failure.
    std::vector<std::uint8_t> buffer(bytes.size(), 0);
    const VoidResult result = device->read(buffer, address, std::move(progress));
    if (result.isOk()) {
        std::copy(buffer.begin(), buffer.end(), bytes.begin());
    }
    return result;
}

VoidResult writeWords(IDeviceInterface* device, std::span<const std::uint8_t> bytes, std::uint32_t address,
                      ProgressController progress)
{
    const std::vector<std::uint8_t> buffer(bytes.begin(), bytes.end());
    return device->write(buffer, address, std::move(progress));
}

VoidResult writeWords(IDeviceInterface* device, std::span<const std::uint16_t> words, std::uint32_t address,
                      ProgressController progress)
{
    return writeWordsOf(device, words, address, std::move(progress));
}

VoidResult writeWords(IDeviceInterface* device, std::span<const std::uint32_t> words, std::uint32_t address,
                      ProgressController progress)
{
    return writeWordsOf(device, words, address, std::move(progress));
}

VoidResult writeWord(IDeviceInterface* device, std::uint32_t address, std::uint32_t word)
{
    // A one-word span over the parameter, laid out in the interface's byte order like any other
    // 32-bit word.
    return writeWords(device, std::span<const std::uint32_t>(&word, 1), address, ProgressController());
}

template <typename T>
    requires(std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::uint32_t>)
ValueResult<std::vector<T>> readRange(IDeviceInterface* device, const AddressRange& range,
                                      ProgressController progress)
{
    using Unsigned = std::make_unsigned_t<T>;
    // The size wraps in 32 bits: the range 0..0xFFFFFFFF gives 0, and a reversed range gives a
    // wrapped size, hence the separate check below. The division drops a partial word: 0x10..0x16
    // is 7 bytes, one 32-bit word, and its last 3 bytes are not read.
    const std::uint32_t size = range.lastAddress - range.firstAddress + 1;
    const std::uint32_t count = range.lastAddress < range.firstAddress ? 0 : size / sizeof(T);
    // A reader takes word 0 of what comes back, so a range without a whole word is refused here.
    if (count == 0) {
        return ValueResult<std::vector<T>>::createError("Read error!", format("range: {}", range.toString()));
    }
    // Words are read as the unsigned type, since readWords takes only uint16 and uint32 spans; for
    // int16 each value is converted afterwards, so 0xFFFF becomes -1.
    std::vector<Unsigned> words(count);
    const VoidResult result = readWords(device, std::span<Unsigned>(words), range.firstAddress, std::move(progress));
    if (!result.isOk()) {
        return errorAs<std::vector<T>>(result);
    }
    return std::vector<T>(words.begin(), words.end());
}

// Explicit instantiations for the three types the requires clause admits, so the definition can
// stay in this file.
template ValueResult<std::vector<std::int16_t>> readRange<std::int16_t>(IDeviceInterface*, const AddressRange&,
                                                                        ProgressController);
template ValueResult<std::vector<std::uint16_t>> readRange<std::uint16_t>(IDeviceInterface*, const AddressRange&,
                                                                          ProgressController);
template ValueResult<std::vector<std::uint32_t>> readRange<std::uint32_t>(IDeviceInterface*, const AddressRange&,
                                                                          ProgressController);

ValueResult<std::uint32_t> readWord(IDeviceInterface* device, const AddressRange& range)
{
    const ValueResult<std::vector<std::uint32_t>> words = readRange<std::uint32_t>(device, range, ProgressController());
    if (!words.isOk()) {
        return errorAs<std::uint32_t>(words);
    }
    // The vector holds at least one word, since readRange refuses a range with none.
    return words.value().front();
}

} // namespace core::connection
