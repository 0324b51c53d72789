#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "core/base/block_recycler.h"
#include "core/base/time_source.h"
#include "support/child_process.h"

namespace {

using core::BlockRecycler;

constexpr std::size_t FRAME = 256 * 1024;

std::vector<void*> takeBlocks(BlockRecycler& recycler, std::size_t count, std::size_t bytes)
{
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < count; ++i) {
        blocks.push_back(recycler.take(bytes));
        // Writable in full.
        std::memset(blocks.back(), 0x5A, bytes);
    }
    return blocks;
}

void giveBlocks(BlockRecycler& recycler, const std::vector<void*>& blocks, std::size_t bytes)
{
    for (void* block : blocks) {
        recycler.give(block, bytes);
    }
}

// Batches of blocks in flight, made and released again and again: after the first batch every block is
// one that was released before, however many are in flight at once.
TEST(BlockRecyclerTest, BatchesReuseTheBlocksOfTheFirst)
{
    core::ManualTimeSource clock;
    const core::ScopedTimeSource useClock(clock);
    for (const std::size_t inFlight : {1u, 4u, 16u}) {
        BlockRecycler recycler;
        const std::vector<void*> first = takeBlocks(recycler, inFlight, FRAME);
        giveBlocks(recycler, first, FRAME);
        EXPECT_EQ(recycler.keptBytes(), inFlight * FRAME);
        const std::set<void*> firstSet(first.begin(), first.end());
        for (int batch = 0; batch < 5; ++batch) {
            clock.advance(BlockRecycler::DEMAND_WINDOW_NS / 4);
            const std::vector<void*> blocks = takeBlocks(recycler, inFlight, FRAME);
            EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()), firstSet) << inFlight << " in flight";
            giveBlocks(recycler, blocks, FRAME);
        }
    }
}

// What is kept follows the demand: a burst's blocks stay while it may come again, and go once a whole
// window has passed with less in use. Blocks below the size worth keeping are never kept.
TEST(BlockRecyclerTest, KeepsNoMoreThanTheRecentDemand)
{
    core::ManualTimeSource clock;
    const core::ScopedTimeSource useClock(clock);
    BlockRecycler recycler;

    giveBlocks(recycler, takeBlocks(recycler, 8, BlockRecycler::MIN_KEPT_BYTES - 1), BlockRecycler::MIN_KEPT_BYTES - 1);
    EXPECT_EQ(recycler.keptBytes(), 0u);

    giveBlocks(recycler, takeBlocks(recycler, 8, FRAME), FRAME);
    EXPECT_EQ(recycler.keptBytes(), 8 * FRAME);

    // One block a while, for the rest of this window and the whole next one: the burst is still recent.
    clock.advance(BlockRecycler::DEMAND_WINDOW_NS / 2);
    giveBlocks(recycler, takeBlocks(recycler, 1, FRAME), FRAME);
    clock.advance(BlockRecycler::DEMAND_WINDOW_NS);
    giveBlocks(recycler, takeBlocks(recycler, 1, FRAME), FRAME);
    EXPECT_EQ(recycler.keptBytes(), 8 * FRAME);

    // A whole window with one block in use at most: the rest go.
    clock.advance(BlockRecycler::DEMAND_WINDOW_NS);
    giveBlocks(recycler, takeBlocks(recycler, 1, FRAME), FRAME);
    EXPECT_EQ(recycler.keptBytes(), FRAME);

    // Long idle: the demand is what was in use meanwhile, which was nothing.
    clock.advance(10 * BlockRecycler::DEMAND_WINDOW_NS);
    const std::vector<void*> one = takeBlocks(recycler, 1, FRAME);
    clock.advance(2 * BlockRecycler::DEMAND_WINDOW_NS);
    giveBlocks(recycler, one, FRAME);
    EXPECT_EQ(recycler.keptBytes(), FRAME);
    clock.advance(2 * BlockRecycler::DEMAND_WINDOW_NS);
    giveBlocks(recycler, takeBlocks(recycler, 1, 2 * FRAME), 2 * FRAME);
    EXPECT_EQ(recycler.keptBytes(), 2 * FRAME);
}

// Frames of a new size: the blocks of the old size make room for them rather than being kept beside them.
TEST(BlockRecyclerTest, BlocksOfAnotherSizeMakeRoom)
{
    core::ManualTimeSource clock;
    const core::ScopedTimeSource useClock(clock);
    BlockRecycler recycler;
    giveBlocks(recycler, takeBlocks(recycler, 4, FRAME), FRAME);
    const std::vector<void*> larger = takeBlocks(recycler, 2, 2 * FRAME);
    EXPECT_EQ(recycler.keptBytes(), 0u);
    giveBlocks(recycler, larger, 2 * FRAME);
    EXPECT_EQ(recycler.keptBytes(), 4 * FRAME);
    const std::vector<void*> again = takeBlocks(recycler, 2, 2 * FRAME);
    EXPECT_EQ(std::set<void*>(again.begin(), again.end()), std::set<void*>(larger.begin(), larger.end()));
    giveBlocks(recycler, again, 2 * FRAME);
}

