#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/block_recycler.h"
#include "core/base/time_source.h"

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

} // namespace
