/*
 * Turns the protocol client's file requests into whole operations on the device's file system.
 * Each path operation validates the path, checks the connection and then takes the connection
 * mutex exclusively. openFile hands that lock to a RudeFileHandle, and the piece loops send their
 * requests through the handle's own client without locking again. readWhole and writeWhole open,
 * transfer and then call close whatever the transfer's outcome, reporting the transfer's failure
 * ahead of the close's.
 */
#include "core/connection/rude_file_system.h"

#include <algorithm>

#include "core/base/cbor_document.h"
#include "core/connection/result_device_info.h"
#include "core/base/format.h"

namespace core::connection {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The summaries this file gives its own read and write failures; failures from the protocol client
// keep their own text.
constexpr const char* READ_ERROR = "File read error!";
constexpr const char* WRITE_ERROR = "File write error!";
// A whole-file read reserves at most this much before data arrives: the announced size comes from the
// device and is not trusted to size a buffer.
constexpr std::size_t READ_RESERVE_MAX = 64 * 1024;

// The transfer's failure if any, else the close's failure if any, else success.
VoidResult firstFailure(const VoidResult& transfer, const VoidResult& close)
{
    // Example: a read that ran out of data followed by a failed close reports only the read's
    // error, so the first problem is the one the caller sees.
    return transfer.isOk() ? close : transfer;
}

} // namespace

VoidResult RudeFileSystem::checkConnection() const
{
    // Fetched up front so both failures carry the same no-connection device info.
    const auto* noConnection = ResultDeviceInfo::get(ResultDeviceInfo::NO_CONNECTION);
    if (!protocol_) {
        return VoidResult::createError("File system error!", "No connection! No protocol interface set", noConnection);
    }
    // A zero payload size would make every piece empty, so it counts as no connection.
    if (protocol_->maxPayloadSize() == 0) {
        return VoidResult::createError("File system error!", "No connection! Max packet size 0", noConnection);
    }
    return VoidResult::createOk();
}

std::size_t RudeFileSystem::pieceSize(const RudeFileHandle& handle, std::size_t remaining)
{
    // A handle that is not open gets its "file is not open" from the piece request.
    const std::size_t payload = handle.isOpen() ? handle.getState()->protocol->maxPayloadSize() : 255;
    // Example: payload 200 with 1000 bytes left gives 200, with 50 left gives 50; a payload of 512
    // is capped to 255, because the file read request carries its count in one byte.
    return std::min<std::size_t>({payload, 255, remaining});
}

ValueResult<RudeFileHandle> RudeFileSystem::openFile(const std::filesystem::path& path, std::uint32_t mode)
{
    // The path is checked before the connection and before the lock, so a bad path fails without
    // waiting for other users of the device interface.
    const ValueResult<Bytes> devicePath = validateRudeFilePath(path);
    if (!devicePath.isOk()) {
        return errorAs<RudeFileHandle>(devicePath);
    }
    if (const VoidResult connected = checkConnection(); !connected.isOk()) {
        return errorAs<RudeFileHandle>(connected);
    }
    // Exclusive, so no shared memory or bus access runs while the file is open. If the open fails,
    // this lock is released when the function returns.
    std::unique_lock lock(connectionMutex_);
    const ValueResult<std::uint32_t> opened = protocol_->openFile(mode, devicePath.value(), RudeFileHandle::FILE_TIMEOUT);
    if (!opened.isOk()) {
        return errorAs<RudeFileHandle>(opened);
    }
    // The lock moves into the shared state and is released only by close, by unlock or when the
    // last handle copy is destroyed.
    return RudeFileHandle(std::make_shared<RudeFileHandle::State>(protocol_, std::move(lock), opened.value()));
}

ValueResult<std::vector<std::uint8_t>> RudeFileSystem::readFromFile(const RudeFileHandle& handle, std::uint8_t count)
{
    if (!handle.isOpen()) {
        return ValueResult<Bytes>::createError(READ_ERROR, "file is not open");
    }
    return handle.getState()->protocol->readFile(count, RudeFileHandle::FILE_TIMEOUT);
}

