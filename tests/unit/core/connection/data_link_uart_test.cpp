// The serial link on real pseudo-terminals: the test holds the master side and plays the device.

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/error.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "core/connection/data_link_uart.h"
#include "core/connection/protocol_interface_rude.h"
#include "core/connection/result_device_info.h"
#include "sim/pseudo_terminal.h"
#include "support/captured_log.h"
#include "support/log_capture.h"

namespace {

using core::Baudrate;
using core::VoidResult;
using core::connection::DataLinkUart;
using core::connection::deviceCodeOf;
using core::connection::SerialPortInfo;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// This is the deadline of the cases that must time out; it appears as 30 ms in the result details.
constexpr std::chrono::nanoseconds shortDeadline = 30ms;

// Each byte is i*7 + i/251 truncated to 8 bits; for example, index 37 gives 259, which becomes 3.
// Since 256 > 251, the added term differs between i and i + 256, so the pattern never repeats
// every 256 bytes and any shift or lost block shows as a mismatch.
Bytes bytePattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    return bytes;
}

// Puts the message, the detail and the device code that deviceCodeOf extracts on one line for
// failure output.
std::string describe(const VoidResult& result)
{
    return result.getMessage() + " / " + result.getDetail() + " / code " + std::to_string(deviceCodeOf(result));
}

class DataLinkUartTest : public ::testing::Test {
protected:
    // The pseudo-terminal's slave path fills both of the first two fields, so getPortInfo can be
    // compared with this value.
    SerialPortInfo port() const { return SerialPortInfo(pty.slavePath(), pty.slavePath(), "", 0, 0); }

    // Creates the link with a 640x480 stream size; on failure the test is marked failed and
    // nullptr is returned.
    std::shared_ptr<DataLinkUart> open(Baudrate::Item rate = Baudrate::B_115200)
    {
        auto made = DataLinkUart::create(port(), rate, {640, 480}, 60);
        EXPECT_TRUE(made.isOk()) << made.getMessage() << " " << made.getDetail();
        return made.isOk() ? made.value() : nullptr;
    }

    testing_support::CapturedLog log;
    sim::PseudoTerminal pty;
    // Members are built in order, so the pseudo-terminal exists before the link opens its slave
    // side, and the link is destroyed before the pseudo-terminal.
    std::shared_ptr<DataLinkUart> link = open();
};

TEST_F(DataLinkUartTest, ReadsAndWritesExactlyTheRequestedBytes)
{
    ASSERT_TRUE(link->isOpen());
    EXPECT_EQ(link->maxPacketSize(), UINT64_MAX);
    EXPECT_EQ(link->getPortInfo(), port());

    const Bytes sent = bytePattern(10);
    ASSERT_EQ(pty.writeAll(sent), sent.size());
    Bytes first(4);
    Bytes second(6);
    // A read returns exactly the requested count: the first takes 4 of the 10 bytes, and the other
    // 6 stay for the second.
    ASSERT_TRUE(link->read(first, 1s).isOk());
    ASSERT_TRUE(link->read(second, 1s).isOk());
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 4), first);
    EXPECT_EQ(Bytes(sent.begin() + 4, sent.end()), second);

    const Bytes answer = bytePattern(7);
    ASSERT_TRUE(link->write(answer, 1s).isOk());
    EXPECT_EQ(pty.readUpTo(answer.size()), answer);
    // Nothing beyond the 7 bytes reached the line within 20 ms.
    EXPECT_TRUE(pty.readUpTo(1, 20ms).empty());

    // Empty spans need nothing from the line.
    EXPECT_TRUE(link->read({}, 0ns).isOk());
    EXPECT_TRUE(link->write({}, 0ns).isOk());
    const std::string text = log.text();
    // Both transfers are logged at debug level with their sizes.
    EXPECT_NE(text.find("[DEBUG] read: 4B "), std::string::npos) << text;
    EXPECT_NE(text.find("[DEBUG] written: 7B "), std::string::npos) << text;
}

