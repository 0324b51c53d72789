// The RUDE device interface of the 640-class cores against the simulated core: the access check, the
// request sizes per region, status-word collection, the retry policy, cancellation, and the word,
// range and buffered readers built on it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/device_memory_reader.h"
#include "core/connection/result_device_info.h"
#include "support/connection_checks.h"
#include "support/device_640_fixture.h"

namespace {

using core::VoidResult;
using core::connection::AddressRange;
using core::connection::DeviceMemoryReader;
using core::connection::RUDEPacket;
using testing_support::counting;
using testing_support::DeviceInterface640;
using testing_support::expectError;
using Bytes = std::vector<std::uint8_t>;
using Command = RUDEPacket::Command;

// Expected info code for the errors here that come from a local check rather than from a device
// answer, such as the access check and the memory reader's end of table.
constexpr int NO_INFO = -1;

// Runs against the fixture's 640 device and simulated core. The helper turns the recorded READ
// requests into the byte count each one asked for.
class RudeDeviceInterfaceTest : public testing_support::Device640Fixture {
protected:
    // The payload counts of the read requests sent.
    std::vector<unsigned> readCounts() const
    {
        // Covers every READ request recorded since the fixture was set up, in send order, so a
        // test that needs one case's counts slices off the ones recorded before it.
        std::vector<unsigned> counts;
        for (const RUDEPacket& request : sentWithCommand(Command::READ)) {
            // The requested count is the first payload byte, so counts stay within 0 to 255; the
            // largest any test expects is 252.
            counts.push_back(request.getPayloadData()[0]);
        }
        return counts;
    }
};

// Each case must fail with its detail and send nothing. The cases with two faults at once fix the
// order of the checks: a missing link before an empty size, an empty size before an unmapped
// range, and a misaligned address before a misaligned size.
TEST_F(RudeDeviceInterfaceTest, AccessCheckRefusesBeforeSendingInItsOrder)
{
    // How the fixture is wired for a case: link attached, link removed, link with a 3-byte
    // payload, or a separate interface with no protocol client.
    enum class Line { ATTACHED, DETACHED, PAYLOAD_3, NO_CLIENT };
    enum class Op { READ, WRITE, CHUNK };
    // The missing link and the missing client are both reported with this one detail.
    const std::string noConnection = "No connection! No protocol interface set or max packet size 0";
    const struct {
        const char* name;
        Line line;
        Op op;
        std::uint32_t address;
        std::size_t size;
        std::string detail;
    } cases[] = {
        {"no client", Line::NO_CLIENT, Op::READ, 0x0, 4, noConnection},
        {"no link before an empty read", Line::DETACHED, Op::READ, 0x0, 0, noConnection},
        {"no link for a chunk", Line::DETACHED, Op::CHUNK, 0x0, 0, noConnection},
        {"empty read of an unmapped address", Line::ATTACHED, Op::READ, 0x1000, 0, "Data size = 0"},
        {"empty write", Line::ATTACHED, Op::WRITE, 0x0, 0, "Data size = 0"},
        {"past the address space", Line::ATTACHED, Op::READ, 0xFFFFFFFC, 8, "Memory overflow"},
        {"unmapped", Line::ATTACHED, Op::WRITE, 0x1000, 4, "range: [0x00001000 - 0x00001003]"},
        {"leaving a region", Line::ATTACHED, Op::READ, 0xFFC, 8, "range: [0x00000FFC - 0x00001003]"},
        {"unmapped chunk", Line::ATTACHED, Op::CHUNK, 0x1000, 0, "range: [0x00001000 - 0x00001000]"},
        {"misaligned address before size", Line::ATTACHED, Op::READ, 0x2, 3,
         "Invalid alignment - address: 0x00000002 (must be multiple of 4)"},
        {"misaligned chunk address", Line::ATTACHED, Op::CHUNK, 0xE0000004, 0,
         "Invalid alignment - address: 0xE0000004 (must be multiple of 8)"},
        {"misaligned size", Line::ATTACHED, Op::WRITE, 0x0, 6, "Invalid alignment - size: 6 (must be multiple of 4)"},
        // A payload below the region's unit could never carry a request there.
        {"payload below the alignment", Line::PAYLOAD_3, Op::READ, 0x0, 4,
         "Invalid alignment - max packet size: 3 (must be at least 4)"},
        {"chunk with a payload below the alignment", Line::PAYLOAD_3, Op::CHUNK, 0xD0000000, 0,
         "Invalid alignment - max packet size: 3 (must be at least 4)"},
    };
    for (const auto& c : cases) {
        // Set again on every case because the case before may have left the small link; 8 + 3
        // gives the 3-byte payload that the PAYLOAD_3 details name.
        link->setMaxPacketSize(c.line == Line::PAYLOAD_3 ? 8 + 3 : UINT64_MAX);
        protocol->setDataLink(c.line == Line::DETACHED ? nullptr : link);
        // NO_CLIENT uses a fresh interface with the USER map whose null argument leaves it without
        // a protocol interface. Every other case uses the fixture's device.
        auto target = c.line == Line::NO_CLIENT
                          ? std::make_shared<DeviceInterface640>(0, nullptr, core::MemorySpaceDod640(
                                                                                 core::DeviceTypeDod640::USER),
                                                                 status, STATUS_RANGE)
                          : device;
        // The buffer's length is the byte count of a read or write; chunk reads take no buffer, so
        // their size of 0 is never used.
        Bytes buffer(c.size);
        VoidResult result;
        switch (c.op) {
        case Op::READ:
            result = target->read(buffer, c.address, progress);
            break;
        case Op::WRITE:
            result = target->write(buffer, c.address, progress);
            break;
        case Op::CHUNK:
            // toVoidResult drops the chunk's bytes so that all three operations are checked alike.
            result = target->readChunk(c.address, progress).toVoidResult();
            break;
        }
        // A chunk read counts as a read, so only writes expect the write message.
        expectError(result, c.op == Op::WRITE ? "Write error!" : "Read error!", c.detail, NO_INFO, c.name);
        // sent() accumulates over the loop, so this holds only because no earlier case sent
        // anything either.
        EXPECT_TRUE(sent().empty()) << c.name;
    }

    // With that small payload the byte window, whose unit is one byte, is still reachable.
    Bytes two(2);
    // The link still has the 3-byte payload from the last case. The byte window takes one byte per
    // request, so two bytes make two requests of 1.
    EXPECT_TRUE(device->read(two, 0x50000000, progress).isOk());
    EXPECT_EQ(readCounts(), (std::vector<unsigned>{1, 1}));
}

TEST_F(RudeDeviceInterfaceTest, InstalledMapDecidesWhatIsReachable)
{
    Bytes word(4);
    // A map built without a device type has two descriptors; they cover the status word at 0xC but
    // not 0x4.
    device->setMemorySpace(core::MemorySpaceDod640(std::nullopt));
    EXPECT_TRUE(device->read(word, 0xC, progress).isOk());
    expectError(device->read(word, 0x4, progress), "Read error!", "range: [0x00000004 - 0x00000007]", NO_INFO);
    EXPECT_EQ(device->getMemorySpace().descriptors().size(), 2u);

    // Replacing the map on the same device makes 0x4 reachable.
    device->setMemorySpace(core::MemorySpaceDod640(core::DeviceTypeDod640::USER));
    EXPECT_TRUE(device->read(word, 0x4, progress).isOk());
    // The read of 0xC and this one; the refused read of 0x4 sent nothing.
    EXPECT_EQ(sentWithCommand(Command::READ).size(), 2u);
}

// The expected counts match the largest multiple of the region's unit that is not above the
// smaller of the payload and 255, with the rest in a last request. Flash in 4-byte units: 252, so
// 512 = 252 + 252 + 8. In 8-byte units: 248, so 256 = 248 + 8. A payload of 102 gives 100, so 208
// = 100 + 100 + 8.
TEST_F(RudeDeviceInterfaceTest, RequestsFitThePayloadAndTheRegion)
{
    const struct {
        const char* name;
        std::uint64_t packetSize;
        std::uint32_t address;
        std::size_t size;
        std::vector<unsigned> requests;
    } cases[] = {
        {"registers, one word each", UINT64_MAX, 0x0, 8, {4, 4}},
        {"flash", UINT64_MAX, 0xD0000000, 512, {252, 252, 8}},
        {"8-byte units", UINT64_MAX, 0xE0000000, 256, {248, 8}},
        {"byte window", UINT64_MAX, 0x50000000, 3, {1, 1, 1}},
        {"flash on a small link: payload 102 rounded down", 8 + 102, 0x00400000, 208, {100, 100, 8}},
    };
    for (const auto& c : cases) {
        link->setMaxPacketSize(c.packetSize);
        // readCounts accumulates over the loop, so the counts recorded before this case are
        // skipped below.
        const std::size_t before = sentWithCommand(Command::READ).size();
        // A known pattern at the address lets the comparison check that the pieces land in order.
        core.memory().poke(c.address, counting(c.size, 7));
        Bytes buffer(c.size);
        ASSERT_TRUE(device->read(buffer, c.address, progress).isOk()) << c.name;
        EXPECT_EQ(buffer, counting(c.size, 7)) << c.name;
        const std::vector<unsigned> counts = readCounts();
        EXPECT_EQ(std::vector<unsigned>(counts.begin() + static_cast<std::ptrdiff_t>(before), counts.end()),
                  c.requests)
            << c.name;
    }

    // One chunk never crosses the end of its region.
    link->setMaxPacketSize(UINT64_MAX);
    // 0xDFFFFFF8 holds the last 8 bytes below 0xE0000000, where the 8-byte region starts, so the
    // chunk stops there instead of taking 252.
    EXPECT_EQ(device->readChunk(0xDFFFFFF8, progress).value().size(), 8u);
    EXPECT_EQ(device->readChunk(0xD0000000, progress).value().size(), 252u);
    // Registers are read one word per request, so a chunk there is 4 bytes.
    EXPECT_EQ(device->readChunk(0x00000100, progress).value().size(), 4u);
}

// The status word sits at 0xC. Each read that covers it ORs the word's value into a collected
// word, which takeStatusWord hands out once and clears.
TEST_F(RudeDeviceInterfaceTest, ReadsOfTheStatusWordAreCollectedUntilTaken)
{
    EXPECT_EQ(device->takeStatusWord(), std::nullopt);
    Bytes eight(8);
    ASSERT_TRUE(device->read(eight, 0x0, progress).isOk()); // ends just before the status word
    EXPECT_EQ(device->takeStatusWord(), std::nullopt);

    // Little-endian 0x80000001 in the device's default byte order.
    core.memory().poke(0xC, Bytes{0x01, 0x00, 0x00, 0x80});
    ASSERT_TRUE(device->read(eight, 0xC, progress).isOk()); // two requests, the first is the status word
    // Two requests from the read at 0x0 and two from this one, since registers take one word per
    // request.
    EXPECT_EQ(readCounts().size(), 4u);
    core.memory().poke(0xC, Bytes{0x02, 0x00, 0x00, 0x00});
    ASSERT_TRUE(device->readChunk(0xC, progress).isOk());
    // 0x80000001 | 0x00000002 = 0x80000003: the chunk's value is ORed into the first read's value
    // and does not replace it.
    EXPECT_EQ(device->takeStatusWord(), 0x80000003u); // OR of both reads
    EXPECT_EQ(device->takeStatusWord(), std::nullopt);

    // A device whose words arrive the other way round swaps the status word too.
    const auto swapped = makeDevice(1);
    // Only the first 4 bytes of the buffer are used, so only the status word is requested.
    ASSERT_TRUE(swapped->read(std::span(eight).first(4), 0xC, progress).isOk());
    EXPECT_EQ(swapped->takeStatusWord(), 0x02000000u);
}

// Transfer errors and missing answers count against a window of the last eight requests, and the
// fifth error within it fails the transfer. Busy answers are retried after a 500 ms pause each and
// fail at the twentieth. A retried word still costs its good request, so "FFFF" makes four failed
// and eight good requests, 12 in all.
TEST_F(RudeDeviceInterfaceTest, RetryPolicyToleratesUpToItsLimits)
{
    // Twenty pauses make the 10000 ms in the busy detail, but the failing cases expect only
    // nineteen to be slept.
    constexpr core::DurationNs step = core::milliseconds(500);
    // Reads are of eight words at 0x100 (eight requests when nothing fails), writes of one word.
    const struct {
        const char* name;
        bool write;
        std::string script; // see Device640Fixture::script
        // Requests of every command sent for the case, with failed and repeated ones included.
        std::size_t requests;
        std::string message; // empty: success
        std::string detail;
        // Checked only when the case expects a failure.
        int code;
        std::optional<core::DurationNs> busyWaits; // the busy pauses slept on the clock
    } cases[] = {
        {"four transfer errors", false, "FFFF", 12, "", "", 0, 0},
        {"the fifth transfer error", false, "FFFFF", 5, "Too many errors!", "5 errors in last 8 packets", 2, 0},
        // Only the last eight requests count: four more errors after four successes are tolerated.
        {"errors spread over the window", false, "FFFFSSSSFFFF", 16, "", "", 0, 0},
        {"five in the last eight", false, "FFFFSSSF", 8, "Too many errors!", "5 errors in last 8 packets", 2, 0},
        // The protocol client sleeps out each missed deadline itself.
        {"missing answers count alike", false, "NN", 10, "", "", 0, std::nullopt},
        {"write: four transfer errors", true, "FFFF", 5, "", "", 0, 0},
        {"nineteen busy answers", false, std::string(19, 'B'), 27, "", "", 0, 19 * step},
        {"the twentieth busy answer", false, std::string(20, 'B'), 20, "Camera is busy!", "busyDelayTotal: 10000ms",
         3, 19 * step},
        {"write: the twentieth busy answer", true, std::string(20, 'B'), 20, "Camera is busy!",
         "busyDelayTotal: 10000ms", 3, 19 * step},
        {"wrong address is not retried", false, "W", 1, "Read error!",
         "RUDE response error code: 0x04 - WRONG ADDRESS address: 0x00000100", 4, 0},
    };
    // "FFFFSSSSFFFF": four errors on word 0, words 0 to 3 succeed, four errors on word 4, then
    // words 4 to 7 succeed; that is 16 requests, and no window of eight holds more than four
    // errors. "FFFFSSSF" puts five errors in its first eight requests and stops at the eighth.
    for (const auto& c : cases) {
        protocol->setDataLink(link); // clears a connection lost by an earlier case
        // Baselines, because sent() and the clock accumulate over the loop.
        const std::size_t before = sent().size();
        const core::DurationNs sleptBefore = clock.sleptTotal();
        // The script answers the next requests in order; as the counts show, requests past it
        // succeed.
        script(c.script);
        // Reads take 32 bytes, the eight words at 0x100; writes send only the first 4.
        Bytes buffer(c.write ? 4 : 32, 0x5A);
        const VoidResult result = c.write ? device->write(std::span(buffer).first(4), 0x100, progress)
                                          : device->read(buffer, 0x100, progress);
        EXPECT_EQ(sent().size() - before, c.requests) << c.name;
        if (c.busyWaits) {
            EXPECT_EQ(clock.sleptTotal() - sleptBefore, *c.busyWaits) << c.name;
        }
        if (c.message.empty()) {
            EXPECT_TRUE(result.isOk()) << c.name << ": " << result.getDetail();
        } else {
            expectError(result, c.message, c.detail, c.code, c.name);
        }
        // Only the error limit marks the connection lost.
        EXPECT_EQ(protocol->isConnectionLost(), c.message == "Too many errors!") << c.name;
    }
    // At least one failed attempt in the loop was logged at warning level with the read message.
    EXPECT_NE(log.text().find("[WARNING] Read error!"), std::string::npos);
}

// Twelve bytes at 0x100 make three word requests, and the request in flight when the cancel
// arrives still completes. After the last request a read still reports the cancel, while a write
// succeeds. A busy answer or a transfer error is not retried once cancelled, and progress counts
// only the words that arrived.
TEST_F(RudeDeviceInterfaceTest, CancellingStopsBeforeTheNextRequest)
{
    const struct {
        const char* name;
        bool write;
        std::string script;
        std::size_t cancelAt; // the request during which the cancel arrives
        std::size_t requests;
        bool cancelled;
        int progress;
    } cases[] = {
        {"read: during the last chunk", false, "", 2, 3, true, 12},
        {"write: during the last chunk", true, "", 2, 3, false, 12},
        {"read: during a busy answer", false, "SB", 1, 2, true, 4},
        {"write: during a transfer error", true, "F", 0, 1, true, 0},
    };
    for (const auto& c : cases) {
        // Each case cancels its own sequence, so it gets a fresh notifier and sub-task. The last
        // case's sub-task stays cancelled for the checks after the loop.
        notifier = core::ProgressNotifier::create();
        progress = notifier->getProgressSequence().createSubTask("transfer", true);
        const std::size_t before = sent().size();
        script(c.script);
        // The index counts from 0 within the case; in "SB", index 1 is the busy answer after the
        // good first word.
        cancelAtRequest(c.cancelAt);
        Bytes buffer(12);
        const VoidResult result =
            c.write ? device->write(buffer, 0x100, progress) : device->read(buffer, 0x100, progress);
        EXPECT_EQ(sent().size() - before, c.requests) << c.name;
        // 12 when all three words arrived, 4 for one word, 0 when the first request failed.
        EXPECT_EQ(progressDone(), c.progress) << c.name;
        if (c.cancelled) {
            expectError(result, c.write ? "Write error!" : "Read error!", "User cancelled", 7, c.name);
        } else {
            EXPECT_TRUE(result.isOk()) << c.name;
        }
    }

    // A sequence cancelled beforehand sends nothing.
    const std::size_t before = sent().size();
    // progress is still the sub-task that the last case cancelled.
    Bytes four(4);
    expectError(device->read(four, 0x0, progress), "Read error!", "User cancelled", 7);
    expectError(device->write(four, 0x0, progress), "Write error!", "User cancelled", 7);
    expectError(device->readChunk(0x0, progress), "Read error!", "User cancelled", 7);
    EXPECT_EQ(sent().size(), before);
}

TEST_F(RudeDeviceInterfaceTest, WordsAndRangesAreReadInTheDeviceByteOrder)
{
    core.memory().poke(0x100, Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});

