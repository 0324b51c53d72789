/*
 * Implements the part of the RUDE device interface that does not depend on the memory map:
 * argument checks that yield a request size, the loops that split a transfer into requests, and
 * one retry policy they share. Each loop shifts an eight-bit outcome history per request, passes
 * failures to retryAfterDeviceError, and repeats the request whenever that returns success. Plain
 * writes hold connectionMutex_ shared, while flash writes hold it exclusively and wrap each sector
 * in a burst start and end, sharing busy time and error history across all sectors. Chunks that
 * overlap the status range are ORed into statusWord_, which takeStatusWord hands out and empties.
 */
#include "core/connection/rude_device_interface.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "core/connection/result_device_info.h"
#include "core/base/format.h"
#include "logging/logging.h"

namespace core::connection {

namespace {

using std::chrono::nanoseconds;

// Transfer errors and missing answers are tolerated until this many of the last eight requests failed.
constexpr int ERROR_LIMIT = 5;
// Bit 0 of the history is the newest request; with a length of 8 the mask is 0xFF, so only the
// last eight outcomes count.
constexpr int HISTORY_LENGTH = 8;
constexpr unsigned HISTORY_MASK = (1u << HISTORY_LENGTH) - 1;
// A busy core is asked again after each step until the total reaches the limit.
constexpr DurationNs BUSY_STEP = core::milliseconds(500);
// With 500 ms steps, the twentieth busy answer brings the total to 10 000 ms and ends the
// transfer, so a core is waited on at most 19 times (9.5 s). Successful requests do not reset the
// total, so it counts every busy answer of one transfer.
constexpr DurationNs BUSY_LIMIT = core::milliseconds(10'000);

// Flash is written in bursts that never cross a sector boundary; erasing and programming a sector
// takes the core longer than an ordinary request.
constexpr std::uint32_t FLASH_SECTOR_SIZE = 0x10000;
// Five seconds, five times REQUEST_TIMEOUT, used for the burst start, data and end requests alike.
constexpr nanoseconds FLASH_TIMEOUT{5'000'000'000};
// A sector whose data keeps failing is given up after this many attempts, so a core that rejects the
// sector's addresses cannot hold the write (and the exclusive lock) for ever.
constexpr unsigned MAX_SECTOR_ATTEMPTS = 3;
constexpr const char* TOO_MANY_ERRORS = "Too many errors!";

// Transfer errors and missing answers are retried until the error limit is reached; one that still
// comes out of the retry logic means the limit was reached and the connection is marked lost.
bool gaveUpOnTransferErrors(const VoidResult& failed)
{
    // Only retryAfterDeviceError lets these codes out, after the error limit is reached. Its
    // TOO_MANY_ERRORS result keeps the failed request's info, so the code is still NO_RESPONSE or
    // TRANSFER_ERROR.
    const std::int32_t code = deviceCodeOf(failed);
    return code == ResultDeviceInfo::NO_RESPONSE || code == ResultDeviceInfo::TRANSFER_ERROR;
}

template <typename T>
ValueResult<T> accessError(const char* message, std::string detail)
{
    return ValueResult<T>::createError(message, std::move(detail));
}

// The outcome of one more request enters the history; the oldest of the eight drops out.
void shiftHistory(unsigned& history)
{
    // The new slot starts as success (0), and retryAfterDeviceError sets bit 0 on a transfer
    // failure. Example: 0b10010110 becomes 0b00101100, because the bit pushed to position 8 is
    // masked off.
    history = (history << 1) & HISTORY_MASK;
}

} // namespace

RudeDeviceInterfaceCommon::RudeDeviceInterfaceCommon(std::int32_t byteOrder,
                                                     std::shared_ptr<ProtocolInterfaceRUDE> protocol,
                                                     std::shared_ptr<Status> status, AddressRange statusRange)
    : IDeviceInterface(byteOrder), protocol_(std::move(protocol)), status_(std::move(status)),
      statusRange_(statusRange)
{
}

std::optional<std::uint32_t> RudeDeviceInterfaceCommon::takeStatusWord()
{
    std::scoped_lock lock(statusMutex_);
    // Returns the collected word and leaves statusWord_ empty, so each word is reported once and
    // the next collection starts from 0.
    return std::exchange(statusWord_, std::nullopt);
}

ValueResult<std::uint32_t> RudeDeviceInterfaceCommon::checkTransfer(std::uint32_t address,
                                                                    std::optional<std::uint64_t> count,
                                                                    const char* message)
{
    // Without a client, or with a link that cannot carry a frame, the payload size is 0 and the
    // access is refused before anything is sent.
    const std::uint32_t payloadSize = protocol_ ? protocol_->maxPayloadSize() : 0;
    if (payloadSize == 0) {
        return accessError<std::uint32_t>(message, "No connection! No protocol interface set or max packet size 0");
    }
    if (count && *count == 0) {
        return accessError<std::uint32_t>(message, "Data size = 0");
    }
    // count - 1 is the offset of the last byte and must fit in the room above address. Example:
    // address 0xFFFFFFF0 with count 16 ends exactly at 0xFFFFFFFF and passes, while count 17
    // fails. Count 0 was refused above, so count - 1 cannot wrap.
    if (count && *count - 1 > std::uint64_t{0xFFFFFFFF} - address) {
        return accessError<std::uint32_t>(message, "Memory overflow");
    }
    return payloadSize;
}

ValueResult<std::uint32_t> RudeDeviceInterfaceCommon::checkRegionAccess(std::uint32_t address,
                                                                        std::optional<std::uint64_t> count,
                                                                        std::uint32_t alignment,
                                                                        std::uint32_t maxBytesPerPacket,
                                                                        std::uint32_t payloadSize, const char* message)
{
    // Zero alignment is refused before the modulo, so the modulo never divides by zero.
    if (alignment == 0 || address % alignment != 0) {
        return accessError<std::uint32_t>(
            message, core::format("Invalid alignment - address: {} (must be multiple of {})", toHexString(address),
                                  alignment));
    }
    if (count && *count % alignment != 0) {
        return accessError<std::uint32_t>(
            message, core::format("Invalid alignment - size: {} (must be multiple of {})", *count, alignment));
    }
    // Example: payload 250 with alignment 4 rounds down to 248, and a region limit of 128 then
    // gives 128. With alignment 256 the rounding gives 0, which the check below refuses.
    const std::uint32_t chunkSize = std::min(payloadSize - payloadSize % alignment, maxBytesPerPacket);
    // A link whose payload is smaller than the region's unit could never carry a request here.
    if (chunkSize == 0) {
        return accessError<std::uint32_t>(
            message, core::format("Invalid alignment - max packet size: {} (must be at least {})", payloadSize,
                                  alignment));
    }
    return chunkSize;
}

VoidResult RudeDeviceInterfaceCommon::readChunked(std::span<std::uint8_t> buffer, std::uint32_t address,
                                                  std::uint32_t chunkSize, const ProgressController& progress)
{
    // The error history and busy total live for this one read, so every chunk's failures count
    // against the same limits.
    unsigned errorHistory = 0;
    DurationNs busyTotal = 0;
    std::size_t done = 0;
    while (done < buffer.size()) {
        // Checked before every request, including repeats of a failed chunk.
        if (progress.isCancelled()) {
            return cancelledError(READ_ERROR);
        }
        const std::span<std::uint8_t> chunk =
            buffer.subspan(done, std::min<std::size_t>(chunkSize, buffer.size() - done));
        // The range was checked to end at or below 0xFFFFFFFF, so address + done fits in 32 bits.
        const auto at = static_cast<std::uint32_t>(address + done);
        const VoidResult result = protocol_->read(chunk, at, REQUEST_TIMEOUT);
        // The shift comes before the outcome is looked at: a success leaves 0 in bit 0, and a
        // failure is marked inside retryAfterDeviceError.
        shiftHistory(errorHistory);
        if (!result.isOk()) {
            const VoidResult retry = retryAfterDeviceError(result, errorHistory, busyTotal, READ_ERROR);
            if (!retry.isOk()) {
                return retry;
            }
            // done is not advanced, so the same chunk is requested again.
            continue;
        }
        // Progress and the status word are taken only from a chunk that arrived, so a repeated
        // chunk is counted once.
        done += chunk.size();
        collectStatusWord(chunk, at);
        // Unlike a write, a read stops right after a received chunk when the controller reports
        // cancellation.
        if (progress.addProgressAndCheckCancel(static_cast<int>(chunk.size()))) {
            return cancelledError(READ_ERROR);
        }
    }
    return VoidResult::createOk();
}

VoidResult RudeDeviceInterfaceCommon::writeChunked(std::span<const std::uint8_t> data, std::uint32_t address,
                                                   nanoseconds timeout, std::uint32_t chunkSize, DurationNs& busyTotal,
                                                   unsigned& errorHistory, const ProgressController& progress)
{
    // busyTotal and errorHistory carry over from the caller's earlier requests, so a flash write's
    // sectors share one limit.
    std::size_t done = 0;
    while (done < data.size()) {
        if (progress.isCancelled()) {
            return cancelledError(WRITE_ERROR);
        }
        const std::span<const std::uint8_t> chunk =
            data.subspan(done, std::min<std::size_t>(chunkSize, data.size() - done));
        // The caller's time-out: REQUEST_TIMEOUT for plain writes, FLASH_TIMEOUT inside a burst.
        const VoidResult result = protocol_->write(chunk, static_cast<std::uint32_t>(address + done), timeout);
        shiftHistory(errorHistory);
        if (!result.isOk()) {
            const VoidResult retry = retryAfterDeviceError(result, errorHistory, busyTotal, WRITE_ERROR);
            if (!retry.isOk()) {
                return retry;
            }
            // done is not advanced, so the same chunk is written again.
            continue;
        }
        done += chunk.size();
        // A write whose last chunk was acknowledged is complete: cancellation is looked at before the
        // next request only.
        progress.addProgress(static_cast<int>(chunk.size()));
    }
    return VoidResult::createOk();
}

VoidResult RudeDeviceInterfaceCommon::retryAfterDeviceError(const VoidResult& failed, unsigned& errorHistory,
                                                            DurationNs& busyTotal, const char* message)
{
    // Every failure is logged, including those that are then retried.
    LOG_CONNECTION(WARNING) << failed.getMessage();
    const std::int32_t code = deviceCodeOf(failed);
    if (code == ResultDeviceInfo::NO_RESPONSE || code == ResultDeviceInfo::TRANSFER_ERROR) {
        // Example: with failures in bits 0, 2, 3 and 6 the count is 4 and the request is repeated.
        // A fifth failure among the last eight requests gives 5 and ends the transfer.
        errorHistory |= 1;
        const int errors = std::popcount(errorHistory);
        if (errors < ERROR_LIMIT) {
            return VoidResult::createOk();
        }
        // The client then reports the connection lost until a link is attached again.
        protocol_->setConnectionLost();
        return VoidResult::createError(TOO_MANY_ERRORS,
                                       core::format("{} errors in last {} packets", errors, HISTORY_LENGTH),
                                       failed.getSpecificInfo());
    }
    // A busy answer does not enter the error history; it only adds to the waiting time.
    if (code == ResultDeviceInfo::BUSY) {
        busyTotal += BUSY_STEP;
        if (busyTotal >= BUSY_LIMIT) {
            return VoidResult::createError("Camera is busy!",
                                           core::format("busyDelayTotal: {}ms", busyTotal / core::milliseconds(1)),
                                           failed.getSpecificInfo());
        }
        core::timeSource().sleepFor(BUSY_STEP);
        return VoidResult::createOk();
    }
    // Any other code, and any error without device info, ends the transfer at once. The error
    // carries the caller's message and the original detail and info.
    return VoidResult::createError(message, failed.getDetail(), failed.getSpecificInfo());
}

void RudeDeviceInterfaceCommon::collectStatusWord(std::span<const std::uint8_t> chunk, std::uint32_t address)
{
    // The chunk is never empty here, so its last address is address + size - 1 without wrapping
    // below address.
    const AddressRange received{address, static_cast<std::uint32_t>(address + chunk.size() - 1)};
    if (!received.overlaps(statusRange_)) {
        return;
    }
    // Only the bytes of the word that this chunk carried; the others count as 0.
    std::array<std::uint8_t, 4> word{};
    for (std::uint32_t i = 0; i < word.size(); ++i) {
        // Byte i of the word is copied only when it lies both in the status range and in this
        // chunk. Example: status range 0x100..0x103 and chunk 0x0F0..0x101: bytes 0 and 1 come
        // from chunk indices 0x10 and 0x11, and bytes 2 and 3 stay 0.
        const std::uint64_t at = std::uint64_t{statusRange_.firstAddress} + i;
        if (at <= statusRange_.lastAddress && at >= received.firstAddress && at <= received.lastAddress) {
            word[i] = chunk[at - address];
        }
    }
    const std::uint32_t value = wordFromDeviceBytes(word, getByteOrder());
    std::scoped_lock lock(statusMutex_);
    // ORing keeps flags set by earlier reads since the last take, and the missing bytes of a
    // partial read add nothing.
    statusWord_ = statusWord_.value_or(0) | value;
}

VoidResult RudeDeviceInterfaceCommon::writePlain(std::span<const std::uint8_t> data, std::uint32_t address,
                                                 std::uint32_t chunkSize, const ProgressController& progress)
{
    // Fresh counters for each write. The shared lock lets reads and other plain writes run
    // alongside, but this write waits while a flash write holds the lock exclusively.
    DurationNs busyTotal = 0;
    unsigned errorHistory = 0;
    std::shared_lock lock(connectionMutex_);
    return writeChunked(data, address, REQUEST_TIMEOUT, chunkSize, busyTotal, errorHistory, progress);
}

VoidResult RudeDeviceInterfaceCommon::sendBurstRequest(const std::function<VoidResult()>& send,
                                                       unsigned& errorHistory, DurationNs& busyTotal,
                                                       const ProgressController& progress)
{
    // Repeats until the request succeeds, the controller cancels, or the retry policy gives up.
    for (;;) {
        if (progress.isCancelled()) {
            return cancelledError(WRITE_ERROR);
        }
        const VoidResult result = send();
        shiftHistory(errorHistory);
        if (result.isOk()) {
            return result;
        }
        const VoidResult retry = retryAfterDeviceError(result, errorHistory, busyTotal, WRITE_ERROR);
        if (!retry.isOk()) {
            return retry;
        }
    }
}

VoidResult RudeDeviceInterfaceCommon::writeFlash(std::span<const std::uint8_t> data, std::uint32_t address,
                                                 std::uint32_t alignment, std::uint32_t chunkSize,
                                                 const ProgressController& progress)
{
    // No read, register access or file operation may run between the requests of a burst.
    std::unique_lock lock(connectionMutex_);
    DurationNs busyTotal = 0;
    unsigned errorHistory = 0;
    std::size_t done = 0;
    while (done < data.size()) {
        if (progress.isCancelled()) {
            return cancelledError(WRITE_ERROR);
        }
        if (done > 0) {
            LOG_CONNECTION(DEBUG) << "burst next sector";
        }
        const auto sectorAddress = static_cast<std::uint32_t>(address + done);
        // Each piece ends at the next 64 KiB boundary. Example: address 0x1F000 with 0x3000 bytes
        // gives 0x1000 bytes up to 0x20000, then 0x2000 bytes; with alignment 4 the burst sizes
        // are 0x400 and 0x800.
        const std::span<const std::uint8_t> sector = data.subspan(
            done, std::min<std::size_t>(FLASH_SECTOR_SIZE - sectorAddress % FLASH_SECTOR_SIZE, data.size() - done));
        const auto burstSize = static_cast<std::uint32_t>(sector.size() / alignment);
        // Counted once per sector, not once per attempt.
        status_->incrementBurstCount();

        for (unsigned attempt = 1;; ++attempt) {
            if (attempt > 1) {
                LOG_CONNECTION(DEBUG) << core::format(
                    "burst write failed in sector with address - {}, trying failed sector again, retry number: {}",
                    sectorAddress, attempt - 1);
            }
            // Each attempt opens its own burst, so a repeated sector is sent again from its first
            // byte.
            const VoidResult started = sendBurstRequest(
                [&] { return protocol_->startFlashBurst(sectorAddress, burstSize, FLASH_TIMEOUT); }, errorHistory,
                busyTotal, progress);
            if (!started.isOk()) {
                return started;
            }
            // A failed data loop starts the sector again with a new burst start; the core drops the
            // unfinished burst. With the connection marked lost, or after the last attempt, the write
            // ends with the data loop's error.
            const VoidResult written =
                writeChunked(sector, sectorAddress, FLASH_TIMEOUT, chunkSize, busyTotal, errorHistory, progress);
            if (written.isOk()) {
                break;
            }
            // Other failures, such as a rejected address, start the sector again up to three
            // attempts. A cancellation during the data is caught by the next attempt's
            // sendBurstRequest, which returns the cancel error.
            if (gaveUpOnTransferErrors(written) || attempt == MAX_SECTOR_ATTEMPTS) {
                return written;
            }
        }

        // The burst is closed only after every chunk of the sector was acknowledged, and done
        // advances only once it is closed.
        const VoidResult ended = sendBurstRequest(
            [&] { return protocol_->endFlashBurst(sectorAddress, FLASH_TIMEOUT); }, errorHistory, busyTotal, progress);
        if (!ended.isOk()) {
            return ended;
        }
        done += sector.size();
    }
    return VoidResult::createOk();
}

} // namespace core::connection