TEST_F(DataLinkUartTest, AnswerToARequestIsTakenWhetherItIsLateOrAlreadyWaiting)
{
    // The read after a request waits for the answer before it reads; an answer that is there already
    // is taken at once.
    const Bytes request = bytePattern(9);
    // The answer has 263 bytes and is read as an 8-byte header plus the remaining 255.
    const Bytes answer = bytePattern(263);
    const struct {
        const char* name;
        bool answerFirst;
        std::chrono::nanoseconds timeout;
    } cases[] = {
        {"answer comes later", false, 1s},
        {"answer is waiting", true, 1s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(link->write(request, 1s).isOk());
        ASSERT_EQ(pty.readUpTo(request.size()), request);
        std::thread device;
        if (c.answerFirst) {
            ASSERT_EQ(pty.writeAll(answer), answer.size());
            std::this_thread::sleep_for(20ms); // the line hands the bytes on through a kernel worker
        } else {
            // The device answers 20 ms after the request, so the first read must wait for it.
            device = std::thread([&] {
                std::this_thread::sleep_for(20ms);
                pty.writeAll(answer);
            });
        }
        Bytes header(8);
        Bytes rest(answer.size() - header.size());
        const VoidResult first = link->read(header, c.timeout);
        const VoidResult second = link->read(rest, 1s);
        // The thread is joined before the checks, so a failing ASSERT never destroys a joinable
        // std::thread, which would terminate the process.
        if (device.joinable()) {
            device.join();
        }
        ASSERT_TRUE(first.isOk()) << describe(first);
        ASSERT_TRUE(second.isOk()) << describe(second);
        header.insert(header.end(), rest.begin(), rest.end());
        EXPECT_EQ(header, answer);
    }

    // Bytes that came with an earlier read are still handed out first, at once, after a request.
    ASSERT_EQ(pty.writeAll(answer), answer.size());
    std::this_thread::sleep_for(20ms);
    Bytes start(3);
    // Takes 3 of the 263 bytes, leaving 260 to be read.
    ASSERT_TRUE(link->read(start, 1s).isOk());
    ASSERT_TRUE(link->write(request, 1s).isOk());
    Bytes rest(answer.size() - start.size());
    const auto before = Clock::now();
    // The bytes received before the request must be handed out without waiting on the port; 500 ms
    // is well below the 1 s deadline, so such a wait would show.
    const VoidResult late = link->read(rest, 1s);
    ASSERT_TRUE(late.isOk()) << describe(late);
    EXPECT_LT(Clock::now() - before, 500ms) << "the read waited for the port although it had the bytes";
    start.insert(start.end(), rest.begin(), rest.end());
    EXPECT_EQ(start, answer);
}

TEST_F(DataLinkUartTest, TransfersLargerThanOnePortOperationArriveWhole)
{
    // Far more than the line buffers and the 64 KiB the port is driven with at once.
    const Bytes payload = bytePattern(300 * 1024);

    // The writer runs in its own thread because the line's buffers hold far less than 300 KiB, so
    // writeAll only finishes while the link reads.
    std::thread device([&] { pty.writeAll(payload, 5000ms); });
    Bytes received(payload.size());
    const VoidResult read = link->read(received, 5s);
    device.join();
    ASSERT_TRUE(read.isOk()) << describe(read);
    EXPECT_EQ(received, payload);

    Bytes echoed;
    // Likewise in the other direction: the reader thread drains the line while the link writes.
    std::thread reader([&] { echoed = pty.readUpTo(payload.size(), 5000ms); });
    const VoidResult written = link->write(payload, 5s);
    reader.join();
    ASSERT_TRUE(written.isOk()) << describe(written);
    EXPECT_EQ(echoed, payload);
}

TEST_F(DataLinkUartTest, ReadTimeOutTellsSilenceFromAPartialAnswer)
{
    const struct {
        const char* name;
        Bytes arriving;
        std::chrono::nanoseconds timeout;
        std::int32_t code;
        const char* detail;
        const char* missing;
    } cases[] = {
        {"nothing arrives", {}, shortDeadline, 1, "uart timed out: 30 ms", "timed out read: 8B "},
        // The cancelled step counts nothing, so a truncated answer is no answer: it counts towards
        // a lost connection like silence does.
        {"three of eight bytes arrive", {1, 2, 3}, shortDeadline, 1, "uart timed out: 30 ms", "timed out read: 8B "},
        {"the deadline has passed already", {1, 2, 3}, -1ms, 1, "uart timed out: -1 ms", "timed out read: 8B "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pseudo-terminal and link for each case keep bytes left over by one case out of
        // the next.
        auto fresh = std::make_unique<sim::PseudoTerminal>();
        auto made = DataLinkUart::create(SerialPortInfo(fresh->slavePath(), "", "", 0, 0), Baudrate::B_115200,
                                         {640, 480}, 60);
        ASSERT_TRUE(made.isOk());
        const auto& line = made.value();
        fresh->writeAll(c.arriving);
        // Only log lines written after this point belong to this case.
        const std::size_t logStart = log.text().size();

        Bytes buffer(8);
        const VoidResult result = line->read(buffer, c.timeout);

        EXPECT_EQ(result.getMessage(), "Read error");
        EXPECT_EQ(result.getDetail(), c.detail);
        EXPECT_EQ(deviceCodeOf(result), c.code);
        EXPECT_TRUE(line->isOpen()) << "the read was cancelled, not ended by closing the port";
        // A time-out alone does not set the connection error.
        EXPECT_FALSE(line->hasConnectionError());
        // The span and the read-timed-out warning are checked only when the deadline is still
        // ahead; with -1 ms the test expects only the result and the timed-out read entry.
        if (c.timeout > 0ns) {
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.arriving.size())),
                      c.arriving)
                << "what did arrive stays in the span";
        }
        const std::string text = log.text().substr(logStart);
        EXPECT_NE(text.find(std::string("[WARNING] ") + c.missing), std::string::npos) << text;
        if (c.timeout > 0ns) {
            EXPECT_NE(text.find("[WARNING] read timed out"), std::string::npos) << text;
        }
    }
}

