#pragma once
// What a simulated core holds when it leaves the factory: register words that a model's set-up lays
// into memory bytes never written, so a fresh core answers as a real one (a valid code in every
// enumerated register, settings inside their ranges, current firmware releases) while whatever the
// host or a test stored survives a restart.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/simulated_core.h"

namespace sim {

// One register word as the factory leaves it.
struct FactoryWord {
    std::uint32_t address = 0;
    std::uint32_t word = 0;
};

// A firmware release as every model reports it in its version register: major in bits 31-24, minor
// in bits 23-16, patch in bits 15-0.
constexpr std::uint32_t versionWord(std::uint32_t major, std::uint32_t minor, std::uint32_t patch)
{
    return major << 24 | minor << 16 | patch;
}

// Writes each word, least significant byte first, into the bytes of it never written.
void giveFactoryWords(SimulatedCore& core, std::span<const FactoryWord> words);

// A text field of `size` bytes as the cores keep identity texts: cut to the field, padded with zeros.
std::vector<std::uint8_t> zeroPaddedText(const std::string& text, std::size_t size);

} // namespace sim
