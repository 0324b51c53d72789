/*
 * Implements the shared half of the Asio link. Read and write both run through one template,
 * transfer, which keeps calling the concrete link's timed step on the still-unfilled tail of the
 * span. It stops when the span is full, the deadline passes or a step fails. A step error that the
 * concrete link classes as fatal sets the sticky connection-error flag, and from then on Asio
 * errors are reported as no connection. dropPendingData reads into a scratch buffer until a step
 * brings nothing, and getStream reuses the stream the weak pointer still holds or stores a new
 * one.
 */
#include "core/connection/asio_data_link.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/connection/result_device_info.h"
#include "core/base/format.h"
#include "core/base/timeout.h"
#include "logging/logging.h"

namespace core::connection {

namespace {

// Caps the whole of dropPendingData, however many small reads it takes.
constexpr core::DurationNs dropBudget = core::milliseconds(100);
// Bytes taken per drop step; more waiting input only means more steps within the budget.
constexpr std::size_t dropScratchSize = 256;

// Detail text shared by all Asio errors, e.g. an error of value 5 gives "uart Asio(<message>): 5".
std::string asioDetail(const boost::system::error_code& error)
{
    return core::format("uart Asio({}): {}", error.message(), error.value());
}

// "[0x1, 0xab]": each byte in lower-case hexadecimal without leading zeros.
std::string byteList(std::span<const std::uint8_t> bytes)
{
    // An empty span gives an empty string, not "[]".
    if (bytes.empty()) {
        return {};
    }
    std::string text = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        static constexpr char digits[] = "0123456789abcdef";
        text += i == 0 ? "0x" : ", 0x";
        // Only bytes of 16 and up get a high digit: 0x0a prints as "0xa", 0xab as "0xab".
        if (bytes[i] >= 0x10) {
            text += digits[bytes[i] >> 4];
        }
        text += digits[bytes[i] & 0x0F];
    }
    return text + "]";
}

} // namespace

// The log and error wording that read and write pass to transfer, so both share one loop.
struct AsioDataLinkWithBaudrateAndStreamSource::TransferTexts {
    std::string_view name;
    const char* stepDone;    // "{}B {}ms" after each step
    const char* stepTimedOut;
    const char* endTimedOut; // "{}B {}ms" with the bytes still missing
};

VoidResult makeNotOpenError(std::string_view name)
{
    return VoidResult::createError(core::format("Unable to {} - no connection", name), "uart !opened",
                                   ResultDeviceInfo::get(ResultDeviceInfo::NO_CONNECTION));
}

VoidResult makeTimeoutError(std::string_view name, bool nothingCounted, const std::chrono::nanoseconds& timeout)
{
    // The cast truncates, so a time-out of 1500 microseconds is reported as "1 ms".
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    return VoidResult::createError(
        core::format("{} error", name), core::format("uart timed out: {} ms", ms),
        ResultDeviceInfo::get(nothingCounted ? ResultDeviceInfo::NO_RESPONSE : ResultDeviceInfo::TRANSFER_ERROR));
}

VoidResult makeConnectionError(const boost::system::error_code& error)
{
    return VoidResult::createError("Connection error", asioDetail(error),
                                   ResultDeviceInfo::get(ResultDeviceInfo::NO_CONNECTION));
}

AsioDataLinkWithBaudrateAndStreamSource::AsioDataLinkWithBaudrateAndStreamSource(std::uint32_t dropReadTimeoutMs)
    : dropReadTimeoutMs_(dropReadTimeoutMs)
{
}

AsioDataLinkWithBaudrateAndStreamSource::~AsioDataLinkWithBaudrateAndStreamSource() = default;

VoidResult AsioDataLinkWithBaudrateAndStreamSource::makeAsioError(std::string_view name,
                                                                  const boost::system::error_code& error) const
{
    return VoidResult::createError(core::format("{} error", name), asioDetail(error),
                                   ResultDeviceInfo::get(connectionError_.load() ? ResultDeviceInfo::NO_CONNECTION
                                                                                 : ResultDeviceInfo::TRANSFER_ERROR));
}

void AsioDataLinkWithBaudrateAndStreamSource::disconnect()
{
    close();
}

bool AsioDataLinkWithBaudrateAndStreamSource::hasConnectionError()
{
    return connectionError_.load();
}

