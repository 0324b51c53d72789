// File, register-bus and flash-burst requests of the protocol client, end to end against the
// simulated core on an in-memory link.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/protocol_interface_rude.h"
#include "core/base/time_source.h"
#include "sim/in_memory_link.h"
#include "sim/simulated_core.h"
#include "support/captured_log.h"
#include "support/connection_checks.h"
#include "support/test_values.h"

namespace {

using core::VoidResult;
using core::connection::deviceCodeOf;
using core::connection::ProtocolInterfaceRUDE;
using core::connection::RUDEPacket;
using core::connection::Status;
using Bytes = std::vector<std::uint8_t>;
using Command = RUDEPacket::Command;
using testing_support::counting;
using testing_support::expectError;
using namespace std::chrono_literals;

// File requests get five seconds and bus requests one; the timeout details below, 5000 ms and 1000
// ms, come from these.
constexpr std::chrono::nanoseconds fileTimeout = 5s;
constexpr std::chrono::nanoseconds busTimeout = 1s;
// Modes are taken from the simulated filesystem so client calls and core handling agree.
constexpr std::uint32_t MODE_READ = sim::SimFileSystem::MODE_READ;
constexpr std::uint32_t MODE_WRITE = sim::SimFileSystem::MODE_WRITE;
constexpr std::uint32_t MODE_APPEND = sim::SimFileSystem::MODE_APPEND;

using testing_support::text;

class ProtocolRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Device 0x30 is the only one on the bus; requests to 0x31 are refused by the core.
        core.bus().addDevice(0x30);
        client.setDataLink(link);
    }

    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    // The core is declared before the link, whose initializer connects to it; the clock and its
    // installer are built before the client.
    sim::SimulatedCore core;
    std::shared_ptr<sim::InMemoryLink> link = sim::InMemoryLink::to(core);
    std::shared_ptr<Status> status = std::make_shared<Status>();
    ProtocolInterfaceRUDE client{status};
};

TEST_F(ProtocolRequestsTest, FilesAreWrittenReadAppendedListedAndRemoved)
{
    ASSERT_TRUE(client.createDirectory(text("/d"), fileTimeout).isOk());

    // 265 bytes do not fit one 255-byte payload, so the write is split into 255 and 10.
    const Bytes content = counting(265);
    // Opening a new file for writing returns 0, while opening for reading or appending returns the
    // file's current size, 265.
    ASSERT_EQ(client.openFile(MODE_WRITE, text("/d/f"), fileTimeout).value(), 0u);
    ASSERT_TRUE(client.writeFile(std::span(content).first(255), fileTimeout).isOk());
    ASSERT_TRUE(client.writeFile(std::span(content).subspan(255), fileTimeout).isOk());
    ASSERT_TRUE(client.closeFile(fileTimeout).isOk());
    EXPECT_EQ(core.files().fileContent("/d/f"), content);

    ASSERT_EQ(client.openFile(MODE_READ, text("/d/f"), fileTimeout).value(), 265u);
    Bytes back = client.readFile(255, fileTimeout).value();
    EXPECT_EQ(back.size(), 255u);
    // The second read asks for 255 but only 10 are left; the shorter reply is not an error.
    const Bytes tail = client.readFile(255, fileTimeout).value();
    EXPECT_EQ(tail.size(), 10u);
    back.insert(back.end(), tail.begin(), tail.end());
    EXPECT_EQ(back, content);
    EXPECT_TRUE(client.readFile(255, fileTimeout).value().empty()); // past the end
    ASSERT_TRUE(client.closeFile(fileTimeout).isOk());

    // Appending continues at 265, so five more bytes give 270.
    ASSERT_EQ(client.openFile(MODE_APPEND, text("/d/f"), fileTimeout).value(), 265u);
    ASSERT_TRUE(client.writeFile(Bytes{1, 2, 3, 4, 5}, fileTimeout).isOk());
    ASSERT_TRUE(client.closeFile(fileTimeout).isOk());
    EXPECT_EQ(core.files().fileContent("/d/f")->size(), 270u);

    const auto stat = client.getFileSystemStat(fileTimeout);
    ASSERT_TRUE(stat.isOk());
    // The second value equals the 270 bytes stored in the only file this test created.
    EXPECT_EQ(stat.value().second, 270u);

    // A listing is read like a file: one entry, a file named "f" of 270 (0x10E) bytes.
    ASSERT_EQ(client.openFile(sim::SimFileSystem::MODE_LIST, text("/d"), fileTimeout).value(), 8u);
    // The size field reads little-endian: 0x0E plus 0x01 times 256 is 270.
    EXPECT_EQ(client.readFile(255, fileTimeout).value(), (Bytes{1, 1, 1, 'f', 0x0E, 0x01, 0, 0}));
    ASSERT_TRUE(client.closeFile(fileTimeout).isOk());

    // A directory that still holds a file cannot be removed; once the file is gone the directory
    // goes too.
    expectError(client.removeFile(text("/d"), fileTimeout), "Write error!",
                "RUDE response error code: 0x0A - FILE ERROR address: 0x00000000", 6);
    EXPECT_TRUE(client.removeFile(text("/d/f"), fileTimeout).isOk());
    EXPECT_TRUE(client.removeFile(text("/d"), fileTimeout).isOk());
    EXPECT_FALSE(core.files().isDirectory("/d"));

    const std::string lines = log.text();
    // Each request kind logs its own sending line and, when answered, its received line; close and
    // remove fail as "Write error!", so plain write lines come from them.
    for (const char* line : {"[INFO] File open sending: ", "[INFO] File read sending: ", "[INFO] File fs stat sending: ",
                             "[INFO] Write sending: ", "[INFO] File open received: ", "[INFO] Write received: "}) {
        EXPECT_NE(lines.find(line), std::string::npos) << line;
    }
}