    // AddressRange is inclusive, so 0x100 to 0x107 is 8 bytes.
    const auto range = device->readAddressRange(AddressRange{0x100, 0x107}, progress);
    ASSERT_TRUE(range.isOk());
    EXPECT_EQ(range.value(), (Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));

    std::uint32_t words[2] = {};
    ASSERT_TRUE(core::connection::readWords(device.get(), words, 0x100, progress).isOk());
    // The fixture's device reads words little-endian: bytes 11 22 33 44 make 0x44332211.
    EXPECT_EQ(words[0], 0x44332211u);
    EXPECT_EQ(words[1], 0x88776655u);
    EXPECT_EQ(core::connection::readWord(device.get(), 0x104).value(), 0x88776655u);
    // The swapped device reads the same bytes 55 66 77 88 as 0x55667788.
    EXPECT_EQ(core::connection::readWord(makeDevice(1).get(), 0x104).value(), 0x55667788u);

    // Errors come back as the device interface made them.
    expectError(core::connection::readWord(device.get(), 0x1000), "Read error!", "range: [0x00001000 - 0x00001003]",
                NO_INFO);
    expectError(device->readAddressRange(AddressRange{0x1000, 0x1003}, progress), "Read error!",
                "range: [0x00001000 - 0x00001003]", NO_INFO);
    // Neither the whole address space (0 bytes in 32 bits) nor a reversed range is allocated.
    expectError(device->readAddressRange(AddressRange{0x0, 0xFFFFFFFF}, progress), "Read error!", "Data size = 0",
                NO_INFO);
    // A reversed range reaches the range check with its bounds as given.
    expectError(device->readAddressRange(AddressRange{0x108, 0x100}, progress), "Read error!",
                "range: [0x00000108 - 0x00000100]", NO_INFO);
}

