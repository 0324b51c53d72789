// The scan that picks the core's capture node from sysfs text: node names, "index" files and the serial
// numbers of the USB devices behind the nodes, laid out as the kernel does in a private folder.
//
// Input: fields of [length][bytes]. The first is the serial number looked for; then, for each of at most
// four nodes, a flags byte and three fields: the node's name, its "index" file and the serial file of
// its USB device. Flags bit 0 leaves the index file out, bit 1 the "device" link, bit 2 the USB
// device's "idVendor" file, bit 3 links the node to the first node's USB device instead of its own.
// The answer must be no device or /dev/videoN of a node named videoN whose device has the serial
// number, and the scan must answer the same when asked again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/connection/uart_stream.h"
#include "support/file_contents.h"
#include "fuzz_input_file.h"
#include "fuzz_require.h"

namespace {

using fuzzing::require;

namespace fs = std::filesystem;

class Fields {
public:
    explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool empty() const { return bytes_.empty(); }

    std::uint8_t byte()
    {
        if (bytes_.empty()) {
            return 0;
        }
        const std::uint8_t value = bytes_[0];
        bytes_ = bytes_.subspan(1);
        return value;
    }

    std::string text()
    {
        const std::size_t length = std::min<std::size_t>(byte(), bytes_.size());
        std::string value(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(length));
        bytes_ = bytes_.subspan(length);
        return value;
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// A name the file system can hold: no separator, no terminator, not "." or "..".
std::optional<std::string> entryName(std::string name)
{
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    if (name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path root = fuzzing::freshDirectory("sys");
    const fs::path nodes = root / "class" / "video4linux";
    fs::create_directories(nodes);

    Fields fields(std::span<const std::uint8_t>(data, size));
    const std::string wanted = fields.text();
    // Each node name with the serial number of the USB device its link leads to (none without one).
    std::vector<std::pair<std::string, std::optional<std::string>>> made;
    std::optional<std::pair<fs::path, std::string>> firstDevice;
    for (int index = 0; index < 4 && !fields.empty(); ++index) {
        const std::uint8_t flags = fields.byte();
        const std::optional<std::string> name = entryName(fields.text());
        const std::string indexText = fields.text();
        const std::string serial = fields.text();
        if (!name || fs::exists(nodes / *name)) {
            continue;
        }
        const std::string usbName = "1-" + std::to_string(index + 1);
        const fs::path usb = root / "devices" / "usb1" / usbName;
        const fs::path interface = usb / (usbName + ":1.0");
        fs::create_directories(interface);
        testing_support::writeFile((usb / "serial").string(), serial);
        if ((flags & 4) == 0) {
            testing_support::writeFile((usb / "idVendor").string(), "04b4\n");
        }
        if (!firstDevice) {
            firstDevice.emplace(interface, (flags & 4) == 0 ? serial : std::string());
        }
        const fs::path node = nodes / *name;
        fs::create_directory(node);
        if ((flags & 1) == 0) {
            testing_support::writeFile((node / "index").string(), indexText);
        }
        std::optional<std::string> reached;
        if ((flags & 2) == 0) {
            const bool shared = (flags & 8) != 0;
            fs::create_directory_symlink(shared ? firstDevice->first : interface, node / "device");
            reached = shared ? firstDevice->second : ((flags & 4) == 0 ? serial : std::string());
        }
        made.emplace_back(*name, reached);
    }

    const auto found = core::connection::makeVideoDeviceName(wanted, root);
    require(found.second == "v4l2", "the capture input is not video4linux");
    require(core::connection::makeVideoDeviceName(wanted, root) == found, "a second scan answers differently");
    if (found.first.empty()) {
        return 0;
    }
    require(!wanted.empty(), "a node was found for an empty serial number");
    const std::string prefix = "/dev/video";
    require(found.first.starts_with(prefix), "the device is not a video node");
    const std::string number = found.first.substr(prefix.size());
    require(!number.empty() && number.size() <= 7 && number.find_first_not_of("0123456789") == std::string::npos,
            "the video node number is not a number");
    // The number of a node named videoN whose USB device's serial file starts with the serial number.
    const bool named = std::any_of(made.begin(), made.end(), [&](const auto& node) {
        const std::string& name = node.first;
        return name.starts_with("video") && name.size() > 5 && name.size() <= 11 &&
               name.find_first_not_of("0123456789", 5) == std::string::npos &&
               std::stoul(name.substr(5)) == std::stoul(number) && node.second &&
               node.second->starts_with(wanted);
    });
    require(named, "the device found is no node of the serial number");
    return 0;
}