TEST_F(ProtocolRequestsTest, DeviceRefusalsCarryTheStatusCode)
{
    // Open errors name address 1, file reads and closes address 0, and bus requests the device
    // address.
    expectError(client.openFile(MODE_READ, text("/missing"), fileTimeout), "File open error!",
                "RUDE response error code: 0x0A - FILE ERROR address: 0x00000001", 6);
    expectError(client.readFile(16, fileTimeout), "File read error!",
                "RUDE response error code: 0x0B - FILE NOT OPEN address: 0x00000000", 6);
    expectError(client.closeFile(fileTimeout), "Write error!",
                "RUDE response error code: 0x0B - FILE NOT OPEN address: 0x00000000", 6);
    // 0x31 is not on the bus, so both bus requests get the core's bus error.
    expectError(client.readBus(0x31, Bytes{0x10}, 1, busTimeout), "Bus read error!",
                "RUDE response error code: 0x09 - BUS ERROR address: 0x00000031", 6);
    expectError(client.writeBus(0x31, Bytes{0x10}, Bytes{1}, busTimeout), "Write error!",
                "RUDE response error code: 0x09 - BUS ERROR address: 0x00000031", 6);
    // Flash is written only inside a burst.
    expectError(client.write(Bytes(4, 0), 0x00200000, busTimeout), "Write error!",
                "RUDE response error code: 0x06 - FLASH BURST ERROR address: 0x00200000", 2);
}

TEST_F(ProtocolRequestsTest, RegistersAreWrittenAndReadOverTheBus)
{
    // The two register-address bytes select register 0x10; the three data bytes land in 0x10 to
    // 0x12, so reading two from 0x11 returns 8 and 9.
    ASSERT_TRUE(client.writeBus(0x30, Bytes{0x00, 0x10}, Bytes{7, 8, 9}, busTimeout).isOk());
    EXPECT_EQ(core.bus().registers(0x30, 0x10, 3), (Bytes{7, 8, 9}));
    EXPECT_EQ(client.readBus(0x30, Bytes{0x00, 0x11}, 2, busTimeout).value(), (Bytes{8, 9}));
    EXPECT_NE(log.text().find("[INFO] Bus read sending: "), std::string::npos);
}

