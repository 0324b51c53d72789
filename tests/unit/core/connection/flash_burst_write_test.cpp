// Flash writes of the 640-class device interface against the simulated core: sectors on absolute
// 64 KiB boundaries, one burst each, the bounded repeat of a failing sector, and a whole image
// written and read back.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/result_device_info.h"
#include "support/connection_checks.h"
#include "support/device_640_fixture.h"

namespace {

using core::VoidResult;
using core::connection::AddressRange;
using core::connection::RUDEPacket;
using Bytes = std::vector<std::uint8_t>;
using Command = RUDEPacket::Command;
using testing_support::expectError;

// Builds deterministic test data whose bytes change with both the index and the seed, so data from
// different cases or sectors cannot match by accident.
Bytes burstPattern(std::size_t size, std::uint32_t seed)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) ^ (i >> 8));
    }
    return bytes;
}

// Counts occurrences by restarting the search one character after each hit, so overlapping matches
// are counted as well.
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

class FlashBurstWriteTest : public testing_support::Device640Fixture {
protected:
    // The bursts opened: address and payload (the size in words, big-endian).
    std::vector<std::pair<std::uint32_t, Bytes>> burstStarts() const
    {
        std::vector<std::pair<std::uint32_t, Bytes>> starts;
        for (const RUDEPacket& request : sentWithCommand(Command::FLASH_BURST_START)) {
            const auto payload = request.getPayloadData();
            starts.emplace_back(request.getAddress(), Bytes(payload.begin(), payload.end()));
        }
        return starts;
    }

    // Returns the address of every burst end sent since the fixture started; callers compare these
    // against the burst starts.
    std::vector<std::uint32_t> burstEnds() const
    {
        std::vector<std::uint32_t> ends;
        for (const RUDEPacket& request : sentWithCommand(Command::FLASH_BURST_END)) {
            ends.push_back(request.getAddress());
        }
        return ends;
    }
};

TEST_F(FlashBurstWriteTest, SectorsFollowAbsoluteBoundaries)
{
    using Starts = std::vector<std::pair<std::uint32_t, Bytes>>;
    // The expected starts follow from 64 KiB boundaries. In the first case, 0x8000 bytes fill up
    // to 0x00400000 (0x2000 words), then a full 0x10000 sector (0x4000 words), then the remaining
    // 0x8000 bytes. In the second case, four bytes fall on each side of 0xD0020000. In the third,
    // 252 bytes are 63 words.
    const struct {
        const char* name;
        std::uint32_t address;
        std::size_t size;
        Starts starts;
    } cases[] = {
        {"from the middle of a sector across three",
         0x003F8000,
         0x20000,
         {{0x003F8000, {0x00, 0x00, 0x20, 0x00}},
          {0x00400000, {0x00, 0x00, 0x40, 0x00}},
          {0x00410000, {0x00, 0x00, 0x20, 0x00}}}},
        {"one word on each side of a boundary",
         0xD001FFFC,
         8,
         {{0xD001FFFC, {0, 0, 0, 1}}, {0xD0020000, {0, 0, 0, 1}}}},
        {"one chunk", 0xD0000000, 252, {{0xD0000000, {0, 0, 0, 63}}}},
    };
    std::uint32_t seed = 0;
    for (const auto& c : cases) {
        // The fixture's sent requests, burst counter and log add up across cases, so each case
        // takes a snapshot first and checks only the difference.
        core.clearFaults();
        const std::size_t sentBefore = sent().size();
        const std::uint64_t burstsBefore = status->burstCount();
        const std::size_t logBefore = count(log.text(), "burst next sector");
        const Bytes data = burstPattern(c.size, ++seed);

        ASSERT_TRUE(device->write(data, c.address, progress).isOk()) << c.name;
        EXPECT_EQ(core.memory().peek(c.address, data.size()), data) << c.name;

        const Starts starts = burstStarts();
        ASSERT_GE(starts.size(), c.starts.size()) << c.name;
        // Only the last starts belong to this case, so the expected count is taken from the end of
        // the list.
        EXPECT_EQ(Starts(starts.end() - static_cast<std::ptrdiff_t>(c.starts.size()), starts.end()), c.starts)
            << c.name;
        std::vector<std::uint32_t> ends = burstEnds();
        ends.erase(ends.begin(), ends.end() - static_cast<std::ptrdiff_t>(c.starts.size()));
        for (std::size_t i = 0; i < ends.size(); ++i) {
            EXPECT_EQ(ends[i], c.starts[i].first) << c.name;
        }
        // The burst counter rises once per sector.
        EXPECT_EQ(status->burstCount() - burstsBefore, c.starts.size()) << c.name;
        // The "burst next sector" line is logged on each move to a new sector, so it appears once
        // fewer than there are sectors.
        EXPECT_EQ(count(log.text(), "burst next sector") - logBefore, c.starts.size() - 1) << c.name;
        // Each sector: its burst start, its data in chunks of 252 bytes, its burst end; nothing repeated.
        std::size_t requests = 0;
        for (const auto& [first, words] : c.starts) {
            // The payload is the word count, most significant byte first; times four it gives the
            // sector's byte count.
            const std::uint32_t bytes = 4 * (std::uint32_t{words[0]} << 24 | std::uint32_t{words[1]} << 16 |
                                             std::uint32_t{words[2]} << 8 | words[3]);
            // For example, a 0x8000-byte sector needs 131 chunks of up to 252 bytes (130 full and
            // one of 8), plus its start and end: 133 requests.
            requests += 2 + (bytes + 251) / 252;
        }
        EXPECT_EQ(sent().size() - sentBefore, requests) << c.name;
    }
}