TEST_F(DataLinkUartTest, ThreeTruncatedAnswersInARowAreALostConnection)
{
    // A core that starts every answer but never finishes one is as gone as a silent one.
    core::connection::ProtocolInterfaceRUDE client(std::make_shared<core::connection::Status>());
    client.setDataLink(link);
    Bytes out(4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(client.isConnectionLost()) << i;
        // Three bytes, the start of an answer that never completes, arrive before each read.
        ASSERT_EQ(pty.writeAll(Bytes{0xAA, 0x01, 0x02}), 3u);
        const VoidResult read = client.read(out, 0x0C, shortDeadline);
        EXPECT_EQ(read.getMessage(), "Read error!") << i;
        // A truncated answer gives code 1 like silence does, which is what lets three of them in a
        // row count as a lost connection.
        EXPECT_EQ(deviceCodeOf(read), 1) << describe(read);
    }
    EXPECT_TRUE(client.isConnectionLost());
    EXPECT_NE(log.text().find("Straight no responses: 3x - connection lost"), std::string::npos) << log.text();
}

TEST_F(DataLinkUartTest, WriteTimesOutWhenTheLineIsNotDrained)
{
    // The device never reads: the line takes what its buffers hold and no more.
    const Bytes lots(1024 * 1024, 0x55);
    const VoidResult result = link->write(lots, shortDeadline);
    EXPECT_EQ(result.getMessage(), "Write error");
    EXPECT_EQ(result.getDetail(), "uart timed out: 30 ms");
    EXPECT_EQ(deviceCodeOf(result), 1) << "a cancelled step counts nothing, as for reads";
    // The timed-out write leaves the port open.
    EXPECT_TRUE(link->isOpen());
    const std::string text = log.text();
    EXPECT_NE(text.find("[WARNING] write timed out"), std::string::npos) << text;
    EXPECT_NE(text.find("[WARNING] timed out written: "), std::string::npos) << text;
}