TEST_F(ProtocolRequestsTest, FlashBurstBracketsTheDataWrites)
{
    // Opens a burst at 0x200000; only inside it does a data write to that flash succeed.
    ASSERT_TRUE(client.startFlashBurst(0x00200000, 0x1000, fileTimeout).isOk());
    // The first request of the client carries id 1: exactly the documented frame.
    EXPECT_EQ(core.requests().front().getPacketData(),
              (Bytes{0xA1, 0x82, 0x00, 0x00, 0x20, 0x00, 0x04, 0x00, 0x00, 0x10, 0x00, 0x57}));
    // 252 bytes counting up from 3, written in one request inside the burst.
    const Bytes data = counting(252, 3);
    ASSERT_TRUE(client.write(data, 0x00200000, fileTimeout).isOk());
    ASSERT_TRUE(client.endFlashBurst(0x00200000, fileTimeout).isOk());
    EXPECT_EQ(core.memory().peek(0x00200000, 252), data);
    EXPECT_FALSE(core.memory().isFlashBurstOpen());
    // The first end closed the burst, so a second end is refused by the core.
    expectError(client.endFlashBurst(0x00200000, fileTimeout), "Write error!",
                "RUDE response error code: 0x06 - FLASH BURST ERROR address: 0x00200000", 2);
}

