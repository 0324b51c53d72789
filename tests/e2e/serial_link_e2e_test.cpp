// The RUDE client over the real serial link, against the simulated core behind a pseudo-terminal:
// the simulator program as a separate process (as the Python tests run it), or on a thread where a
// test sets the core up.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "core/connection/data_link_uart.h"
#include "core/connection/protocol_interface_rude.h"
#include "core/connection/result_device_info.h"
#include "core/connection/serial_port_info.h"
#include "sim/sim_file_system.h"
#include "support/captured_log.h"
#include "support/sim_core_runner.h"

namespace {

using core::VoidResult;
using core::connection::DataLinkUart;
using core::connection::deviceCodeOf;
using core::connection::ProtocolInterfaceRUDE;
using core::connection::ResultDeviceInfo;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Per-request deadline for normal exchanges; the late-answer test uses 30 ms instead to force a
// timeout.
constexpr std::chrono::nanoseconds requestDeadline = 1s;
// Start of a memory region the simulator accepts; 0x30000000, used further down, lies outside what
// it accepts and is refused.
constexpr std::uint32_t ramAddress = 0x10000000;

// Byte i is (i * 13 + seed) truncated to eight bits, e.g. seed 5 gives 5, 18, 31, and at i = 20
// gives 265, truncated to 9.
Bytes pattern(std::size_t size, unsigned seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 13 + seed);
    }
    return bytes;
}

// Bytes of the string without a terminating zero.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

class SerialLinkEndToEndTest : public ::testing::Test {
protected:
    // Opens the port the way a connect by name does and attaches it to the client.
    void connect(const std::string& portPath)
    {
        auto made = DataLinkUart::create(core::connection::getSerialPortInfo(portPath), core::Baudrate::B_3000000,
                                         {640, 480}, 60);
        ASSERT_TRUE(made.isOk()) << made.getMessage() << " " << made.getDetail();
        link = made.value();
        client.setDataLink(link);
    }

    testing_support::CapturedLog log;
    // Declared before client, so it exists when client is built with it.
    std::shared_ptr<core::connection::Status> status = std::make_shared<core::connection::Status>();
    ProtocolInterfaceRUDE client{status};
    // Kept so a test can ask the link itself whether it saw a connection error.
    std::shared_ptr<DataLinkUart> link;
};

TEST_F(SerialLinkEndToEndTest, MemoryIsWrittenAndReadBackInFullPayloads)
{
    // The simulator runs as a child process here, not on a thread.
    testing_support::SimCoreProcess sim;
    connect(sim.portPath());

    const Bytes data = pattern(1000, 5);
    // The client's payload limit; 1000 bytes go as writes at offsets 0, 255, 510 and 765, the last
    // one 235 bytes long.
    const std::size_t chunk = client.maxPayloadSize();
    ASSERT_EQ(chunk, 255u);
    for (std::size_t at = 0; at < data.size(); at += chunk) {
        // The length is min(chunk, remaining), so at offset 765 it is min(255, 235) = 235.
        const auto piece = std::span(data).subspan(at, std::min(chunk, data.size() - at));
        ASSERT_TRUE(client.write(piece, ramAddress + static_cast<std::uint32_t>(at), requestDeadline).isOk()) << at;
    }
    Bytes back(data.size());
    for (std::size_t at = 0; at < back.size(); at += chunk) {
        const auto piece = std::span(back).subspan(at, std::min(chunk, back.size() - at));
        const VoidResult read = client.read(piece, ramAddress + static_cast<std::uint32_t>(at), requestDeadline);
        ASSERT_TRUE(read.isOk()) << at << " " << read.getDetail();
    }
    EXPECT_EQ(back, data);

    // The core's refusal crosses the line as a status, not as a broken exchange.
    Bytes outside(4);
    const VoidResult refused = client.read(outside, 0x30000000, requestDeadline);
    EXPECT_EQ(refused.getMessage(), "Read error!");
    EXPECT_EQ(deviceCodeOf(refused), ResultDeviceInfo::WRONG_ADDRESS);
    // The refused read leaves the link usable; only a transport failure marks it broken.
    EXPECT_FALSE(link->hasConnectionError());
}