TEST_F(FlashBurstWriteTest, WritesOutsideFlashSendNoBursts)
{
    const Bytes words = burstPattern(8, 3);
    ASSERT_TRUE(device->write(words, 0x00000100, progress).isOk());
    // 0xE0000000 is also outside flash, so like 0x100 it is written with plain WRITE requests
    // only.
    ASSERT_TRUE(device->write(burstPattern(256, 4), 0xE0000000, progress).isOk());
    EXPECT_TRUE(burstStarts().empty());
    EXPECT_TRUE(burstEnds().empty());
    EXPECT_EQ(status->burstCount(), 0u);
    EXPECT_EQ(sentWithCommand(Command::WRITE).size(), 4u); // two words, then 248 + 8 bytes
    EXPECT_EQ(core.memory().peek(0x100, 8), words);
}

TEST_F(FlashBurstWriteTest, FlashRequestsWaitLongerThanPlainOnes)
{
    // Every request of a flash write is given 5 s: answers after 4.5 s need no repeat.
    core.injectFault(sim::Fault::slow(core::milliseconds(4500), 3));
    ASSERT_TRUE(device->write(burstPattern(4, 1), 0xD0000000, progress).isOk());
    // One burst start, one data chunk and one burst end: three requests, none of them sent twice.
    EXPECT_EQ(sent().size(), 3u);
    // A plain write gives up on its request after 1 s and sends it again.
    core.injectFault(sim::Fault::slow(core::milliseconds(1500), 1));
    ASSERT_TRUE(device->write(burstPattern(4, 2), 0x100, progress).isOk());
    // The late request and its repeat add two requests.
    EXPECT_EQ(sent().size(), 5u);
}

TEST_F(FlashBurstWriteTest, FailingSectorIsRepeatedAtMostThreeTimes)
{
    // The fault is limited to WRITE, so only the data chunks are refused and the burst start and
    // end go through.
    const auto refusedWrites = [](unsigned times) {
        return sim::Fault::errorStatus(sim::Status::OPERATION_UNAVAILABLE, times).only(Command::WRITE);
    };
    const std::string refusal = "RUDE response error code: 0x07 - OPERATION_UNAVAILABLE address: 0xD0000000";
    const struct {
        const char* name;
        sim::Fault fault;
        std::size_t starts;
        std::size_t ends;
        std::string message; // empty: success
        std::string detail;
        int code;
    } cases[] = {
        {"one failed attempt", refusedWrites(1), 2, 1, "", "", 0},
        {"two failed attempts", refusedWrites(2), 3, 1, "", "", 0},
        {"three failed attempts end the write with the last error", refusedWrites(3), 3, 0, "Write error!", refusal, 6},
        // A connection marked lost is not attempted again.
        {"too many errors in the data", sim::Fault::errorStatus(sim::Status::WRONG_CHECKSUM, 5).only(Command::WRITE), 1,
         0, "Too many errors!", "5 errors in last 8 packets", 2},
        {"busy burst start", sim::Fault::busy(20).only(Command::FLASH_BURST_START), 20, 0, "Camera is busy!",
         "busyDelayTotal: 10000ms", 3},
        {"burst end repeated after a transfer error",
         sim::Fault::errorStatus(sim::Status::WRONG_CHECKSUM, 1).only(Command::FLASH_BURST_END), 1, 2, "", "", 0},
        {"burst end refused",
         sim::Fault::errorStatus(sim::Status::INCORRECT_VALUE, 1).only(Command::FLASH_BURST_END), 1, 1,
         "Write error!", "RUDE response error code: 0x08 - INCORRECT VALUE address: 0xD0000000", 5},
    };
    // Each case writes 504 bytes, two chunks in the one sector at 0xD0000000. A refused data chunk
    // abandons the attempt without a burst end and sends a new burst start, which is why three
    // refusals give three starts and no end.
    for (const auto& c : cases) {
        core.clearFaults();
        // The link is attached again before each case, so each case starts on the fixture's link.
        protocol->setDataLink(link);
        const std::size_t startsBefore = burstStarts().size();
        const std::size_t endsBefore = burstEnds().size();
        const std::uint64_t burstsBefore = status->burstCount();
        const std::size_t retriesBefore = count(log.text(), "trying failed sector again");
        core.injectFault(c.fault);
        const Bytes data = burstPattern(504, 5);

        const VoidResult result = device->write(data, 0xD0000000, progress);
        if (c.message.empty()) {
            EXPECT_TRUE(result.isOk()) << c.name << ": " << result.getDetail();
            EXPECT_EQ(core.memory().peek(0xD0000000, data.size()), data) << c.name;
        } else {
            expectError(result, c.message, c.detail, c.code, c.name);
        }
        EXPECT_EQ(burstStarts().size() - startsBefore, c.starts) << c.name;
        EXPECT_EQ(burstEnds().size() - endsBefore, c.ends) << c.name;
        // The counter rises by one for the sector however many burst starts it took.
        EXPECT_EQ(status->burstCount() - burstsBefore, 1u) << c.name;
        // Only refused data writes lead to a sector retry; faults on the burst start or end leave
        // a single attempt and no retry line.
        const std::size_t attempts = c.fault.command == Command::WRITE ? c.starts : 1;
        EXPECT_EQ(count(log.text(), "trying failed sector again") - retriesBefore, attempts - 1) << c.name;
    }
    const std::string lines = log.text();
    // The address 0xD0000000 is logged in decimal. The second retry line appears only in the cases
    // with two or three refused writes.
    EXPECT_NE(lines.find("[DEBUG] burst write failed in sector with address - 3489660928, trying failed sector "
                         "again, retry number: 2"),
              std::string::npos);
}