// Arguments are checked before anything else: a refused request takes no packet id and sends nothing.
TEST_F(ProtocolRequestsTest, ArgumentChecksComeBeforeSending)
{
    // NONE leaves the client without a link; UNLIMITED allows 255-byte payloads; SMALL uses
    // 100-byte frames, so at most 92.
    enum class Line { NONE, UNLIMITED, SMALL };
    using Request = std::function<VoidResult(ProtocolInterfaceRUDE&)>;
    const Bytes longest(255, 'a');
    const Bytes tooLong(256, 'a');
    struct Case {
        const char* name;
        Line line;
        Request request;
        const char* message;
        const char* detail;
        // -1 for argument refusals, 0 for a missing link, as the cases below show.
        int code;
    };
    // The order of checks differs by request: an empty path is reported even without a link, while
    // a bus read without a link is refused for the link before its 300-byte register address is
    // weighed.
    const Case cases[] = {
        {"open, empty path, no link", Line::NONE,
         [](auto& c) { return c.openFile(1, {}, fileTimeout).toVoidResult(); }, "Unable to open file!", "empty path", -1},
        {"open, long path", Line::UNLIMITED,
         [&](auto& c) { return c.openFile(1, tooLong, fileTimeout).toVoidResult(); }, "Unable to open file!",
         "path size: 256 max: 255", -1},
        {"open, no link", Line::NONE, [](auto& c) { return c.openFile(1, text("/a"), fileTimeout).toVoidResult(); },
         "Unable to open file - no connection!", "no datalink interface", 0},
        {"close, no link", Line::NONE, [](auto& c) { return c.closeFile(fileTimeout); },
         "Unable to close file - no connection!", "no datalink interface", 0},
        {"read nothing", Line::UNLIMITED, [](auto& c) { return c.readFile(0, fileTimeout).toVoidResult(); },
         "Unable to read file!", "data size = 0", -1},
        {"read, no link", Line::NONE, [](auto& c) { return c.readFile(1, fileTimeout).toVoidResult(); },
         "Unable to read file - no connection!", "no datalink interface", 0},
        {"write nothing", Line::UNLIMITED, [](auto& c) { return c.writeFile({}, fileTimeout); },
         "Unable to write file!", "data size = 0", -1},
        {"write too much", Line::UNLIMITED, [&](auto& c) { return c.writeFile(tooLong, fileTimeout); },
         "Unable to write file!", "data size: 256 max: 255", -1},
        {"write, no link", Line::NONE, [](auto& c) { return c.writeFile(Bytes{1}, fileTimeout); },
         "Unable to write file - no connection!", "no datalink interface", 0},
        {"remove, empty path", Line::UNLIMITED, [](auto& c) { return c.removeFile({}, fileTimeout); },
         "Unable to remove file!", "empty path", -1},
        {"remove, long path", Line::UNLIMITED, [&](auto& c) { return c.removeFile(tooLong, fileTimeout); },
         "Unable to remove file!", "path size: 256 max: 255", -1},
        {"remove, no link", Line::NONE, [](auto& c) { return c.removeFile(text("/a"), fileTimeout); },
         "Unable to remove file - no connection!", "no datalink interface", 0},
        {"mkdir, empty path", Line::UNLIMITED, [](auto& c) { return c.createDirectory({}, fileTimeout); },
         "Unable to create directory!", "empty path", -1},
        {"mkdir, long path", Line::UNLIMITED, [&](auto& c) { return c.createDirectory(tooLong, fileTimeout); },
         "Unable to create directory!", "path size: 256 max: 255", -1},
        {"mkdir, no link", Line::NONE, [](auto& c) { return c.createDirectory(text("/a"), fileTimeout); },
         "Unable to create directory - no connection!", "no datalink interface", 0},
        {"statistics, no link", Line::NONE, [](auto& c) { return c.getFileSystemStat(fileTimeout).toVoidResult(); },
         "Unable to read filesystem statistics - no connection!", "no datalink interface", 0},
        {"bus read, no link", Line::NONE,
         [](auto& c) { return c.readBus(0x30, Bytes(300, 1), 1, busTimeout).toVoidResult(); },
         "Unable to read bus - no connection!", "no datalink interface", 0},
        {"bus read, long register address", Line::UNLIMITED,
         [](auto& c) { return c.readBus(0x30, Bytes(254, 1), 1, busTimeout).toVoidResult(); }, "Unable to read bus!",
         "register address size: 254 max: 253", -1},
        {"bus read, count over the link's payload", Line::SMALL,
         [](auto& c) { return c.readBus(0x30, Bytes{1}, 93, busTimeout).toVoidResult(); }, "Unable to read bus!",
         "request or response exceeds maximum packet data size", -1},
        {"bus read, request over the link's payload", Line::SMALL,
         [](auto& c) { return c.readBus(0x30, Bytes(91, 1), 1, busTimeout).toVoidResult(); }, "Unable to read bus!",
         "request or response exceeds maximum packet data size", -1},
        {"bus write, no link", Line::NONE, [](auto& c) { return c.writeBus(0x30, Bytes{1}, Bytes{1}, busTimeout); },
         "Unable to write bus - no connection!", "no datalink interface", 0},
        {"bus write over one payload", Line::UNLIMITED,
         [](auto& c) { return c.writeBus(0x30, Bytes{0, 1}, Bytes(253, 1), busTimeout); }, "Unable to write bus!",
         "register address and data exceed RUDE payload size", -1},
        {"bus write, register address of 255", Line::UNLIMITED,
         [](auto& c) { return c.writeBus(0x30, Bytes(255, 1), {}, busTimeout); }, "Unable to write bus!",
         "register address and data exceed RUDE payload size", -1},
        {"bus write over the link's payload", Line::SMALL,
         [](auto& c) { return c.writeBus(0x30, Bytes{1}, Bytes(100, 1), busTimeout); }, "Unable to write bus!",
         "request exceeds maximum packet data size", -1},
        // A link with frames of 100 bytes carries payloads of at most 92.
        {"open, path over the link's payload", Line::SMALL,
         [](auto& c) { return c.openFile(1, Bytes(93, 'a'), fileTimeout).toVoidResult(); }, "Unable to open file!",
         "path size: 93 max: 92", -1},
        {"write over the link's payload", Line::SMALL, [](auto& c) { return c.writeFile(Bytes(93, 1), fileTimeout); },
         "Unable to write file!", "data size: 93 max: 92", -1},
        {"remove, path over the link's payload", Line::SMALL,
         [](auto& c) { return c.removeFile(Bytes(93, 'a'), fileTimeout); }, "Unable to remove file!",
         "path size: 93 max: 92", -1},
        {"mkdir, path over the link's payload", Line::SMALL,
         [](auto& c) { return c.createDirectory(Bytes(93, 'a'), fileTimeout); }, "Unable to create directory!",
         "path size: 93 max: 92", -1},
        {"burst start, no link", Line::NONE, [](auto& c) { return c.startFlashBurst(0x200000, 1, fileTimeout); },
         "Unable to write - no connection!", "no datalink interface", 0},
        {"burst end, no link", Line::NONE, [](auto& c) { return c.endFlashBurst(0x200000, fileTimeout); },
         "Unable to write - no connection!", "no datalink interface", 0},
    };
    // Every case gets its own client and status so the request count shows that this case alone
    // sent nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto statistics = std::make_shared<Status>();
        ProtocolInterfaceRUDE fresh(statistics);
        if (c.line != Line::NONE) {
            // The shared link's size is set before attaching, so this case sees the limit it
            // names.
            link->setMaxPacketSize(c.line == Line::SMALL ? 100 : UINT64_MAX);
            fresh.setDataLink(link);
        }
        expectError(c.request(fresh), c.message, c.detail, c.code);
        EXPECT_EQ(statistics->requestCount(), 0u);
    }
    // No refused call reached the core across all cases.
    EXPECT_TRUE(core.requests().empty());
}

