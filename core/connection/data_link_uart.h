#pragma once
// The data link over a serial port (a /dev/tty* device; pseudo-terminals serve in tests). Each read or
// write step moves bytes with non-blocking calls on the port's descriptor and waits for the port in
// poll, on the calling thread, until one deadline; no transfer outlasts it, so the port stays open.
// Small reads take what the port holds into a read-ahead buffer, handed out in order. Made only by
// create, owned through shared pointers by the protocol client, the device interface and the
// target; the same object is the stream source of the core's video.

#include <array>
#include <cstdint>
#include <memory>

#include <boost/asio/serial_port.hpp>

#include <sys/types.h>

#include "core/connection/asio_data_link.h"
#include "core/connection/serial_port_info.h"
#include "core/connection/uart_stream.h"
#include "core/types/image_data.h"

namespace core::connection {

class DataLinkUart : public AsioDataLinkWithBaudrateAndStreamSource {
public:
    using UartStream = connection::UartStream;

    // Opens the port at the system location of `portInfo` with the bit rate of `baudrate`, no flow
    // control, no parity, one stop bit and 8 data bits. The stream size and frame rate are handed to
    // the video stream.
    static ValueResult<std::shared_ptr<DataLinkUart>> create(const SerialPortInfo& portInfo, Baudrate::Item baudrate,
                                                             Size streamSize, std::uint32_t frameRate);

    ~DataLinkUart() override;
    DataLinkUart(const DataLinkUart&) = delete;
    DataLinkUart& operator=(const DataLinkUart&) = delete;

    bool isOpen() override;
    // No limit of its own: the protocol client's maximum applies.
    std::uint64_t maxPacketSize() override;
    ValueResult<Baudrate::Item> getBaudrate() override;
    VoidResult setBaudrate(Baudrate::Item baudrate) override;
    // Idempotent; the link is never reopened.
    void close() override;
    // What Linux reports once the adapter behind the port is gone: EIO, ENXIO, ENODEV, EBADF or end of
    // file.
    bool isFatalError(const boost::system::error_code& error) override;
    // The video stream of the capture device behind the port's USB adapter, of the link's stream size
    // and frame rate.
    ValueResult<std::shared_ptr<core::IStream>> createStream() override;

    const SerialPortInfo& getPortInfo() const { return portInfo_; }

protected:
    bool readSome(std::chrono::nanoseconds timeout, std::span<std::uint8_t> data, boost::system::error_code& error,
                  std::uint64_t& count) override;
    bool writeSome(std::chrono::nanoseconds timeout, std::span<const std::uint8_t> data,
                   boost::system::error_code& error, std::uint64_t& count) override;

private:
    DataLinkUart(const SerialPortInfo& portInfo, Size streamSize, std::uint32_t frameRate);

    // Sets the port's bit rate; a rate of 0 (an item outside the table) is refused.
    boost::system::error_code applyBitRate(Baudrate::Item baudrate);
    // Moves `size` bytes through `move` (a read or write of at most the given count at an offset),
    // waiting for `readyEvent` on the port between calls (and before the first when `waitFirst`),
    // until the time-out in whole milliseconds.
    template <typename Move>
    bool runTimed(std::chrono::nanoseconds timeout, boost::system::error_code& error, std::uint64_t& count,
                  std::size_t size, short readyEvent, bool waitFirst, Move move);
    // Reads into `into` from the bytes read ahead, or from the port, taking more than asked for into
    // the read-ahead buffer when `into` is smaller than it; the result is that of a read call.
    ssize_t readAhead(int fd, std::span<std::uint8_t> into);

    SerialPortInfo portInfo_;
    Size streamSize_;
    std::uint32_t frameRate_;
    std::unique_ptr<boost::asio::serial_port> serialPort_;
    // The last step wrote a whole request; the next read step waits for its answer before reading.
    bool answerAwaited_ = false;
    // Bytes taken from the port but not yet handed out, in arrival order: [begin, end) of the buffer.
    std::array<std::uint8_t, 1024> readAheadBuffer_{};
    std::size_t readAheadBegin_ = 0;
    std::size_t readAheadEnd_ = 0;
};

} // namespace core::connection
