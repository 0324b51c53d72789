#pragma once
// SHA-256 digests as text, the form in which update packages state the digest of each file they carry.

#include <cstdint>
#include <span>
#include <string>

namespace core {

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

} // namespace core