TEST_F(DataLinkUartTest, VanishedPortIsAFatalErrorForTheRestOfTheLink)
{
    EXPECT_FALSE(link->hasConnectionError());
    // Closing the master side makes the slave end report end of file to the link's next read.
    pty.closeMaster();

    Bytes buffer(4);
    const VoidResult read = link->read(buffer, 1s);
    EXPECT_EQ(read.getMessage(), "Read error");
    EXPECT_EQ(read.getDetail(), "uart Asio(End of file): 2");
    EXPECT_EQ(deviceCodeOf(read), 0) << "the error that sets the flag already carries code 0";
    EXPECT_TRUE(link->hasConnectionError());

    // Later operations fail with other errors, here an I/O error, and still carry code 0 because
    // the flag is already set.
    const VoidResult write = link->write(Bytes{1, 2}, 1s);
    EXPECT_EQ(write.getMessage(), "Write error");
    EXPECT_EQ(write.getDetail(), "uart Asio(Input/output error): 5");
    EXPECT_EQ(deviceCodeOf(write), 0);
    EXPECT_EQ(deviceCodeOf(link->read(buffer, 1s)), 0);
    EXPECT_TRUE(link->hasConnectionError());
}

TEST_F(DataLinkUartTest, FatalErrorsAreThoseOfARemovedAdapter)
{
    namespace errc = boost::system::errc;
    const struct {
        boost::system::error_code error;
        bool fatal;
    } cases[] = {
        {errc::make_error_code(errc::io_error), true},
        {errc::make_error_code(errc::no_such_device_or_address), true},
        {errc::make_error_code(errc::no_such_device), true},
        {boost::asio::error::bad_descriptor, true},
        {boost::asio::error::eof, true},
        {boost::system::error_code(EIO, boost::system::system_category()), true},
        {boost::asio::error::operation_aborted, false},
        {boost::asio::error::would_block, false},
        {boost::asio::error::invalid_argument, false},
        {errc::make_error_code(errc::permission_denied), false},
        {boost::system::error_code(2, boost::system::system_category()), false}, // not the misc end of file
    };
    for (const auto& c : cases) {
        // The category name is printed beside the message so that codes sharing a number, such as
        // 2 in the system and misc categories, can be told apart.
        EXPECT_EQ(link->isFatalError(c.error), c.fatal) << c.error.message() << " " << c.error.category().name();
    }
}

TEST_F(DataLinkUartTest, DropPendingDataDiscardsWaitingInput)
{
    // Three bytes wait on the line before the drain.
    ASSERT_EQ(pty.writeAll(Bytes{0x01, 0xAB, 0x00}), 3u);
    link->dropPendingData();

    // The step that waited in vain for a full buffer was cancelled: it took the bytes but counts none.
    const std::string text = log.text();
    EXPECT_NE(text.find("[DEBUG] dropped: 0B \n"), std::string::npos) << text;
    Bytes buffer(1);
    // A 10 ms read then times out with code 1, so the 3 bytes were discarded rather than left on
    // the line.
    EXPECT_EQ(deviceCodeOf(link->read(buffer, 10ms)), 1) << "nothing is left to read";
}

