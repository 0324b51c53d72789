// The simulated core's own rules, which the connection tests and later device tests rely on.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/core_640.h"
#include "sim/simulated_core.h"
#include "support/test_values.h"

namespace {

using core::connection::RUDEPacket;
using sim::Outcome;
using sim::Status;
using Bytes = std::vector<std::uint8_t>;

using testing_support::text;

// Checks that receive keeps partial bytes between calls and answers only once a whole frame has
// arrived, and that several frames in one buffer each get their own reply, in order.
TEST(SimulatedCoreTest, ReassemblesFramesFromAnySplit)
{
    sim::SimulatedCore core;
    // poke fills memory directly, so the read below has known bytes to return without a prior
    // write request.
    core.memory().poke(0x10, Bytes{1, 2, 3, 4});
    const Bytes request = RUDEPacket::createReadRequest(1, 0x10, 4).getPacketData();
    const Bytes answer = RUDEPacket::createOkResponse(1, 0x10, Bytes{1, 2, 3, 4}).getPacketData();

    // Line noise before a frame is skipped; a frame fed byte by byte is answered once complete.
    EXPECT_TRUE(core.receive(Bytes{0x00, 0x55}).empty());
    // Every byte but the last is fed alone and each call must return nothing; the index is
    // streamed so a failure names the byte that produced an early reply.
    for (std::size_t i = 0; i + 1 < request.size(); ++i) {
        EXPECT_TRUE(core.receive(std::span(request).subspan(i, 1)).empty()) << i;
    }
    // The final byte completes the buffered frame, so this one call yields exactly one reply.
    const std::vector<sim::Reply> one = core.receive(std::span(request).last(1));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].bytes, answer);

    // A read frame and a stat frame are joined into a single buffer to show that one receive call
    // can hold two requests.
    Bytes two = request;
    const Bytes second = RUDEPacket::createFileSystemStatRequest(2).getPacketData();
    two.insert(two.end(), second.begin(), second.end());
    const std::vector<sim::Reply> replies = core.receive(two);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].bytes, answer);
    // Only the stat reply's packet id is checked here; its payload is not.
    EXPECT_EQ(RUDEPacket(replies[1].bytes).getPacketId(), 2);
    // Three requests: the byte-by-byte read plus the two joined frames. The leading noise bytes
    // were not recorded as a request.
    EXPECT_EQ(core.requests().size(), 3u);
}

// Each bad frame is answered with an error reply that still carries id 3 and address 0x10, so the
// core takes the id and address even from a frame it rejects.
TEST(SimulatedCoreTest, MalformedRequestsAreAnsweredWithTheirStatus)
{
    const Bytes badChecksum{0xA3, 0x80, 0x10, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00};
    const struct {
        const char* name;
        Bytes request;
        Status status;
    } cases[] = {
        {"checksum", badChecksum, Status::WRONG_CHECKSUM},
        {"command without meaning", RUDEPacket::createPacket(0x94, 3, 0x10, Bytes{1}).getPacketData(),
         Status::UNKNOWN_COMMAND},
        {"a status as command", RUDEPacket::createOkResponse(3, 0x10, {}).getPacketData(), Status::UNKNOWN_COMMAND},
        {"payload", RUDEPacket::createPacket(0x80, 3, 0x10, Bytes{4, 4}).getPacketData(), Status::WRONG_ARGUMENT_COUNT},
    };
    // A fresh core per case keeps buffered bytes or recorded requests from one case out of the
    // next.
    for (const auto& c : cases) {
        sim::SimulatedCore core;
        const std::vector<sim::Reply> replies = core.receive(c.request);
        ASSERT_EQ(replies.size(), 1u) << c.name;
        EXPECT_EQ(replies[0].bytes, RUDEPacket::createErrorResponse(3, 0x10, c.status).getPacketData()) << c.name;
    }
}