template <typename Byte, typename Step>
VoidResult AsioDataLinkWithBaudrateAndStreamSource::transfer(std::span<Byte> data,
                                                            const std::chrono::nanoseconds& timeout,
                                                            const TransferTexts& texts, Step step)
{
    if (!isOpen()) {
        return makeNotOpenError(texts.name);
    }
    const core::Timeout deadline(timeout.count());
    std::size_t done = 0;
    // When the deadline has already expired no step runs: an empty span still succeeds, any other
    // gives a time-out error with nothing counted.
    if (!deadline.isExpired()) {
        while (done < data.size()) {
            boost::system::error_code error;
            std::uint64_t count = 0;
            // Each step gets only the time left and only the part not yet filled, so the one
            // deadline covers the whole transfer, not each step.
            const bool timedOut =
                (this->*step)(std::chrono::nanoseconds(deadline.remaining()), data.subspan(done), error, count);
            LOG_CONNECTION(DEBUG) << core::format(texts.stepDone, count, deadline.elapsedMilliseconds());
            if (timedOut) {
                LOG_CONNECTION(WARNING) << texts.stepTimedOut;
            }
            // The error is checked before the count is added, so bytes moved by a failing step are
            // never counted and the transfer ends at once.
            if (error) {
                if (isFatalError(error)) {
                    // Set before the result is built, so makeAsioError already reports no
                    // connection for this very error.
                    connectionError_.exchange(true);
                }
                return makeAsioError(texts.name, error);
            }
            // A step never reports more than it was given; the guard keeps a faulty one from
            // moving the span past its end.
            done += static_cast<std::size_t>(std::min<std::uint64_t>(count, data.size() - done));
            // A step that returns with the span still short after the deadline ends the loop; one
            // that filled it succeeds below even if the deadline has passed.
            if (deadline.isExpired()) {
                break;
            }
        }
    }
    if (done == data.size()) {
        return VoidResult::createOk();
    }
    const std::size_t missing = data.size() - done;
    LOG_CONNECTION(WARNING) << core::format(texts.endTimedOut, missing, deadline.elapsedMilliseconds());
    // Nothing counted means no byte moved at all: reading 10 bytes and getting none gives the
    // no-response code, getting 4 of them gives the transfer-error code.
    return makeTimeoutError(texts.name, missing == data.size(), timeout);
}

VoidResult AsioDataLinkWithBaudrateAndStreamSource::read(std::span<std::uint8_t> data,
                                                         const std::chrono::nanoseconds& timeout)
{
    // Each format string takes the byte count first and the elapsed milliseconds second, matching
    // the calls in transfer.
    static const TransferTexts texts{"Read", "read: {}B {}ms", "read timed out", "timed out read: {}B {}ms"};
    return transfer(data, timeout, texts, &AsioDataLinkWithBaudrateAndStreamSource::readSome);
}

VoidResult AsioDataLinkWithBaudrateAndStreamSource::write(std::span<const std::uint8_t> data,
                                                          const std::chrono::nanoseconds& timeout)
{
    static const TransferTexts texts{"Write", "written: {}B {}ms", "write timed out", "timed out written: {}B {}ms"};
    return transfer(data, timeout, texts, &AsioDataLinkWithBaudrateAndStreamSource::writeSome);
}

void AsioDataLinkWithBaudrateAndStreamSource::dropPendingData()
{
    // A closed link has nothing to drop, and no error is reported.
    if (!isOpen()) {
        return;
    }
    const core::Timeout budget(dropBudget);
    std::vector<std::uint8_t> scratch(dropScratchSize);
    while (!budget.isExpired()) {
        boost::system::error_code error;
        std::uint64_t count = 0;
        // Errors are not checked; a step that times out leaves count at its initial 0, which ends
        // the drop.
        readSome(std::chrono::milliseconds(dropReadTimeoutMs_), scratch, error, count);
        // Clamped to the scratch size so the log cannot read past the buffer even if a step
        // reports more.
        const std::span<const std::uint8_t> dropped(scratch.data(), std::min<std::uint64_t>(count, scratch.size()));
        LOG_CONNECTION(DEBUG) << core::format("dropped: {}B {}", count, byteList(dropped));
        // An empty step means the input is drained; only running out of the budget reaches the
        // warning below.
        if (count == 0) {
            return;
        }
    }
    LOG_CONNECTION(WARNING) << core::format("drop pending data timed out: {}ms", budget.elapsedMilliseconds());
}

ValueResult<std::shared_ptr<core::IStream>> AsioDataLinkWithBaudrateAndStreamSource::getCurrentStream()
{
    // liveStream locks the weak pointer, so a stream that every owner has released counts as
    // absent.
    if (std::shared_ptr<core::IStream> stream = liveStream()) {
        return stream;
    }
    return ValueResult<std::shared_ptr<core::IStream>>::createError("No stream is present!", "");
}

ValueResult<std::shared_ptr<core::IStream>> AsioDataLinkWithBaudrateAndStreamSource::getStream()
{
    ValueResult<std::shared_ptr<core::IStream>> current = getCurrentStream();
    if (current.isOk()) {
        return current;
    }
    // The new stream is kept only as a weak pointer, so the link does not keep it alive; once
    // callers drop it, the next getStream creates another.
    ValueResult<std::shared_ptr<core::IStream>> created = createStream();
    if (created.isOk()) {
        currentStream_ = created.value();
    }
    return created;
}

} // namespace core::connection
