#pragma once
// Firmware versions of a core (main firmware and loader) and the minimum versions of properties.

#include <compare>
#include <cstdint>
#include <string>

#include "core/base/result.h"

namespace core {

// Three numbers compared in the order major, minor, patch.
struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;

    constexpr Version(std::uint32_t majorNumber, std::uint32_t minorNumber, std::uint32_t patchNumber)
        : major(majorNumber), minor(minorNumber), patch(patchNumber)
    {
    }

    friend constexpr auto operator<=>(const Version&, const Version&) = default;
};

// Three dot-separated decimal numbers. Each number may have leading white space and a sign and ends
// at its first non-digit ("3rc1" reads as 3); a negative number is kept as its 32-bit two's
// complement. Errors: "Invalid version format!" with "parts: {} expected: 3",
// "One or more parts are not valid integers." or "One or more parts are out of range.".
ValueResult<Version> parseVersion(const std::string& text);

// "major.minor.patch", for example "2.1.8".
std::string versionToString(const Version& version);

} // namespace core
