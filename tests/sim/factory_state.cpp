/*
 * Lays factory register words into memory bytes never written, and builds fixed-size text fields
 * padded with zeros.
 */
#include "sim/factory_state.h"

#include <algorithm>

namespace sim {

void giveFactoryWords(SimulatedCore& core, std::span<const FactoryWord> words)
{
    for (const FactoryWord& entry : words) {
        std::vector<std::uint8_t> bytes;
        appendLittleEndian32(bytes, entry.word);
        core.memory().pokeUnwritten(entry.address, bytes);
    }
}

std::vector<std::uint8_t> zeroPaddedText(const std::string& text, std::size_t size)
{
    std::vector<std::uint8_t> bytes(size, 0);
    // Longer text is cut to `size` bytes. For example, 14 characters in a 32-byte field leave 18
    // zero bytes.
    std::copy_n(text.begin(), std::min(text.size(), size), bytes.begin());
    return bytes;
}

} // namespace sim