TEST(DataLinkUartFloodTest, DropPendingDataUnderAFloodEndsAfterItsBudget)
{
    // Only warnings: the byte lists of a hundred milliseconds of drain steps would be megabytes.
    testing_support::LogCapture capture;
    logging::LoggingSettings settings{logging::WARNING, logging::WARNING, {}};
    logging::initLogging(&settings);

    // The drain ends early at the first millisecond without input. A pseudo-terminal passes data on
    // through a kernel worker, which a busy machine can hold up for longer than that, so a flood is
    // tried a few times; every attempt must keep to the budget. (The budget under input that never
    // pauses is shown exactly with scripted steps in asio_data_link_test.cpp.)
    bool lastedOut = false;
    // Up to ten attempts are made, stopping at the first whose drain reported its time-out.
    for (int attempt = 0; attempt < 10 && !lastedOut; ++attempt) {
        sim::PseudoTerminal pty;
        auto made =
            DataLinkUart::create(SerialPortInfo(pty.slavePath(), "", "", 0, 0), Baudrate::B_115200, {640, 480}, 60);
        ASSERT_TRUE(made.isOk());
        const auto& link = made.value();
        std::atomic<bool> flooding{true};
        std::latch started(1);
        // The device writes a first chunk before releasing the start, so input is waiting when the
        // drain begins. It then keeps writing with 50 ms timeouts, so it sees the flag drop soon
        // after the drain ends.
        std::thread device([&] {
            const Bytes chunk(4096, 0xEE);
            pty.writeAll(chunk);
            started.count_down();
            while (flooding.load()) {
                pty.writeAll(chunk, 50ms);
            }
        });
        started.wait();
        const std::size_t logStart = capture.text().size();
        const auto start = Clock::now();
        link->dropPendingData();
        const auto took = Clock::now() - start;
        flooding.store(false);
        device.join();

        // Every attempt must end well within 400 ms, whether or not it lasted long enough to warn.
        EXPECT_LT(took, 400ms) << attempt;
        const bool warned =
            capture.text().find("[WARNING] drop pending data timed out: ", logStart) != std::string::npos;
        if (warned) {
            // A warning means the drain used up its budget, so it must have lasted at least 100
            // ms.
            EXPECT_GE(took, 100ms) << attempt;
        }
        lastedOut = warned;
    }
    // No attempt kept the flood going for the whole budget, so the budget was never reached; the
    // test is skipped rather than failed.
    if (!lastedOut) {
        GTEST_SKIP() << "the machine was too busy to keep a flood going for 100 ms";
    }
}

TEST_F(DataLinkUartTest, BaudRateIsSetAndReadBack)
{
    // Every table item is set and must read back as the same item.
    for (const Baudrate::Item item : core::allBaudrateItems) {
        ASSERT_TRUE(link->setBaudrate(item).isOk()) << item;
        EXPECT_EQ(link->getBaudrate(), core::ValueResult<Baudrate::Item>(item)) << item;
    }

    // An item outside the table has no bit rate; setting 0 would hang the line up.
    const VoidResult invalid = link->setBaudrate(static_cast<Baudrate::Item>(42));
    EXPECT_EQ(invalid.getMessage(), "Connection settings error");
    EXPECT_EQ(invalid.getDetail(), "uart Asio(Invalid argument): 22");
    EXPECT_EQ(deviceCodeOf(invalid), 2);
    // The failed set leaves the rate unchanged: the test expects the last item set, B_3000000.
    EXPECT_EQ(link->getBaudrate().value(), Baudrate::B_3000000);

    // Someone else set the line to a rate the cores do not use.
    const int other = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    termios settings{};
    ASSERT_EQ(::tcgetattr(other, &settings), 0);
    ::cfsetspeed(&settings, B4800);
    ASSERT_EQ(::tcsetattr(other, TCSANOW, &settings), 0);
    ::close(other);
    const auto unknown = link->getBaudrate();
    EXPECT_EQ(unknown.getMessage(), "Invalid connection baudrate");
    EXPECT_EQ(unknown.getDetail(), "baudrate value: 4800");
    // Unlike the failed set, this result carries no specific info.
    EXPECT_EQ(unknown.getSpecificInfo(), nullptr);
}

