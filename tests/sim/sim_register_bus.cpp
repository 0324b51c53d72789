/*
 * Simulates the register bus as a map from bus address to a sparse register file keyed by a 64-bit
 * register number. read and write reject an unknown device first, then turn the register address
 * bytes into a number with registerNumber and hand off to registers and setRegisters, which tests
 * also call directly. A device must be added (or set up through setRegisters, which creates it)
 * before requests to it succeed.
 */
#include "sim/sim_register_bus.h"

#include <optional>

namespace sim {

namespace {

// Most significant byte first: {0x12, 0x34} gives register 0x1234. An empty span gives register 0;
// more than 8 bytes would not fit in 64 bits.
std::optional<std::uint64_t> registerNumber(std::span<const std::uint8_t> registerAddress)
{
    if (registerAddress.size() > 8) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (const std::uint8_t byte : registerAddress) {
        number = number << 8 | byte;
    }
    return number;
}

} // namespace

void SimRegisterBus::addDevice(std::uint32_t busAddress)
{
    // operator[] creates an empty register file and leaves an existing one as it is, so adding a
    // device twice keeps its registers.
    devices_[busAddress];
}

void SimRegisterBus::setRegisters(std::uint32_t busAddress, std::uint64_t first, std::span<const std::uint8_t> bytes)
{
    RegisterFile& file = devices_[busAddress];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // One byte per register, at consecutive numbers from first.
        file[first + i] = bytes[i];
    }
}

std::vector<std::uint8_t> SimRegisterBus::registers(std::uint32_t busAddress, std::uint64_t first,
                                                    std::size_t count) const
{
    // Starts all zero, so an unknown device and unwritten registers read as 0.
    std::vector<std::uint8_t> bytes(count, 0);
    const auto device = devices_.find(busAddress);
    if (device == devices_.end()) {
        return bytes;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = device->second.find(first + i);
        if (value != device->second.end()) {
            bytes[i] = value->second;
        }
    }
    return bytes;
}

Outcome SimRegisterBus::read(std::uint32_t busAddress, std::span<const std::uint8_t> registerAddress,
                             std::uint8_t count) const
{
    // The device is checked before the address, so an unknown device with an over-long address
    // reports BUS_ERROR.
    if (!devices_.contains(busAddress)) {
        return Outcome::error(Status::BUS_ERROR);
    }
    const std::optional<std::uint64_t> first = registerNumber(registerAddress);
    if (!first) {
        return Outcome::error(Status::INCORRECT_VALUE);
    }
    // Count 0 gives an empty, successful answer.
    return Outcome::ok(registers(busAddress, *first, count));
}

Outcome SimRegisterBus::write(std::uint32_t busAddress, std::span<const std::uint8_t> registerAddress,
                              std::span<const std::uint8_t> data)
{
    if (!devices_.contains(busAddress)) {
        return Outcome::error(Status::BUS_ERROR);
    }
    const std::optional<std::uint64_t> first = registerNumber(registerAddress);
    if (!first) {
        return Outcome::error(Status::INCORRECT_VALUE);
    }
    setRegisters(busAddress, *first, data);
    return Outcome::ok();
}

} // namespace sim
