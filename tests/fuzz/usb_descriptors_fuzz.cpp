// The sysfs USB device attributes against arbitrary contents.
//
// Input: up to five parts separated by 0xFF bytes: idVendor, idProduct, serial, the raw descriptors
// and the product string, written as one device directory. The provider must find the device or
// not and answer a text or an error, whatever the files hold; the descriptor parser must never read
// past what it was given.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "core/connection/usb_string_descriptors.h"
#include "fuzz_input_file.h"

namespace {

void writePart(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    std::vector<std::span<const std::uint8_t>> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size && parts.size() < 5; ++i) {
        if (i == size || input[i] == 0xFF) {
            parts.push_back(input.subspan(start, i - start));
            start = i + 1;
        }
    }
    parts.resize(5);

    (void)core::connection::parseUsbStringIndexes(parts[3]);

    const std::filesystem::path& sysfs = fuzzing::scratchDirectory();
    const std::filesystem::path device = sysfs / "1-1";
    std::filesystem::create_directories(device);
    const char* const names[] = {"idVendor", "idProduct", "serial", "descriptors", "product"};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        writePart(device / names[i], parts[i]);
    }
    const core::connection::SysfsUsbStringDescriptorProvider provider(sysfs);
    const std::string serial(parts[2].begin(), parts[2].end());
    const core::connection::SerialPortInfo port{"/dev/ttyUSB0", "ttyUSB0", serial, 0x04B4, 0x00F8};
    for (const std::uint8_t index : {std::uint8_t{2}, std::uint8_t{3}, std::uint8_t{5}}) {
        (void)provider.read(port, index);
    }
    return 0;
}