TEST_F(FlashBurstWriteTest, CancellingStopsAtTheNextRequest)
{
    // The write begins 252 bytes into a sector. The first sector then holds 0x10000 - 252 bytes,
    // which is 260 chunks, so request 0 is its burst start, requests 1 to 260 are data, 261 is its
    // burst end, and the 8 bytes left go to the next sector.
    const struct {
        const char* name;
        std::size_t cancelAt; // the request during which the cancel arrives
        std::size_t requests;
        int progress;
    } cases[] = {
        {"during the burst start", 0, 1, 0},
        // Cancelled inside the data: that attempt ends, and the next attempt's first check reports it.
        {"during the first data chunk", 1, 2, 252},
        {"during the burst end of the first sector", 261, 262, 0x10000 - 252},
    };
    for (const auto& c : cases) {
        // A fresh notifier and subtask for each case make the progress count cover only that case.
        notifier = core::ProgressNotifier::create();
        progress = notifier->getProgressSequence().createSubTask("flash", true);
        core.clearFaults();
        const std::size_t before = sent().size();
        cancelAtRequest(c.cancelAt);
        const VoidResult result = device->write(burstPattern(0x10000 - 252 + 8, 6), 0xD0000000 + 252, progress);
        expectError(result, "Write error!", "User cancelled", 7, c.name);
        EXPECT_EQ(sent().size() - before, c.requests) << c.name;
        // Cancelling during the first sector's burst end still counts all of that sector's bytes
        // as done, and the next sector is never started.
        EXPECT_EQ(progressDone(), c.progress) << c.name;
    }
}

TEST_F(FlashBurstWriteTest, ImageIsWrittenAndReadBackByteExact)
{
    // 256 KiB from the middle of a sector: five bursts, each closed only once complete.
    const Bytes image = burstPattern(0x40000, 11);
    // From 0x003F8000 the 256 KiB split into 0x8000, three full sectors of 0x10000, and 0x8000
    // again.
    const std::uint32_t address = 0x003F8000;
    ASSERT_TRUE(device->write(image, address, progress).isOk());
    EXPECT_EQ(status->burstCount(), 5u);
    EXPECT_EQ(progressDone(), 0x40000);
    EXPECT_FALSE(core.memory().isFlashBurstOpen());

    // The range includes its end, so 0x3FFFF past the start covers exactly 0x40000 bytes.
    const auto back = device->readAddressRange(AddressRange{address, address + 0x3FFFF}, {});
    ASSERT_TRUE(back.isOk()) << back.getDetail();
    EXPECT_TRUE(back.value() == image);
    EXPECT_TRUE(core.memory().peek(address, image.size()) == image);
}

} // namespace
