#pragma once
// The register bus of the simulated core: devices at bus addresses, each a byte-addressed register
// file. The register address bytes are read as one big-endian number (at most 8 bytes); a transfer
// covers consecutive registers from there. Registers never written read as 0.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "sim/outcome.h"

namespace sim {

class SimRegisterBus {
public:
    void addDevice(std::uint32_t busAddress);

    // Test set-up and checks, by register number.
    void setRegisters(std::uint32_t busAddress, std::uint64_t first, std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> registers(std::uint32_t busAddress, std::uint64_t first, std::size_t count) const;

    // The requests: an unknown device is a BUS ERROR, a register address over 8 bytes INCORRECT VALUE.
    Outcome read(std::uint32_t busAddress, std::span<const std::uint8_t> registerAddress, std::uint8_t count) const;
    Outcome write(std::uint32_t busAddress, std::span<const std::uint8_t> registerAddress,
                  std::span<const std::uint8_t> data);

private:
    using RegisterFile = std::map<std::uint64_t, std::uint8_t>;

    std::map<std::uint32_t, RegisterFile> devices_;
};

} // namespace sim