// Cases run against the default SimMemory layout. The derived bounds are: a region ends at 0x1000,
// since 0xFFC plus 8 crosses it; reads above 4 bytes at 0x0 exceed the request limit; flash starts
// at 0x200000 with a sector boundary at 0x210000; burst counts are in 4-byte words, since 2 words
// at 0x20FFFC would end at 0x210004.
TEST(SimulatedCoreTest, MemoryRegionsApplyTheirRules)
{
    using Request = std::function<Outcome(sim::SimMemory&)>;
    const Bytes word{1, 2, 3, 4};
    const struct {
        const char* name;
        Request request;
        Status status;
    } cases[] = {
        {"no region", [](auto& m) { return m.read(0x2000, 4); }, Status::WRONG_ADDRESS},
        {"across two regions", [](auto& m) { return m.read(0xFFC, 8); }, Status::WRONG_ADDRESS},
        {"misaligned address", [](auto& m) { return m.read(0x2, 4); }, Status::WRONG_ADDRESS},
        {"misaligned count", [](auto& m) { return m.read(0x0, 3); }, Status::WRONG_ARGUMENT_COUNT},
        {"over the request limit", [](auto& m) { return m.read(0x0, 8); }, Status::WRONG_ARGUMENT_COUNT},
        {"read-only", [&](auto& m) { return m.write(0x1000, word); }, Status::OPERATION_UNAVAILABLE},
        {"flash without a burst", [&](auto& m) { return m.write(0x200000, word); }, Status::FLASH_BURST_ERROR},
        {"burst outside flash", [](auto& m) { return m.startFlashBurst(0x10000000, 1); }, Status::WRONG_ADDRESS},
        {"burst across a sector", [](auto& m) { return m.startFlashBurst(0x20FFFC, 2); }, Status::FLASH_BURST_ERROR},
        {"empty burst", [](auto& m) { return m.startFlashBurst(0x200000, 0); }, Status::FLASH_BURST_ERROR},
        {"flash beyond the burst",
         [&](auto& m) {
             // The burst covers only 0x200000 to 0x200003, so the next word at 0x200004 lies
             // outside it. The burst's own outcome is ignored.
             m.startFlashBurst(0x200000, 1);
             return m.write(0x200004, word);
         },
         Status::FLASH_BURST_ERROR},
        {"end of another burst",
         [](auto& m) {
             // An end address that differs from the burst's start does not close it.
             m.startFlashBurst(0x200000, 1);
             return m.endFlashBurst(0x210000);
         },
         Status::FLASH_BURST_ERROR},
        {"flash inside the burst",
         [&](auto& m) {
             // One word at 0x20FFFC is the last word before the sector boundary, so the burst fits
             // and the write inside it succeeds.
             m.startFlashBurst(0x20FFFC, 1);
             return m.write(0x20FFFC, word);
         },
         Status::OK},
        {"read-only read", [](auto& m) { return m.read(0x1001, 3); }, Status::OK},
    };
    // Each case gets a new SimMemory so that an open burst or a write cannot carry over.
    for (const auto& c : cases) {
        sim::SimMemory memory;
        EXPECT_EQ(c.request(memory).status, c.status) << c.name;
    }

    sim::SimMemory memory;
    // Unwritten flash reads as 0xFF bytes, while ordinary memory reads as zeros.
    EXPECT_EQ(memory.read(0x200000, 4).data, (Bytes{0xFF, 0xFF, 0xFF, 0xFF})); // erased flash
    EXPECT_EQ(memory.read(0x20, 4).data, (Bytes{0, 0, 0, 0}));
}

// become640 reshapes the core's memory for the chosen firmware. The 8-byte-unit case reads 248
// bytes from 0xFFFFFF08, which ends exactly at the top of the 32-bit address space.
TEST(SimulatedCoreTest, Core640AnswersItsFirmwaresRegionsAndStatusWord)
{
    using sim::Firmware640;
    using Request = std::function<Outcome(sim::SimMemory&)>;
    const Bytes word{1, 2, 3, 4};
    const struct {
        const char* name;
        Firmware640 firmware;
        Request request;
        Status status;
    } cases[] = {
        {"main registers", Firmware640::USER, [](auto& m) { return m.read(0xFFC, 4); }, Status::OK},
        {"past the main registers", Firmware640::USER, [](auto& m) { return m.read(0x1000, 4); },
         Status::WRONG_ADDRESS},
        {"byte window", Firmware640::ADMIN, [](auto& m) { return m.read(0x500000F9, 1); }, Status::OK},
        {"8-byte units", Firmware640::USER, [](auto& m) { return m.read(0xFFFFFF08, 248); }, Status::OK},
        {"between the regions", Firmware640::USER, [](auto& m) { return m.read(0x40000000, 4); },
         Status::WRONG_ADDRESS},
        {"loader registers", Firmware640::LOADER, [](auto& m) { return m.read(0x104, 4); }, Status::OK},
        {"not a loader register", Firmware640::LOADER, [](auto& m) { return m.read(0x8, 4); }, Status::WRONG_ADDRESS},
        {"loader flash", Firmware640::LOADER, [](auto& m) { return m.startFlashBurst(0x7F0000, 0x3151); }, Status::OK},
        {"burst past the flash end", Firmware640::USER, [](auto& m) { return m.startFlashBurst(0x7F0000, 0x3152); },
         Status::FLASH_BURST_ERROR},
        {"incomplete burst",
         Firmware640::USER,
         [&](auto& m) {
             // Only the first of the two announced words is written, so ending the burst fails.
             m.startFlashBurst(0xD0000000, 2);
             m.write(0xD0000000, word);
             return m.endFlashBurst(0xD0000000);
         },
         Status::FLASH_BURST_ERROR},
        {"complete burst",
         Firmware640::USER,
         [&](auto& m) {
             // Both words are written, the second one first, so the burst accepts its words in any
             // order as long as all of them arrive.
             m.startFlashBurst(0xD0000000, 2);
             m.write(0xD0000004, word);
             m.write(0xD0000000, word);
             return m.endFlashBurst(0xD0000000);
         },
         Status::OK},
    };
    // Each case uses a new core, so only that case's firmware layout applies.
    for (const auto& c : cases) {
        sim::SimulatedCore core;
        sim::become640(core, c.firmware);
        EXPECT_EQ(c.request(core.memory()).status, c.status) << c.name;
    }

    sim::SimulatedCore core;
    // The status word reads back little-endian, here 0x80000018 as 18 00 00 80.
    sim::become640(core, Firmware640::LOADER, 0x80000018);
    // Bits 3 and 4 always report the firmware.
    EXPECT_EQ(core.memory().read(sim::STATUS_WORD_ADDRESS_640, 4).data, (Bytes{0x18, 0x00, 0x00, 0x80}));
    // The same core is reconfigured. For USER, the given 0x2 reads back as 0x0A, meaning bit 3 is
    // set and bit 4 is clear.
    sim::become640(core, Firmware640::USER, 0x2);
    EXPECT_EQ(core.memory().read(sim::STATUS_WORD_ADDRESS_640, 4).data, (Bytes{0x0A, 0x00, 0x00, 0x00}));
}

