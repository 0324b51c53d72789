#include "core/connection/data_link_uart.h"

#include <algorithm>
#include <functional>

#include <boost/asio/error.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "core/connection/connection_texts.h"
#include "core/base/format.h"
#include "logging/logging.h"

namespace core::connection {

namespace {

using boost::system::error_code;
using Port = boost::asio::serial_port;

constexpr std::uint32_t dropReadTimeoutMs = 1;
// The close deadline is twice the cancel deadline, at least this long.
constexpr std::int64_t minCloseDeadlineMs = 500;
// Deadlines are clamped here (about a year) so that doubling them and adding them to the clock
// cannot overflow.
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

template <typename Start>
bool DataLinkUart::runTimed(std::chrono::nanoseconds timeout, error_code& error, std::uint64_t& count, Start start)
{
    if (!serialPort_) {
        error = boost::asio::error::bad_descriptor;
        return false;
    }
    const std::int64_t ms = std::min<std::int64_t>(timeout.count() / 1'000'000, maxDeadlineMs);
    boost::asio::steady_timer cancelTimer(ioContext_);
    boost::asio::steady_timer closeTimer(ioContext_);
    bool timedOut = false;

    start([&](const error_code& result, std::size_t transferred) {
        LOG_CONNECTION(DEBUG) << "Call async handler";
        cancelTimer.cancel();
        closeTimer.cancel();
        // A transfer cancelled at its deadline reports nothing, although the bytes that did arrive are
        // already in the buffer: a core whose answers keep stopping short counts as not answering, so
        // three truncated answers in a row are seen as a lost connection like three silent ones.
        if (result == boost::asio::error::operation_aborted) {
            return;
        }
        error = result;
        count = transferred;
    });
    cancelTimer.expires_after(std::chrono::milliseconds(ms));
    cancelTimer.async_wait([&](const error_code& result) {
        error_code cancelError;
        serialPort_->cancel(cancelError);
        if (cancelError) {
            LOG_CONNECTION(WARNING) << "Error on sereal port cancellation: " << cancelError.message();
        }
        if (result != boost::asio::error::operation_aborted) {
            timedOut = true;
            LOG_CONNECTION(DEBUG) << "Operation was timeouted";
        }
    });
    closeTimer.expires_after(std::chrono::milliseconds(std::max(2 * ms, minCloseDeadlineMs)));
    closeTimer.async_wait([&](const error_code& result) {
        if (result == boost::asio::error::operation_aborted) {
            return;
        }
        // The cancellation did not end the transfer: the port is taken out of use.
        error_code closeError;
        serialPort_->close(closeError);
        if (closeError) {
            LOG_CONNECTION(WARNING) << "Error on sereal port closing: " << closeError.message();
        }
        LOG_CONNECTION(DEBUG) << "Close serial port";
    });

    ioContext_.restart();
    ioContext_.run();
    return timedOut;
}

bool DataLinkUart::readSome(std::chrono::nanoseconds timeout, std::span<std::uint8_t> data, error_code& error,
                            std::uint64_t& count)
{
    return runTimed(timeout, error, count, [&](auto handler) {
        boost::asio::async_read(*serialPort_, boost::asio::buffer(data.data(), data.size()), handler);
    });
}

bool DataLinkUart::writeSome(std::chrono::nanoseconds timeout, std::span<const std::uint8_t> data,
                             error_code& error, std::uint64_t& count)
{
    return runTimed(timeout, error, count, [&](auto handler) {
        boost::asio::async_write(*serialPort_, boost::asio::buffer(data.data(), data.size()), handler);
    });
}

} // namespace core::connection