TEST_F(SerialLinkEndToEndTest, FilesAreWrittenCountedAndReadBack)
{
    testing_support::SimCoreProcess sim;
    connect(sim.portPath());
    const Bytes path = text("/data/a.bin");
    const Bytes content = pattern(300, 9);

    ASSERT_TRUE(client.createDirectory(text("/data"), requestDeadline).isOk());
    ASSERT_TRUE(client.openFile(sim::SimFileSystem::MODE_WRITE, path, requestDeadline).isOk());
    // The 300-byte content exceeds one 255-byte payload, so it is written as 255 bytes and then
    // the remaining 45.
    ASSERT_TRUE(client.writeFile(std::span(content).first(255), requestDeadline).isOk());
    ASSERT_TRUE(client.writeFile(std::span(content).subspan(255), requestDeadline).isOk());
    ASSERT_TRUE(client.closeFile(requestDeadline).isOk());

    const auto stat = client.getFileSystemStat(requestDeadline);
    ASSERT_TRUE(stat.isOk());
    // The second member of the stat result equals the 300 bytes written.
    EXPECT_EQ(stat.value().second, content.size());

    const auto opened = client.openFile(sim::SimFileSystem::MODE_READ, path, requestDeadline);
    ASSERT_TRUE(opened.isOk());
    // Opening for reading returns the file's size.
    EXPECT_EQ(opened.value(), content.size());
    Bytes back;
    // Two reads of up to 255 bytes: the first returns 255, the second only the remaining 45, so
    // back ends up 300 bytes long.
    for (int i = 0; i < 2; ++i) {
        const auto piece = client.readFile(255, requestDeadline);
        ASSERT_TRUE(piece.isOk()) << piece.getDetail();
        back.insert(back.end(), piece.value().begin(), piece.value().end());
    }
    EXPECT_EQ(back, content);
    ASSERT_TRUE(client.closeFile(requestDeadline).isOk());

    ASSERT_TRUE(client.removeFile(path, requestDeadline).isOk());
    // Once removed, the file can no longer be opened.
    EXPECT_FALSE(client.openFile(sim::SimFileSystem::MODE_READ, path, requestDeadline).isOk());
}

TEST_F(SerialLinkEndToEndTest, PortVanishesWhenTheSimulatorEnds)
{
    // The simulator is ended both by closing its standard input and by SIGTERM; either way it must
    // exit with status 0.
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "standard input closed");
        testing_support::SimCoreProcess sim;
        connect(sim.portPath());
        Bytes word(4);
        ASSERT_TRUE(client.read(word, ramAddress, requestDeadline).isOk());

        // stop returns a wait status, decoded with WIFEXITED and WEXITSTATUS.
        const int exit = sim.stop(bySignal);
        EXPECT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == 0) << exit;

        // With the process gone the request cannot even be sent, so it fails as a write error with
        // NO_CONNECTION and the link marks itself broken.
        const VoidResult lost = client.read(word, ramAddress, requestDeadline);
        EXPECT_EQ(lost.getMessage(), "Write error");
        EXPECT_EQ(deviceCodeOf(lost), ResultDeviceInfo::NO_CONNECTION);
        EXPECT_TRUE(link->hasConnectionError());
    }
}

TEST_F(SerialLinkEndToEndTest, LateAnswerIsDroppedAndTheNextRequestGetsItsOwn)
{
    // A thread simulator, so the test can seed memory and delay each answer by 80 ms.
    testing_support::SimCoreThread sim([](sim::SimulatedCore& core) {
        core.memory().poke(ramAddress, Bytes{1, 2, 3, 4});
        core.injectFault(sim::Fault::slow(core::milliseconds(80)));
    });
    connect(sim.portPath());

    Bytes word(4);
    // A 30 ms deadline is shorter than the 80 ms delay, so this read times out with NO_RESPONSE.
    const VoidResult late = client.read(word, ramAddress, 30ms);
    EXPECT_EQ(late.getMessage(), "Read error!");
    EXPECT_EQ(deviceCodeOf(late), ResultDeviceInfo::NO_RESPONSE);

    // The late answer normally arrives first, to the same address with the earlier packet id, and is
    // dropped (on a busy machine the drain after the failure may already have taken it): either way
    // the next request gets its own answer.
    const VoidResult next = client.read(word, ramAddress, requestDeadline);
    ASSERT_TRUE(next.isOk()) << next.getDetail();
    EXPECT_EQ(word, (Bytes{1, 2, 3, 4}));
    // The core saw exactly the two reads.
    EXPECT_EQ(sim.core().requests().size(), 2u);
}

} // namespace
