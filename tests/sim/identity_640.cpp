#include "sim/identity_640.h"

#include <algorithm>
#include <vector>

namespace sim {

void setIdentityText640(SimulatedCore& core, std::uint32_t address, const std::string& text)
{
    constexpr std::uint32_t flashCopy = 0xD0800000;
    std::vector<std::uint8_t> bytes(32, 0);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), bytes.size()), bytes.begin());
    core.memory().poke(address, bytes);
    core.memory().poke(flashCopy + address, bytes);
}

} // namespace sim