TEST_F(DataLinkUartTest, ClosedLinkRefusesEveryOperation)
{
    // Closing twice and disconnecting are accepted, and dropPendingData on the closed link simply
    // returns.
    link->close();
    link->close();
    link->disconnect();
    EXPECT_FALSE(link->isOpen());
    link->dropPendingData();

    Bytes buffer(1);
    // Each result is produced as the array is built, all on the closed link.
    const struct {
        const char* name;
        VoidResult result;
        const char* message;
    } cases[] = {
        {"read", link->read(buffer, 1s), "Unable to Read - no connection"},
        {"empty read", link->read({}, 1s), "Unable to Read - no connection"},
        {"write", link->write(buffer, 1s), "Unable to Write - no connection"},
        {"get bit rate", link->getBaudrate().toVoidResult(), "Unable to Connection settings - no connection"},
        {"set bit rate", link->setBaudrate(Baudrate::B_9600), "Unable to Connection settings - no connection"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.getMessage(), c.message) << c.name;
        EXPECT_EQ(c.result.getDetail(), "uart !opened") << c.name;
        EXPECT_EQ(deviceCodeOf(c.result), 0) << c.name;
    }
    // Refusals by a closed link carry code 0 but do not set the connection error flag.
    EXPECT_FALSE(link->hasConnectionError());
}

TEST_F(DataLinkUartTest, CreateRefusesBadSizesPortsAndRates)
{
    const struct {
        const char* name;
        std::string location;
        core::Size size;
        Baudrate::Item rate;
        const char* message;
        std::string detail;
        std::int32_t code;
    } cases[] = {
        {"zero width", pty.slavePath(), {0, 480}, Baudrate::B_115200, "Invalid stream size!", "0x480", -1},
        {"zero height", pty.slavePath(), {640, 0}, Baudrate::B_115200, "Invalid stream size!", "640x0", -1},
        {"negative width", pty.slavePath(), {0xFFFFFFFF, 480}, Baudrate::B_115200, "Invalid stream size!", "-1x480",
         -1},
        {"missing port", "/dev/zirude-no-such-port", {640, 480}, Baudrate::B_115200, "Connection error",
         "uart Asio(No such file or directory): 2", 0},
        {"not a terminal", "/dev/null", {640, 480}, Baudrate::B_115200, "Connection error",
         "uart Asio(Inappropriate ioctl for device): 25", 0},
        {"rate outside the table", pty.slavePath(), {640, 480}, static_cast<Baudrate::Item>(-1),
         "Connection settings error", "uart Asio(Invalid argument): 22", 2},
    };
    // No case yields a link, whichever stage refused it.
    for (const auto& c : cases) {
        const auto made = DataLinkUart::create(SerialPortInfo(c.location, "", "", 0, 0), c.rate, c.size, 60);
        EXPECT_EQ(made.getMessage(), c.message) << c.name;
        EXPECT_EQ(made.getDetail(), c.detail) << c.name;
        EXPECT_EQ(deviceCodeOf(made.getSpecificInfo()), c.code) << c.name;
        EXPECT_FALSE(made.getValue().has_value()) << c.name;
    }
}

TEST_F(DataLinkUartTest, OneLiveVideoStreamPerLink)
{
    EXPECT_EQ(link->getCurrentStream().getMessage(), "No stream is present!");
    // The first getStream makes a stream with the link's 640x480 size, and later calls return the
    // same one while it lives.
    std::shared_ptr<core::IStream> stream = link->getStream().value();
    EXPECT_EQ(stream->getSize(), (core::Size{640, 480}));
    EXPECT_EQ(link->getStream().value(), stream);
    EXPECT_EQ(link->getCurrentStream().value(), stream);

    // A pseudo-terminal has no USB adapter, so there is no capture device to open.
    const VoidResult opened = stream->open(core::ImageData::PRE_IGC);
    EXPECT_EQ(opened.getMessage(), "Failed to open input device!");
    EXPECT_EQ(opened.getDetail(), "avformat_open_input return is -2");

    // Once its owners let it go, the next request makes a new one.
    stream.reset();
    // The link does not keep the stream alive by itself: once the last outside owner lets go,
    // getCurrentStream finds none.
    EXPECT_EQ(link->getCurrentStream().getMessage(), "No stream is present!");
    stream = link->getStream().value();
    EXPECT_EQ(link->getCurrentStream().value(), stream);
}

} // namespace