VoidResult RudeFileSystem::writeToFile(const RudeFileHandle& handle, std::span<const std::uint8_t> data)
{
    if (!handle.isOpen()) {
        return VoidResult::createError(WRITE_ERROR, "file is not open");
    }
    VoidResult written = handle.getState()->protocol->writeFile(data, RudeFileHandle::FILE_TIMEOUT);
    // With this code the device has already closed the file, so the state is cleared without a
    // close request; a later close() sends nothing and succeeds, and the write's own error is
    // still returned.
    if (deviceCodeOf(written.getSpecificInfo()) == ResultDeviceInfo::OPERATION_UNAVAILABLE) {
        handle.getState()->unlock();
    }
    return written;
}

ValueResult<std::vector<std::uint8_t>> RudeFileSystem::readWholeFile(const RudeFileHandle& handle,
                                                                     const ProgressController& progress)
{
    // A default handle or a closed file reads as size 0, so the loop does not run and an empty
    // buffer comes back as success.
    const std::uint32_t size = handle.getState() ? handle.getState()->size.value_or(0) : 0;
    Bytes content;
    // Example: an announced 1,000,000 bytes reserves 65,536; the vector grows past that only as
    // data really arrives.
    content.reserve(std::min<std::size_t>(size, READ_RESERVE_MAX));
    while (content.size() < size) {
        // Checked before each request, so a piece already requested is received before the loop
        // stops; bytes read so far are dropped.
        if (progress.isCancelled()) {
            return errorAs<Bytes>(cancelledError(READ_ERROR));
        }
        // pieceSize never exceeds 255, so narrowing to one byte keeps the value.
        const auto count = static_cast<std::uint8_t>(pieceSize(handle, size - content.size()));
        ValueResult<Bytes> piece = readFromFile(handle, count);
        if (!piece.isOk()) {
            return piece;
        }
        const Bytes& bytes = piece.value();
        // Without this check the loop would repeat forever. Example: 300 of 1000 bytes followed by
        // an empty piece reports "after 300 bytes, expected 1000".
        if (bytes.empty()) {
            return ValueResult<Bytes>::createError(
                READ_ERROR, core::format("Unexpected end of file after {} bytes, expected {}", content.size(), size));
        }
        content.insert(content.end(), bytes.begin(), bytes.end());
        // Counts the bytes actually received, which can be fewer than the count asked for.
        progress.addProgress(static_cast<int>(bytes.size()));
    }
    return content;
}

VoidResult RudeFileSystem::writeWholeFile(const RudeFileHandle& handle, std::span<const std::uint8_t> data,
                                          const ProgressController& progress)
{
    while (!data.empty()) {
        if (progress.isCancelled()) {
            return cancelledError(WRITE_ERROR);
        }
        // Each pass sends the next count bytes and then drops them from the front of data;
        // example: 600 bytes at payload 255 go as 255, 255 and 90.
        const std::size_t count = pieceSize(handle, data.size());
        if (const VoidResult written = writeToFile(handle, data.first(count)); !written.isOk()) {
            return written;
        }
        progress.addProgress(static_cast<int>(count));
        data = data.subspan(count);
    }
    return VoidResult::createOk();
}

ValueResult<std::vector<std::uint8_t>> RudeFileSystem::readWhole(const std::filesystem::path& path,
                                                                 std::uint32_t mode,
                                                                 const ProgressController& progress)
{
    ValueResult<RudeFileHandle> opened = openFile(path, mode);
    if (!opened.isOk()) {
        return errorAs<Bytes>(opened);
    }
    // A copy: opened still shares the state, so the file stays open until close succeeds or both
    // copies are gone.
    RudeFileHandle handle = opened.value();
    ValueResult<Bytes> content = readWholeFile(handle, progress);
    // Closed even when the read failed. If this close fails, the state's destructor sends another
    // close and frees the lock when both copies leave scope.
    const VoidResult closed = handle.close();
    const VoidResult failure = firstFailure(content.toVoidResult(), closed);
    // Content is returned only when both the read and the close succeeded.
    return failure.isOk() ? content : errorAs<Bytes>(failure);
}