// Flash at 0x00400000 hands out 252-byte chunks. Five reads of 100 bytes, 500 in all, fit in two
// chunks (504 bytes), so no third is fetched although the table spans 512.
TEST_F(RudeDeviceInterfaceTest, BufferedReaderFetchesWholeChunks)
{
    const Bytes table = counting(512, 9);
    core.memory().poke(0x00400000, table);
    // Each chunk is fetched with an empty progress controller; the table runs from 0x00400000 to
    // 0x004001FF inclusive.
    DeviceMemoryReader reader([this](std::uint32_t address) { return device->readChunk(address, {}); }, 0x00400000,
                              0x004001FF);
    Bytes back;
    for (int i = 0; i < 5; ++i) {
        const auto slice = reader.read(100);
        ASSERT_TRUE(slice.isOk()) << i;
        back.insert(back.end(), slice.value().begin(), slice.value().end());
    }
    EXPECT_EQ(back, Bytes(table.begin(), table.begin() + 500));
    EXPECT_EQ(readCounts(), (std::vector<unsigned>{252, 252}));
}

// Against a stub that serves 4-byte chunks: the reader fetches at the next unread address, refuses
// to fetch past the table's last address, and serves every byte that a fetched chunk brought.
TEST(DeviceMemoryReaderTest, ServesTheTableAndStopsAtItsEnd)
{
    const Bytes memory = counting(16, 0x40); // device memory from 0x1000
    std::vector<std::uint32_t> fetched;
    std::optional<core::ValueResult<Bytes>> nextAnswer;
    // Records each address asked for, and returns a queued answer once if one is set.
    const auto fourPerChunk = [&](std::uint32_t address) -> core::ValueResult<Bytes> {
        fetched.push_back(address);
        if (nextAnswer) {
            // exchange hands out the queued answer and clears it in one step.
            return *std::exchange(nextAnswer, std::nullopt);
        }
        // Offset into the 16 bytes from 0x1000; the fetches here stay at or below 0x1004, so the 4
        // bytes never run past the vector.
        const auto at = static_cast<std::ptrdiff_t>(address - 0x1000);
        return Bytes(memory.begin() + at, memory.begin() + at + 4);
    };
    const auto bytesOf = [](const core::ValueResult<std::span<const std::uint8_t>>& result) {
        // An error becomes a lone 0xEE, so a failed read never equals the expected bytes.
        return result.isOk() ? Bytes(result.value().begin(), result.value().end()) : Bytes{0xEE};
    };

    // An 8-byte table: two reads of 4, the second ending exactly at its last address.
    DeviceMemoryReader exact(fourPerChunk, 0x1000, 0x1007);
    EXPECT_EQ(bytesOf(exact.read(4)), counting(4, 0x40));
    EXPECT_EQ(bytesOf(exact.read(4)), counting(4, 0x44));
    // The next chunk would start at 0x1008, past 0x1007, so nothing is fetched.
    expectError(exact.read(1), "Read error!", "Unexpected end of memory", NO_INFO);
    EXPECT_EQ(fetched, (std::vector<std::uint32_t>{0x1000, 0x1004}));

    // Reads across chunk borders; bytes a chunk brought from past the table are still served.
    DeviceMemoryReader across(fourPerChunk, 0x1000, 0x1005);
    EXPECT_EQ(bytesOf(across.read(3)), counting(3, 0x40));
    // One byte is left from the first chunk and two come from the chunk at 0x1004.
    EXPECT_EQ(bytesOf(across.read(3)), counting(3, 0x43));
    // 0x1006 and 0x1007 lie past the table's end at 0x1005, but they arrived with the chunk at
    // 0x1004.
    EXPECT_EQ(bytesOf(across.read(2)), counting(2, 0x46));
    // A further fetch would start at 0x1008, past 0x1005.
    expectError(across.read(1), "Read error!", "Unexpected end of memory", NO_INFO);
    // A count that cannot fit is refused without fetching.
    DeviceMemoryReader huge(fourPerChunk, 0x1000, 0x1007);
    fetched.clear();
    // UINT64_MAX bytes cannot fit in the 8-byte table.
    expectError(huge.read(UINT64_MAX), "Read error!", "Unexpected end of memory", NO_INFO);
    EXPECT_TRUE(fetched.empty());

    // A failed chunk comes back as it is; a chunk with no bytes ends the table instead of looping.
    DeviceMemoryReader failing(fourPerChunk, 0x1000, 0x1007);
    // The info built from 1 is what expectError later checks as code 1.
    nextAnswer = core::ValueResult<Bytes>::createError("Read error!", "no answer",
                                                       core::connection::ResultDeviceInfo::get(1));
    expectError(failing.read(1), "Read error!", "no answer", 1);
    nextAnswer = Bytes{};
    expectError(failing.read(1), "Read error!", "Unexpected end of memory", NO_INFO);
}

} // namespace
