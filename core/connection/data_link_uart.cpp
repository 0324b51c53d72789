#include "core/connection/data_link_uart.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <utility>

#include <boost/asio/error.hpp>

#include <poll.h>
#include <unistd.h>

#include "core/connection/connection_texts.h"
#include "core/base/format.h"
#include "logging/logging.h"

namespace core::connection {

namespace {

using boost::system::error_code;
using Port = boost::asio::serial_port;

constexpr std::uint32_t dropReadTimeoutMs = 1;
// The most one port call is asked to move.
constexpr std::size_t maxPortTransfer = 65536;
// Deadlines are clamped here (about a year) so that adding them to the clock cannot overflow.
constexpr std::int64_t maxDeadlineMs = 365LL * 24 * 3600 * 1000;

template <typename Option>
error_code setOption(Port& port, const Option& option)
{
    error_code error;
    port.set_option(option, error);
    return error;
}

} // namespace

DataLinkUart::DataLinkUart(const SerialPortInfo& portInfo, Size streamSize, std::uint32_t frameRate)
    : AsioDataLinkWithBaudrateAndStreamSource(dropReadTimeoutMs), portInfo_(portInfo), streamSize_(streamSize),
      frameRate_(frameRate)
{
}

DataLinkUart::~DataLinkUart()
{
    close();
}

ValueResult<std::shared_ptr<DataLinkUart>> DataLinkUart::create(const SerialPortInfo& portInfo,
                                                                Baudrate::Item baudrate, Size streamSize,
                                                                std::uint32_t frameRate)
{
    using Result = ValueResult<std::shared_ptr<DataLinkUart>>;
    const auto width = static_cast<std::int32_t>(streamSize.width);
    const auto height = static_cast<std::int32_t>(streamSize.height);
    if (width <= 0 || height <= 0) {
        return Result::createError("Invalid stream size!", core::format("{}x{}", width, height));
    }

    // Made here so that a failure below releases the link, whose destructor closes what was opened.
    std::shared_ptr<DataLinkUart> link(new DataLinkUart(portInfo, streamSize, frameRate));
    link->serialPort_ = std::make_unique<Port>(link->ioContext_);
    error_code error;
    link->serialPort_->open(portInfo.systemLocation, error);
    if (error) {
        link->serialPort_.reset();
        return errorAs<std::shared_ptr<DataLinkUart>>(makeConnectionError(error));
    }

    Port& port = *link->serialPort_;
    // Applied in this order; the first that fails ends the attempt.
    const std::function<error_code()> settings[] = {
        [&] { return link->applyBitRate(baudrate); },
        [&] { return setOption(port, Port::flow_control(Port::flow_control::none)); },
        [&] { return setOption(port, Port::parity(Port::parity::none)); },
        [&] { return setOption(port, Port::stop_bits(Port::stop_bits::one)); },
        [&] { return setOption(port, Port::character_size(8)); },
    };
    for (const auto& apply : settings) {
        if (const error_code failed = apply()) {
            return errorAs<std::shared_ptr<DataLinkUart>>(link->makeAsioError(connectionSettingsText, failed));
        }
    }
    return link;
}

error_code DataLinkUart::applyBitRate(Baudrate::Item baudrate)
{
    const std::int32_t bitRate = baudrateToBitRate(baudrate);
    // A bit rate of 0 would hang the line up instead of setting a speed.
    if (bitRate <= 0) {
        return boost::asio::error::invalid_argument;
    }
    return setOption(*serialPort_, Port::baud_rate(static_cast<unsigned>(bitRate)));
}

bool DataLinkUart::isOpen()
{
    return serialPort_ && serialPort_->is_open();
}

std::uint64_t DataLinkUart::maxPacketSize()
{
    return UINT64_MAX;
}

ValueResult<Baudrate::Item> DataLinkUart::getBaudrate()
{
    if (!isOpen()) {
        return errorAs<Baudrate::Item>(makeNotOpenError(connectionSettingsText));
    }
    Port::baud_rate option;
    error_code error;
    serialPort_->get_option(option, error);
    if (error) {
        return errorAs<Baudrate::Item>(makeAsioError(connectionSettingsText, error));
    }
    const auto item = std::find_if(allBaudrateItems.begin(), allBaudrateItems.end(), [&](Baudrate::Item candidate) {
        return baudrateToBitRate(candidate) == static_cast<std::int64_t>(option.value());
    });
    if (item == allBaudrateItems.end()) {
        return ValueResult<Baudrate::Item>::createError("Invalid connection baudrate",
                                                        core::format("baudrate value: {}", option.value()));
    }
    return *item;
}

VoidResult DataLinkUart::setBaudrate(Baudrate::Item baudrate)
{
    if (!isOpen()) {
        return makeNotOpenError(connectionSettingsText);
    }
    if (const error_code error = applyBitRate(baudrate)) {
        return makeAsioError(connectionSettingsText, error);
    }
    return VoidResult::createOk();
}

void DataLinkUart::close()
{
    if (!serialPort_) {
        return;
    }
    if (const std::shared_ptr<core::IStream> stream = liveStream()) {
        if (const VoidResult stopped = stream->close(); !stopped.isOk()) {
            LOG_CONNECTION(WARNING) << "Error on stream stopping: " << stopped.getMessage();
        }
    }
    error_code error;
    serialPort_->close(error);
    if (error) {
        LOG_CONNECTION(WARNING) << "Error on sereal port closing: " << error.message();
    }
    ioContext_.stop();
    serialPort_.reset();
}

bool DataLinkUart::isFatalError(const error_code& error)
{
    using boost::system::errc::errc_t;
    return error == errc_t::io_error || error == errc_t::no_such_device_or_address ||
           error == errc_t::no_such_device || error == errc_t::bad_file_descriptor ||
           error == boost::asio::error::eof;
}

ValueResult<std::shared_ptr<core::IStream>> DataLinkUart::createStream()
{
    auto [deviceName, inputFormat] = makeVideoDeviceName(portInfo_.serialNumber);
    const ValueResult<std::shared_ptr<UartStream>> made =
        UartStream::create(std::move(deviceName), std::move(inputFormat), streamSize_, frameRate_);
    if (!made.isOk()) {
        return ValueResult<std::shared_ptr<core::IStream>>::createError(made.getMessage(), made.getDetail(),
                                                                       made.getSpecificInfo());
    }
    return std::shared_ptr<core::IStream>(made.value());
}

template <typename Move>
bool DataLinkUart::runTimed(std::chrono::nanoseconds timeout, error_code& error, std::uint64_t& count,
                            std::size_t size, short readyEvent, bool waitFirst, Move move)
{
    if (!serialPort_) {
        error = boost::asio::error::bad_descriptor;
        return false;
    }
    const int fd = serialPort_->native_handle();
    const std::int64_t ms = std::min<std::int64_t>(timeout.count() / 1'000'000, maxDeadlineMs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const auto finish = [&](const error_code& result, std::size_t transferred) {
        LOG_CONNECTION(DEBUG) << "Call async handler";
        error = result;
        count = transferred;
        return false;
    };

    // The port's descriptor is non-blocking: each pass moves what the port takes at once, and only
    // when it takes nothing more is the port waited for, until the one deadline of the step. A step
    // told to wait first goes to the wait at once while it has time; without time it still takes what
    // is there.
    std::size_t done = 0;
    bool waitBeforeMoving = waitFirst && size > 0 && ms > 0;
    for (;;) {
        if (!waitBeforeMoving) {
            while (done < size) {
                const ssize_t moved = move(fd, done, std::min(size - done, maxPortTransfer));
                if (moved > 0) {
                    done += static_cast<std::size_t>(moved);
                } else if (moved == 0) {
                    // Only a read moves nothing without an error: the port has hung up.
                    return finish(boost::asio::error::eof, done);
                } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    break;
                } else if (errno != EINTR) {
                    return finish(error_code(errno, boost::asio::error::get_system_category()), done);
                }
            }
            if (done == size) {
                return finish({}, done);
            }
        }
        waitBeforeMoving = false;
        const auto left = deadline - std::chrono::steady_clock::now();
        int ready = 0;
        pollfd entry{fd, readyEvent, 0};
        if (left > std::chrono::nanoseconds::zero()) {
            const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            const timespec wait{static_cast<time_t>(nanoseconds / 1'000'000'000),
                                static_cast<long>(nanoseconds % 1'000'000'000)};
            ready = ::ppoll(&entry, 1, &wait, nullptr);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                return finish(error_code(errno, boost::asio::error::get_system_category()), done);
            }
            if ((entry.revents & POLLNVAL) != 0) {
                return finish(boost::asio::error::bad_descriptor, done);
            }
        }
        if (ready == 0) {
            // A step cut by its deadline reports nothing, although the bytes that did arrive are
            // already in the buffer: a core whose answers keep stopping short counts as not
            // answering, so three truncated answers in a row are seen as a lost connection like three
            // silent ones.
            LOG_CONNECTION(DEBUG) << "Operation was timeouted";
            LOG_CONNECTION(DEBUG) << "Call async handler";
            return true;
        }
    }
}

bool DataLinkUart::readSome(std::chrono::nanoseconds timeout, std::span<std::uint8_t> data, error_code& error,
                            std::uint64_t& count)
{
    // Right after a request went out its answer cannot be there yet: the step waits before it reads,
    // unless bytes read ahead are there already.
    const bool answerAwaited = std::exchange(answerAwaited_, false) && readAheadBegin_ == readAheadEnd_;
    return runTimed(timeout, error, count, data.size(), POLLIN, answerAwaited,
                    [&](int fd, std::size_t offset, std::size_t most) {
                        return readAhead(fd, data.subspan(offset, most));
                    });
}

ssize_t DataLinkUart::readAhead(int fd, std::span<std::uint8_t> into)
{
    if (readAheadBegin_ == readAheadEnd_) {
        // A frame's header and the rest of it are asked for one after the other: a small read takes
        // whatever the port holds, so the rest of the frame is usually there without another call.
        if (into.size() >= readAheadBuffer_.size()) {
            return ::read(fd, into.data(), into.size());
        }
        const ssize_t got = ::read(fd, readAheadBuffer_.data(), readAheadBuffer_.size());
        if (got <= 0) {
            return got;
        }
        readAheadBegin_ = 0;
        readAheadEnd_ = static_cast<std::size_t>(got);
    }
    const std::size_t taken = std::min(into.size(), readAheadEnd_ - readAheadBegin_);
    std::memcpy(into.data(), readAheadBuffer_.data() + readAheadBegin_, taken);
    readAheadBegin_ += taken;
    return static_cast<ssize_t>(taken);
}

bool DataLinkUart::writeSome(std::chrono::nanoseconds timeout, std::span<const std::uint8_t> data,
                             error_code& error, std::uint64_t& count)
{
    const bool timedOut =
        runTimed(timeout, error, count, data.size(), POLLOUT, false,
                 [&](int fd, std::size_t offset, std::size_t most) { return ::write(fd, data.data() + offset, most); });
    answerAwaited_ = !timedOut && !error && count == data.size();
    return timedOut;
}

} // namespace core::connection
