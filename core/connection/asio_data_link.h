#pragma once
// A data link driven by Boost.Asio: whole-span reads and writes within a time-out, draining of waiting
// input, the sticky connection-error flag and the link's one video stream. The concrete port (the
// serial link) supplies the single timed transfer steps, the error classification and the stream.
// Links are owned through shared pointers by the protocol client, the device interface and the
// target; the link has no lock, and its callers never use one link from two threads at once.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/system/error_code.hpp>

#include "core/connection/data_link_interface.h"

namespace core::connection {

class AsioDataLinkWithBaudrateAndStreamSource : public core::IDataLinkWithBaudrateAndStreamSource {
public:
    // `dropReadTimeoutMs` bounds each read step of dropPendingData.
    explicit AsioDataLinkWithBaudrateAndStreamSource(std::uint32_t dropReadTimeoutMs);
    ~AsioDataLinkWithBaudrateAndStreamSource() override;

    void disconnect() override;
    VoidResult read(std::span<std::uint8_t> data, const std::chrono::nanoseconds& timeout) override;
    VoidResult write(std::span<const std::uint8_t> data, const std::chrono::nanoseconds& timeout) override;
    // Reads and discards input for at most 100 ms, until a step of the drop-read time-out brings
    // nothing.
    void dropPendingData() override;
    bool hasConnectionError() override;

    // The live stream, else a new one from createStream; a link has at most one live stream.
    ValueResult<std::shared_ptr<core::IStream>> getStream() override;
    ValueResult<std::shared_ptr<core::IStream>> getCurrentStream() override;

    // Stops the live stream and closes the port.
    virtual void close() = 0;
    // The error means the port is gone (the adapter was removed); the link then stays failed.
    virtual bool isFatalError(const boost::system::error_code& error) = 0;
    virtual ValueResult<std::shared_ptr<core::IStream>> createStream() = 0;

protected:
    // One timed step over the whole span; writes the error and the count of bytes moved, returns
    // true when the step's time-out ended it. A step cancelled at its time-out writes neither, even
    // when some bytes already moved: a transfer counts whole or not at all.
    virtual bool readSome(std::chrono::nanoseconds timeout, std::span<std::uint8_t> data,
                          boost::system::error_code& error, std::uint64_t& count) = 0;
    virtual bool writeSome(std::chrono::nanoseconds timeout, std::span<const std::uint8_t> data,
                           boost::system::error_code& error, std::uint64_t& count) = 0;

    // "{name} error" with the Asio error; device code 0 once the connection-error flag is set, else 2.
    VoidResult makeAsioError(std::string_view name, const boost::system::error_code& error) const;

    // The stream last handed out by getStream, while someone still owns it.
    std::shared_ptr<core::IStream> liveStream() const { return currentStream_.lock(); }

    // The port is bound to it; a concrete link that runs it does so on the calling thread only.
    boost::asio::io_context ioContext_;

private:
    struct TransferTexts;

    template <typename Byte, typename Step>
    VoidResult transfer(std::span<Byte> data, const std::chrono::nanoseconds& timeout, const TransferTexts& texts,
                        Step step);

    const std::uint32_t dropReadTimeoutMs_;
    std::atomic<bool> connectionError_{false};
    std::weak_ptr<core::IStream> currentStream_;
};

// "Unable to {name} - no connection", detail "uart !opened", device code 0.
VoidResult makeNotOpenError(std::string_view name);
// "{name} error", detail "uart timed out: {} ms"; device code 1 when nothing was moved, else 2.
VoidResult makeTimeoutError(std::string_view name, bool nothingCounted, const std::chrono::nanoseconds& timeout);
// "Connection error", detail "uart Asio({message}): {value}", device code 0.
VoidResult makeConnectionError(const boost::system::error_code& error);

} // namespace core::connection
