#pragma once
// The device file system and register bus of a connected core, as the property sets see them. Only
// the 1280-class core's device interface offers them; users reach the file system of whatever device
// interface is attached through getFileSystemInterface.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <boost/json/value.hpp>

#include "core/connection/device_interface.h"
#include "core/base/progress_controller.h"
#include "core/base/result.h"

namespace core::connection {

// One entry of a directory listing. The device uses type 1 and 2 for files and directories; the
// system passes the type through.
struct DirectoryEntry {
    std::uint8_t type = 0;
    std::string name;
    std::uint32_t size = 0;

    friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// Files and directories on the device. Every file is read and written whole; progress counts bytes
// moved, and a cancel request stops a transfer between two requests. The order of the virtual
// operations is fixed.
class IFileSystemDeviceInterface {
public:
    virtual ~IFileSystemDeviceInterface();

    virtual VoidResult removeFile(const std::filesystem::path& path) = 0;
    virtual VoidResult createDirectory(const std::filesystem::path& path) = 0;
    // The two numbers of the device's statistics, as the device sends them.
    virtual ValueResult<std::pair<std::uint32_t, std::uint32_t>> getFileSystemStat() = 0;
    virtual ValueResult<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path,
                                                            ProgressController progress) = 0;
    // Creates or replaces the file.
    virtual VoidResult writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                                 ProgressController progress) = 0;
    virtual VoidResult appendFile(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                                  ProgressController progress) = 0;
    // `flag` sets bit 31 of the open mode, which the device interprets.
    virtual ValueResult<std::vector<DirectoryEntry>> listDirectory(const std::filesystem::path& path, bool flag,
                                                                   ProgressController progress) = 0;
    // The file decoded from CBOR (core/base/cbor_document.h).
    virtual ValueResult<boost::json::value> readCborFile(const std::filesystem::path& path,
                                                         ProgressController progress) = 0;
    // The document encoded as CBOR, written as the whole file.
    virtual VoidResult writeCborFile(const std::filesystem::path& path, const boost::json::value& value,
                                     ProgressController progress) = 0;
};

// Registers of the devices on the core's internal bus. The order of the virtual operations is fixed.
class IRudeBusDeviceInterface {
public:
    virtual ~IRudeBusDeviceInterface();

    virtual ValueResult<std::vector<std::uint8_t>> readBus(std::uint32_t busAddress,
                                                           std::span<const std::uint8_t> registerAddress,
                                                           std::uint8_t count) = 0;
    virtual VoidResult writeBus(std::uint32_t busAddress, std::span<const std::uint8_t> registerAddress,
                                std::span<const std::uint8_t> data) = 0;
};

// The file system of a device interface; "Unsupported operation." for one without (the 640-class
// cores).
ValueResult<IFileSystemDeviceInterface*> getFileSystemInterface(IDeviceInterface* device);

// The CBOR file at the path on the device's file system, read under a sub-task "reading <path>".
ValueResult<boost::json::value> readDeviceCborFile(IDeviceInterface* device, const std::string& path,
                                                   ProgressController progress);

// A device path as the bytes a file request carries (at most 255), or "Invalid RUDE file path!" with
// the first rule it breaks. Backslashes count as slashes; drive letters and network shares are refused
// explicitly, since a Linux path has no root name.
ValueResult<std::vector<std::uint8_t>> validateRudeFilePath(const std::filesystem::path& path);

// A directory's content: a count byte, then per entry its type (1 or 2), name length, name and
// little-endian 32-bit size, and nothing after the last entry. "Invalid directory listing!" otherwise.
ValueResult<std::vector<DirectoryEntry>> parseDirectoryListing(std::span<const std::uint8_t> bytes);

} // namespace core::connection