TEST_F(ProtocolRequestsTest, LargestArgumentsGoOutAsOneRequest)
{
    // A 255-byte path: one slash and 254 characters, exactly one full payload.
    const std::string path = "/" + std::string(254, 'p');
    ASSERT_EQ(client.openFile(MODE_WRITE, text(path), fileTimeout).value(), 0u);
    ASSERT_TRUE(client.writeFile(Bytes(255, 1), fileTimeout).isOk());
    ASSERT_TRUE(client.closeFile(fileTimeout).isOk());
    // Eight register-address bytes and a count of 255 stay within limits.
    EXPECT_TRUE(client.readBus(0x30, Bytes(8, 0), 255, busTimeout).isOk());
    // Two address bytes plus 252 data bytes pass, where 253 data bytes were refused in the
    // argument checks.
    EXPECT_TRUE(client.writeBus(0x30, Bytes{0, 1}, Bytes(252, 1), busTimeout).isOk());
    // The core takes at most 8 register-address bytes, but the frame itself is accepted.
    expectError(client.readBus(0x30, Bytes(253, 0), 1, busTimeout), "Bus read error!",
                "RUDE response error code: 0x08 - INCORRECT VALUE address: 0x00000030", 5);

    std::vector<std::size_t> payloads;
    for (const RUDEPacket& request : core.requests()) {
        payloads.push_back(request.getPayloadData().size());
    }
    // Payload sizes in order: open, file write, close, bus read, bus write, and the bus read with
    // 253 address bytes that the core refused.
    EXPECT_EQ(payloads, (std::vector<std::size_t>{255, 255, 0, 10, 255, 255}));

    // On a link of 100-byte frames the largest path and data are 92 bytes.
    link->setMaxPacketSize(100);
    // A 92-byte path, the largest a 100-byte frame carries.
    ASSERT_TRUE(client.openFile(MODE_WRITE, text("/" + std::string(91, 'q')), fileTimeout).isOk());
    ASSERT_TRUE(client.writeFile(Bytes(92, 1), fileTimeout).isOk());
    ASSERT_TRUE(client.closeFile(fileTimeout).isOk());
    ASSERT_TRUE(client.createDirectory(text("/" + std::string(91, 'd')), fileTimeout).isOk());
    ASSERT_TRUE(client.removeFile(text("/" + std::string(91, 'd')), fileTimeout).isOk());
    // All five requests on the smaller link reached the core.
    EXPECT_EQ(core.requests().size(), payloads.size() + 5);
}

// Answers the core cannot give by itself, scripted on the line.
TEST_F(ProtocolRequestsTest, AnswerPayloadsAreDecodedAndChecked)
{
    Bytes answer;
    // Every request is answered OK with whatever `answer` holds at that moment, at the request's
    // own id and address.
    link->setPeer([&](std::span<const std::uint8_t> bytes) {
        const RUDEPacket request(Bytes(bytes.begin(), bytes.end()));
        return std::vector<sim::Reply>{
            {0, RUDEPacket::createOkResponse(request.getPacketId(), request.getAddress(), answer).getPacketData()}};
    });

    answer = {0x00, 0x10, 0x00, 0x00};
    // The four bytes read little-endian: 0x1000 is 4096.
    EXPECT_EQ(client.openFile(MODE_READ, text("/a"), fileTimeout).value(), 4096u);
    answer = {0x00, 0x10, 0x00};
    // Open needs exactly four bytes back; three are refused as a size error.
    expectError(client.openFile(MODE_READ, text("/a"), fileTimeout), "File open error!",
                "RUDE response data size: 3 expected: 4 address: 0x00000001", 2);
    answer = counting(10);
    // A read may return fewer bytes than asked; 17 for 16 is refused.
    EXPECT_EQ(client.readFile(16, fileTimeout).value(), counting(10));
    answer = counting(17);
    expectError(client.readFile(16, fileTimeout), "File read error!",
                "RUDE response data size: 17 expected max: 16 address: 0x00000000", 2);
    answer = {1, 0, 0, 0, 2, 0, 0, 0};
    const auto stat = client.getFileSystemStat(fileTimeout);
    ASSERT_TRUE(stat.isOk());
    // Two little-endian 32-bit values: 1 and 2.
    EXPECT_EQ(stat.value(), std::make_pair(1u, 2u));
}