// The times a trimmer was asked for, and what it answers.
struct TrimmerRecord {
    std::vector<core::TimePointNs> asked;
    bool answer = true;
};
TrimmerRecord trimmerRecord;

bool recordingTrimmer(core::TimePointNs due) noexcept
{
    trimmerRecord.asked.push_back(due);
    return trimmerRecord.answer;
}

// Whether the page at `address` is still mapped into the process: a block given back must leave it, not
// stay in a heap.
bool mapped(const void* address)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* const start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) / page * page);
    unsigned char resident = 0;
    return ::mincore(start, page, &resident) == 0 || errno != ENOMEM;
}

// A burst, then no call at all: the trimmer is asked once, for the end of the window, and the trims it
// makes then give the burst's blocks back, out of the process, once a whole window has passed with
// none of them in use.
TEST(BlockRecyclerTest, ABurstGoesBackWithoutAFurtherCall)
{
    core::ManualTimeSource clock(1'000'000'000, false);
    const core::ScopedTimeSource useClock(clock);
    trimmerRecord = {};
    BlockRecycler recycler;
    recycler.setTrimmer(&recordingTrimmer);

    const std::vector<void*> burst = takeBlocks(recycler, 16, FRAME);
    giveBlocks(recycler, burst, FRAME);
    EXPECT_EQ(recycler.keptBytes(), 16 * FRAME);
    const core::TimePointNs windowEnd = clock.now() + BlockRecycler::DEMAND_WINDOW_NS;
    EXPECT_EQ(trimmerRecord.asked, std::vector<core::TimePointNs>{windowEnd});

    // Before the window ends, and when it ends: the burst may come again.
    EXPECT_EQ(recycler.trim(), windowEnd);
    clock.set(windowEnd);
    EXPECT_EQ(recycler.trim(), windowEnd + BlockRecycler::DEMAND_WINDOW_NS);
    EXPECT_EQ(recycler.keptBytes(), 16 * FRAME);

    // A whole window without a block in use.
    clock.advance(BlockRecycler::DEMAND_WINDOW_NS);
    EXPECT_EQ(recycler.trim(), core::TIME_POINT_MAX);
    EXPECT_EQ(recycler.keptBytes(), 0u);
    for (void* block : burst) {
        if (BlockRecycler::LARGE_BLOCKS_ARE_MAPPINGS) {
            EXPECT_FALSE(mapped(block));
        }
    }

    // Blocks kept again ask for a trim again.
    giveBlocks(recycler, takeBlocks(recycler, 1, FRAME), FRAME);
    EXPECT_EQ(trimmerRecord.asked.size(), 2u);
    EXPECT_EQ(recycler.keptBytes(), FRAME);
}

// A trimmer that declines (a pool without a worker) is asked again when blocks are next kept, until one
// takes the job; then it is not asked again while blocks stay kept.
TEST(BlockRecyclerTest, ATrimmerThatDeclinesIsAskedAgain)
{
    core::ManualTimeSource clock;
    const core::ScopedTimeSource useClock(clock);
    trimmerRecord = {};
    trimmerRecord.answer = false;
    BlockRecycler recycler;
    recycler.setTrimmer(&recordingTrimmer);
    const std::vector<void*> blocks = takeBlocks(recycler, 4, FRAME);
    giveBlocks(recycler, {blocks[0], blocks[1]}, FRAME);
    EXPECT_EQ(trimmerRecord.asked.size(), 2u);
    trimmerRecord.answer = true;
    giveBlocks(recycler, {blocks[2], blocks[3]}, FRAME);
    EXPECT_EQ(trimmerRecord.asked.size(), 3u);
    EXPECT_EQ(recycler.keptBytes(), 4 * FRAME);
}

// A child made by fork() while the process's recycler kept blocks: its recycler starts empty, and reuses
// the blocks of the child's own calls, as the parent's does, rather than mapping each anew.
TEST(BlockRecyclerTest, AForkedChildRecyclesItsOwnBlocks)
{
    constexpr std::size_t BLOCK = 1 << 20;
    void* const parentBlock = core::takeRecycledBlock(BLOCK);
    core::giveRecycledBlock(core::takeRecycledBlock(BLOCK), BLOCK);
    ASSERT_GT(core::recycledBlockBytesKept(), 0u);
    EXPECT_TRUE(testing_support::waitForOtherThreadsToSleep());
    const int code = testing_support::runInLimitedChildProcess([parentBlock] {
        if (core::recycledBlockBytesKept() != 0) {
            return 1;
        }
        // A block the parent took comes back here too.
        core::giveRecycledBlock(parentBlock, BLOCK);
        void* const first = core::takeRecycledBlock(BLOCK);
        core::giveRecycledBlock(first, BLOCK);
        if (core::recycledBlockBytesKept() != BLOCK) {
            return 2;
        }
        void* const second = core::takeRecycledBlock(BLOCK);
        core::giveRecycledBlock(second, BLOCK);
        return first == second ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    core::giveRecycledBlock(parentBlock, BLOCK);
}

} // namespace