VoidResult RudeFileSystem::writeWhole(const std::filesystem::path& path, std::uint32_t mode,
                                      std::span<const std::uint8_t> data, const ProgressController& progress)
{
    ValueResult<RudeFileHandle> opened = openFile(path, mode);
    if (!opened.isOk()) {
        return opened.toVoidResult();
    }
    RudeFileHandle handle = opened.value();
    const VoidResult written = writeWholeFile(handle, data, progress);
    // The close is sent after any write failure too, including a cancellation.
    return firstFailure(written, handle.close());
}

VoidResult RudeFileSystem::pathRequest(const std::filesystem::path& path,
                                       VoidResult (ProtocolInterfaceRUDE::*request)(std::span<const std::uint8_t>,
                                                                                    const std::chrono::nanoseconds&))
{
    const ValueResult<Bytes> devicePath = validateRudeFilePath(path);
    if (!devicePath.isOk()) {
        return devicePath.toVoidResult();
    }
    if (const VoidResult connected = checkConnection(); !connected.isOk()) {
        return connected;
    }
    std::unique_lock lock(connectionMutex_);
    // The member pointer selects the request; the lock is held until it returns.
    return ((*protocol_).*request)(devicePath.value(), RudeFileHandle::FILE_TIMEOUT);
}

VoidResult RudeFileSystem::removeFile(const std::filesystem::path& path)
{
    return pathRequest(path, &ProtocolInterfaceRUDE::removeFile);
}

VoidResult RudeFileSystem::createDirectory(const std::filesystem::path& path)
{
    return pathRequest(path, &ProtocolInterfaceRUDE::createDirectory);
}

ValueResult<std::pair<std::uint32_t, std::uint32_t>> RudeFileSystem::getFileSystemStat()
{
    using Pair = std::pair<std::uint32_t, std::uint32_t>;
    if (const VoidResult connected = checkConnection(); !connected.isOk()) {
        return errorAs<Pair>(connected);
    }
    std::unique_lock lock(connectionMutex_);
    // Being exclusive, this waits until no file is open and no shared access is running.
    return protocol_->getFileSystemStat(RudeFileHandle::FILE_TIMEOUT);
}

ValueResult<std::vector<std::uint8_t>> RudeFileSystem::readFile(const std::filesystem::path& path,
                                                                const ProgressController& progress)
{
    return readWhole(path, MODE_READ, progress);
}

VoidResult RudeFileSystem::writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                                     const ProgressController& progress)
{
    return writeWhole(path, MODE_WRITE, data, progress);
}

VoidResult RudeFileSystem::appendFile(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                                      const ProgressController& progress)
{
    return writeWhole(path, MODE_APPEND, data, progress);
}

ValueResult<std::vector<DirectoryEntry>> RudeFileSystem::listDirectory(const std::filesystem::path& path, bool flag,
                                                                       const ProgressController& progress)
{
    // The listing is the directory's content.
    const ValueResult<Bytes> listing = readWhole(path, flag ? MODE_LIST_FLAG : MODE_LIST, progress);
    if (!listing.isOk()) {
        return errorAs<std::vector<DirectoryEntry>>(listing);
    }
    // Only a read that finished and closed cleanly is parsed.
    return parseDirectoryListing(listing.value());
}

ValueResult<boost::json::value> RudeFileSystem::readCborFile(const std::filesystem::path& path,
                                                             const ProgressController& progress)
{
    const ValueResult<Bytes> bytes = readFile(path, progress);
    if (!bytes.isOk()) {
        return errorAs<boost::json::value>(bytes);
    }
    return parseCbor(bytes.value());
}

VoidResult RudeFileSystem::writeCborFile(const std::filesystem::path& path, const boost::json::value& value,
                                         const ProgressController& progress)
{
    // Encoding comes before the open, so a value that cannot be encoded leaves the device
    // untouched.
    const ValueResult<Bytes> bytes = encodeCbor(value);
    if (!bytes.isOk()) {
        return bytes.toVoidResult();
    }
    return writeFile(path, bytes.value(), progress);
}

} // namespace core::connection