// Each case runs on a file system of capacity 10 holding /d/a (4 bytes). Opening /d as a directory
// or making it again fails, so adding the file also created /d.
TEST(SimulatedCoreTest, FileSystemApplyItsOpenModes)
{
    using Request = std::function<Outcome(sim::SimFileSystem&)>;
    constexpr std::uint32_t READ = sim::SimFileSystem::MODE_READ;
    constexpr std::uint32_t WRITE = sim::SimFileSystem::MODE_WRITE;
    const struct {
        const char* name;
        Request request;
        Status status;
    } cases[] = {
        {"unknown mode", [](auto& f) { return f.open(0x3, text("/d/a")); }, Status::INCORRECT_VALUE},
        {"relative path", [](auto& f) { return f.open(READ, text("d/a")); }, Status::FILE_ERROR},
        {"dot-dot element", [](auto& f) { return f.open(READ, text("/d/../d/a")); }, Status::FILE_ERROR},
        {"read a directory", [](auto& f) { return f.open(READ, text("/d")); }, Status::FILE_ERROR},
        {"list a file", [](auto& f) { return f.open(0, text("/d/a")); }, Status::FILE_ERROR},
        {"write without parent", [](auto& f) { return f.open(WRITE, text("/x/a")); }, Status::FILE_ERROR},
        {"write over a directory", [](auto& f) { return f.open(WRITE, text("/d")); }, Status::FILE_ERROR},
        {"read nothing open", [](auto& f) { return f.read(1); }, Status::FILE_NOT_OPEN},
        {"write to a file open for reading",
         [](auto& f) {
             f.open(READ, text("/d/a"));
             return f.write(Bytes{1});
         },
         Status::FILE_ERROR},
        {"read from a file open for writing",
         [](auto& f) {
             f.open(WRITE, text("/d/b"));
             return f.read(1);
         },
         Status::FILE_ERROR},
        {"remove the open file",
         [](auto& f) {
             f.open(READ, text("/d/a"));
             return f.remove(text("/d/a"));
         },
         Status::FILE_ERROR},
        {"remove the root", [](auto& f) { return f.remove(text("/")); }, Status::FILE_ERROR},
        {"make an existing directory", [](auto& f) { return f.makeDirectory(text("/d")); }, Status::FILE_ERROR},
        {"write beyond the capacity",
         [](auto& f) {
             // /d/a already uses 4 of the 10 bytes, so 7 more would make 11, which is over the
             // capacity.
             f.open(WRITE, text("/d/b"));
             return f.write(Bytes(7, 0));
         },
         Status::FILE_ERROR},
        {"write anew truncates",
         [](auto& f) {
             // The case passes only if opening the existing file for writing reports four zero
             // bytes as data. That result is mapped to OK or FILE_ERROR so it fits the status
             // table.
             const Outcome opened = f.open(WRITE, text("/d/a"));
             return opened.data == Bytes{0, 0, 0, 0} ? Outcome::ok() : Outcome::error(Status::FILE_ERROR);
         },
         Status::OK},
    };
    for (const auto& c : cases) {
        // The files are rebuilt per case, so an open file or a truncation does not leak into later
        // cases.
        sim::SimFileSystem files(10);
        files.addFile("/d/a", Bytes{1, 2, 3, 4});
        EXPECT_EQ(c.request(files).status, c.status) << c.name;
    }
}

} // namespace
