/*
 * Maps a baud-rate item to bits per second through a table indexed by the item's number.
 */
#include "core/types/baudrate.h"

namespace core {

std::int32_t baudrateToBitRate(Baudrate::Item item)
{
    static constexpr std::array<std::int32_t, 10> bitRates = {
        9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600, 2000000, 3000000,
    };
    // Widening to 64 bits lets a negative or oversized cast value be rejected before indexing;
    // B_115200 (4) gives 115200.
    const auto index = static_cast<std::int64_t>(item);
    if (index < 0 || index >= static_cast<std::int64_t>(bitRates.size())) {
        return 0;
    }
    return bitRates[static_cast<std::size_t>(index)];
}

} // namespace core
