#pragma once
// The file system and register bus added to a RUDE device interface. The 1280-class core's device
// interface is RudeBusDeviceInterfaceBase<RudeFileSystemDeviceInterfaceBase<RudeDeviceInterfaceBase<...>>>.
// Neither layer adds data: both work through the device interface's protocol client and connection
// lock (exclusive for file-system requests and for the whole life of an open file, shared for the bus,
// like memory access).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <utility>
#include <vector>

#include "core/connection/file_system_device_interface.h"
#include "core/connection/result_device_info.h"
#include "core/connection/rude_file_system.h"

namespace core::connection {

// Base: a RudeDeviceInterfaceBase (or a class derived from one).
template <typename Base>
class RudeFileSystemDeviceInterfaceBase : public Base, public IFileSystemDeviceInterface {
public:
    using Base::Base;

    VoidResult removeFile(const std::filesystem::path& path) override { return files().removeFile(path); }
    VoidResult createDirectory(const std::filesystem::path& path) override { return files().createDirectory(path); }
    ValueResult<std::pair<std::uint32_t, std::uint32_t>> getFileSystemStat() override
    {
        return files().getFileSystemStat();
    }
    ValueResult<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path,
                                                    ProgressController progress) override
    {
        return files().readFile(path, progress);
    }
    VoidResult writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                         ProgressController progress) override
    {
        return files().writeFile(path, data, progress);
    }
    VoidResult appendFile(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                          ProgressController progress) override
    {
        return files().appendFile(path, data, progress);
    }
    ValueResult<std::vector<DirectoryEntry>> listDirectory(const std::filesystem::path& path, bool flag,
                                                           ProgressController progress) override
    {
        return files().listDirectory(path, flag, progress);
    }
    ValueResult<boost::json::value> readCborFile(const std::filesystem::path& path,
                                                 ProgressController progress) override
    {
        return files().readCborFile(path, progress);
    }
    VoidResult writeCborFile(const std::filesystem::path& path, const boost::json::value& value,
                             ProgressController progress) override
    {
        return files().writeCborFile(path, value, progress);
    }

    // Opens a file for piecewise transfers through files(); see RudeFileHandle for the thread rule.
    RudeFileSystem files() { return RudeFileSystem(this->protocol_, this->connectionMutex_); }
};

// Base: a RudeDeviceInterfaceBase (or a class derived from one).
template <typename Base>
class RudeBusDeviceInterfaceBase : public Base, public IRudeBusDeviceInterface {
public:
    static constexpr std::chrono::nanoseconds BUS_TIMEOUT{1'000'000'000};

    using Base::Base;

    ValueResult<std::vector<std::uint8_t>> readBus(std::uint32_t busAddress,
                                                   std::span<const std::uint8_t> registerAddress,
                                                   std::uint8_t count) override
    {
        if (!this->protocol_) {
            return ValueResult<std::vector<std::uint8_t>>::createError(
                "Unable to read bus - no connection!", "No protocol interface set",
                ResultDeviceInfo::get(ResultDeviceInfo::NO_CONNECTION));
        }
        std::shared_lock lock(this->connectionMutex_);
        return this->protocol_->readBus(busAddress, registerAddress, count, BUS_TIMEOUT);
    }

    VoidResult writeBus(std::uint32_t busAddress, std::span<const std::uint8_t> registerAddress,
                        std::span<const std::uint8_t> data) override
    {
        if (!this->protocol_) {
            return VoidResult::createError("Unable to write bus - no connection!", "No protocol interface set",
                                           ResultDeviceInfo::get(ResultDeviceInfo::NO_CONNECTION));
        }
        std::shared_lock lock(this->connectionMutex_);
        return this->protocol_->writeBus(busAddress, registerAddress, data, BUS_TIMEOUT);
    }
};

} // namespace core::connection