// Each fault the core can inject, on a file read of 16 bytes from a 100-byte file. The next read
// shows whether the faulty request was carried out (the file position moved) or not.
TEST_F(ProtocolRequestsTest, InjectedFaultsReachTheCallerAsTheirErrors)
{
    using sim::Fault;
    struct Case {
        const char* name;
        Fault fault;
        const char* message; // null: the read succeeds
        std::string detail;  // a prefix of the detail
        int code;
        bool carriedOut;
        // Clock time of the first read: 0 for answered errors, the full 5000 ms for silent,
        // foreign or broken answers, or the slow delay when it is in time.
        core::DurationNs elapsed;
    };
    const Case cases[] = {
        {"busy", Fault::busy(), "File read error!",
         "RUDE response error code: 0x01 - CAMERA NOT READY address: 0x00000000", 3, false, 0},
        {"error status", Fault::errorStatus(sim::Status::FILE_NOT_OPEN), "File read error!",
         "RUDE response error code: 0x0B - FILE NOT OPEN address: 0x00000000", 6, false, 0},
        {"silence", Fault::silence(), "File read error!", "link timed out: 5000 ms", 1, false, core::milliseconds(5000)},
        {"wrong packet id", Fault::wrongPacketId(), "File read error!", "link timed out: 5000 ms", 1, true,
         core::milliseconds(5000)},
        {"wrong address", Fault::wrongAddress(), "File read error!",
         "invalid RUDE - response address: 0x00000001 expected: 0x00000000", 2, true, core::milliseconds(5000)},
        {"bad checksum", Fault::badChecksum(), "File read error!", "invalid checksum: ", 2, true,
         core::milliseconds(5000)},
        {"slow, in time", Fault::slow(core::milliseconds(4000)), nullptr, "", -1, true, core::milliseconds(4000)},
        {"slow, too late", Fault::slow(core::milliseconds(6000)), "File read error!", "link timed out: 5000 ms", 1,
         true, core::milliseconds(5000)},
    };
    const Bytes content = counting(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is added and opened anew in each case, and each case closes it, so every case
        // starts reading at offset 0.
        core.files().addFile("/f", content);
        ASSERT_TRUE(client.openFile(MODE_READ, text("/f"), fileTimeout).isOk());
        // The fault hits only the file read, not the open or close around it.
        core.injectFault(c.fault.only(Command::FILE_READ));

        const core::TimePointNs start = clock.now();
        const auto first = client.readFile(16, fileTimeout);
        EXPECT_EQ(clock.now() - start, c.elapsed);
        if (c.message == nullptr) {
            EXPECT_EQ(first.value(), counting(16));
        } else {
            EXPECT_EQ(first.getMessage(), c.message);
            EXPECT_EQ(first.getDetail().substr(0, c.detail.size()), c.detail);
            EXPECT_EQ(deviceCodeOf(first.getSpecificInfo()), c.code);
        }
        // A late answer to the failed read still arrives; the next read drops it as stale.
        clock.advance(core::milliseconds(2000));
        // A carried-out read moved the position to 16, so the next read returns bytes 16 to 31;
        // otherwise it starts again at 0.
        EXPECT_EQ(client.readFile(16, fileTimeout).value(), counting(16, c.carriedOut ? 16 : 0));
        ASSERT_TRUE(client.closeFile(fileTimeout).isOk());
    }
    EXPECT_NE(log.text().find("[WARNING] Response dropped: "), std::string::npos);
}

TEST_F(ProtocolRequestsTest, ACoreThatStopsAnsweringIsReportedLost)
{
    // The fault silences the next three requests; the fourth is answered normally.
    core.injectFault(sim::Fault::silence(3));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(client.isConnectionLost()) << i;
        expectError(client.readBus(0x30, Bytes{0}, 1, busTimeout), "Bus read error!", "link timed out: 1000 ms", 1);
    }
    EXPECT_TRUE(client.isConnectionLost());
    // The answer comes back but the lost flag stays set, since only attaching a link clears it.
    EXPECT_TRUE(client.readBus(0x30, Bytes{0}, 1, busTimeout).isOk());
    // Each of the three timeouts is recorded as a receive error.
    EXPECT_EQ(status->receiveErrors().entries().size(), 3u);
}

} // namespace
