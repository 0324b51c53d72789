/*
 * Checks device file paths and decodes directory listings for the file-system side of a device
 * interface, and finds that side by a dynamic cast from the plain interface. readDeviceCborFile
 * creates its sub-task named after the path before the cast. validateRudeFilePath returns the path
 * text as bytes once every rule passes. parseDirectoryListing walks the listing once, checking
 * each length against the bytes left before reading them.
 */
#include "core/connection/file_system_device_interface.h"

#include <algorithm>
#include <string_view>

#include "core/base/format.h"

namespace core::connection {

IFileSystemDeviceInterface::~IFileSystemDeviceInterface() = default;
IRudeBusDeviceInterface::~IRudeBusDeviceInterface() = default;

namespace {

// The longest path text accepted, in bytes, counted after backslashes become slashes.
constexpr std::size_t RUDE_PATH_MAX = 255;

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What another platform would read as a root name: a drive ("C:") or a network share ("//server").
bool hasRootName(std::string_view text)
{
    if (text.size() >= 2 && isAsciiLetter(text[0]) && text[1] == ':') {
        return true;
    }
    // Exactly two leading slashes followed by a non-slash count as a share; "///x" and "/x" are
    // plain absolute paths.
    return text.size() >= 3 && text[0] == '/' && text[1] == '/' && text[2] != '/';
}

bool hasRelativeElement(std::string_view text)
{
    std::size_t start = 0;
    // start may reach text.size(), so an empty element after a trailing slash is still checked,
    // and end is clamped when no slash is left. E.g. "/a/.." yields "", "a" and ".." and is
    // refused, while "/a/..b" passes.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        const std::string_view element = text.substr(start, end - start);
        if (element == "." || element == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

ValueResult<IFileSystemDeviceInterface*> getFileSystemInterface(IDeviceInterface* device)
{
    // An interface without the file-system side gives null here and is reported as an unsupported
    // operation.
    auto* fileSystem = dynamic_cast<IFileSystemDeviceInterface*>(device);
    if (fileSystem == nullptr) {
        return ValueResult<IFileSystemDeviceInterface*>::createError(
            "Unsupported operation.", "Device filesystem access is not supported by current device interface.");
    }
    return fileSystem;
}

ValueResult<boost::json::value> readDeviceCborFile(IDeviceInterface* device, const std::string& path,
                                                   ProgressController progress)
{
    const ProgressController reading = progress.createSubTask(core::format("reading {}", path), true);
    const ValueResult<IFileSystemDeviceInterface*> fileSystem = getFileSystemInterface(device);
    if (!fileSystem.isOk()) {
        return errorAs<boost::json::value>(fileSystem);
    }
    return fileSystem.value()->readCborFile(path, reading);
}

ValueResult<std::vector<std::uint8_t>> validateRudeFilePath(const std::filesystem::path& path)
{
    using Bytes = std::vector<std::uint8_t>;
    const auto invalid = [](std::string detail) {
        return ValueResult<Bytes>::createError("Invalid RUDE file path!", std::move(detail));
    };
    // The native form: the generic form of a POSIX path would already have merged a leading "//".
    std::string text = path.native();
    // Backslashes become slashes before any check, so "\dir\f" is judged as "/dir/f".
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty()) {
        return invalid("path is empty");
    }
    // The root-name check comes first: "//server" starts with a slash and would otherwise pass the
    // absolute check, and "C:/x" is reported as a root name rather than as relative.
    if (hasRootName(text)) {
        return invalid("path must not contain a root name");
    }
    if (text.front() != '/') {
        return invalid("path must be absolute");
    }
    // A path over 255 bytes fails here, whatever else it holds.
    if (text.size() > RUDE_PATH_MAX) {
        return invalid(core::format("path size: {} max: {}", text.size(), RUDE_PATH_MAX));
    }
    if (text.find('\0') != std::string::npos) {
        return invalid("path contains null byte");
    }
    if (hasRelativeElement(text)) {
        return invalid("path contains relative component");
    }
    // The bytes are the path text with unified separators and no terminating zero.
    return Bytes(text.begin(), text.end());
}

ValueResult<std::vector<DirectoryEntry>> parseDirectoryListing(std::span<const std::uint8_t> bytes)
{
    using Entries = std::vector<DirectoryEntry>;
    const auto invalid = [](std::string detail) {
        return ValueResult<Entries>::createError("Invalid directory listing!", std::move(detail));
    };
    if (bytes.empty()) {
        return invalid("missing entry count");
    }
    // The first byte counts the entries, so a listing holds at most 255.
    const std::size_t count = bytes[0];
    std::size_t at = 1;
    Entries entries;
    entries.reserve(count); // at most 255
    for (std::size_t i = 0; i < count; ++i) {
        // at never passes the payload's size, since each advance is checked first, so this
        // subtraction cannot wrap.
        if (bytes.size() - at < 2) {
            return invalid(core::format("entry {} header outside payload", i));
        }
        const std::uint8_t type = bytes[at];
        const std::size_t nameLength = bytes[at + 1];
        if (type != 1 && type != 2) {
            return invalid(core::format("entry {} invalid type", i));
        }
        at += 2;
        // Each entry needs its name plus a 4-byte size after the 2-byte header; e.g. name length 3
        // needs 2 + 3 + 4 = 9 bytes.
        if (bytes.size() - at < nameLength + 4) {
            return invalid(core::format("entry {} outside payload", i));
        }
        DirectoryEntry entry{type, std::string(bytes.begin() + at, bytes.begin() + at + nameLength), 0};
        at += nameLength;
        for (int b = 0; b < 4; ++b) {
            // The size is little-endian: bytes 10 00 00 00 give 16.
            entry.size |= std::uint32_t{bytes[at + b]} << (8 * b);
        }
        at += 4;
        entries.push_back(std::move(entry));
    }
    // A count smaller than the entries present leaves bytes over, and the listing is refused.
    if (at != bytes.size()) {
        return invalid(core::format("trailing bytes: {}", bytes.size() - at));
    }
    return entries;
}

} // namespace core::connection
