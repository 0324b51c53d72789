// A device's directory listing and the path rules that decide what may be sent as a device path.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/connection/file_system_device_interface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)core::connection::parseDirectoryListing(std::span<const std::uint8_t>(data, size));
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)core::connection::validateRudeFilePath(std::filesystem::path(text));
    return 0;
}
