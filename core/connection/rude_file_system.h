#pragma once
// The device file system over the RUDE protocol client: the connection check, opening files into a
// RudeFileHandle, transfers in payload-sized pieces with progress, whole-file operations, listings and
// CBOR files. A RudeFileSystem is a short-lived view made by the device interface from its protocol
// client and connection lock; it owns neither. A failed request ends the operation: file transfers do
// not use the memory retry policy.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <span>
#include <utility>
#include <vector>

#include <boost/json/value.hpp>

#include "core/connection/file_system_device_interface.h"
#include "core/connection/protocol_interface_rude.h"
#include "core/connection/rude_file_handle.h"
#include "core/base/progress_controller.h"
#include "core/base/result.h"

namespace core::connection {

class RudeFileSystem {
public:
    // The open modes the system uses; the device gives them their meaning.
    static constexpr std::uint32_t MODE_READ = 0x00000001;
    static constexpr std::uint32_t MODE_WRITE = 0x00000502;
    static constexpr std::uint32_t MODE_APPEND = 0x00000902;
    static constexpr std::uint32_t MODE_LIST = 0x00000000;
    static constexpr std::uint32_t MODE_LIST_FLAG = 0x80000000;

    RudeFileSystem(const std::shared_ptr<ProtocolInterfaceRUDE>& protocol, std::shared_mutex& connectionMutex)
        : protocol_(protocol), connectionMutex_(connectionMutex)
    {
    }

    // "File system error!" with device code 0 without a protocol client or a payload to carry.
    VoidResult checkConnection() const;

    // Validates the path, takes the connection lock exclusively and opens the file; the lock then
    // belongs to the handle until the file is closed.
    ValueResult<RudeFileHandle> openFile(const std::filesystem::path& path, std::uint32_t mode);
    // The piece requests go through the protocol client the file was opened with.
    // One request of at most `count` (<= 255) bytes; fewer at the end of the file.
    ValueResult<std::vector<std::uint8_t>> readFromFile(const RudeFileHandle& handle, std::uint8_t count);
    // One request. A refusal with device code 6 means the device closed the file: the handle is
    // then closed without a request.
    VoidResult writeToFile(const RudeFileHandle& handle, std::span<const std::uint8_t> data);
    // The whole content the open response announced, in payload-sized pieces.
    ValueResult<std::vector<std::uint8_t>> readWholeFile(const RudeFileHandle& handle,
                                                         const ProgressController& progress);
    VoidResult writeWholeFile(const RudeFileHandle& handle, std::span<const std::uint8_t> data,
                              const ProgressController& progress);

    // The operations of IFileSystemDeviceInterface.
    VoidResult removeFile(const std::filesystem::path& path);
    VoidResult createDirectory(const std::filesystem::path& path);
    ValueResult<std::pair<std::uint32_t, std::uint32_t>> getFileSystemStat();
    ValueResult<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path,
                                                    const ProgressController& progress);
    VoidResult writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                         const ProgressController& progress);
    VoidResult appendFile(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                          const ProgressController& progress);
    ValueResult<std::vector<DirectoryEntry>> listDirectory(const std::filesystem::path& path, bool flag,
                                                           const ProgressController& progress);
    ValueResult<boost::json::value> readCborFile(const std::filesystem::path& path,
                                                 const ProgressController& progress);
    VoidResult writeCborFile(const std::filesystem::path& path, const boost::json::value& value,
                             const ProgressController& progress);

private:
    ValueResult<std::vector<std::uint8_t>> readWhole(const std::filesystem::path& path, std::uint32_t mode,
                                                     const ProgressController& progress);
    VoidResult writeWhole(const std::filesystem::path& path, std::uint32_t mode, std::span<const std::uint8_t> data,
                          const ProgressController& progress);
    // One request on a path under the exclusive lock, after the path and connection checks.
    VoidResult pathRequest(const std::filesystem::path& path,
                           VoidResult (ProtocolInterfaceRUDE::*request)(std::span<const std::uint8_t>,
                                                                        const std::chrono::nanoseconds&));
    // The bytes of one piece: the payload size, at most 255, and no more than what remains.
    static std::size_t pieceSize(const RudeFileHandle& handle, std::size_t remaining);

    const std::shared_ptr<ProtocolInterfaceRUDE>& protocol_;
    std::shared_mutex& connectionMutex_;
};

} // namespace core::connection
