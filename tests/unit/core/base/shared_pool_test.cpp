#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include <boost/iterator/counting_iterator.hpp>
#include <gtest/gtest.h>

#include "core/base/shared_pool.h"
#include "support/child_process.h"

namespace {

// What one parallel loop over many indices did.
struct LoopRecord {
    bool everyIndexOnce = false;
    bool onCallingThreadOnly = false;
};

LoopRecord runLoop()
{
    std::vector<std::atomic<int>> visits(20'000);
    std::atomic<bool> elsewhere{false};
    const std::thread::id caller = std::this_thread::get_id();
    using Index = boost::counting_iterator<std::size_t>;
    core::parallelForEach(Index(0), Index(visits.size()), [&](std::size_t i) {
        visits[i].fetch_add(1, std::memory_order_relaxed);
        if (std::this_thread::get_id() != caller) {
            elsewhere.store(true, std::memory_order_relaxed);
        }
    });
    LoopRecord record;
    record.everyIndexOnce =
        std::all_of(visits.begin(), visits.end(), [](const std::atomic<int>& count) { return count.load() == 1; });
    record.onCallingThreadOnly = !elsewhere.load();
    return record;
}

// 0 when this process is a forked child whose loops run whole on the calling thread.
int checkForkedChild()
{
    const LoopRecord record = runLoop();
    return !core::sharedPoolUsable() && record.everyIndexOnce && record.onCallingThreadOnly ? 0 : 1;
}

// A child made by fork() after the pool ran has none of its threads: it loops on its own thread, and so
// does the child's own child, while the parent keeps its pool.
TEST(SharedPoolTest, ForkedChildrenLoopOnTheirOwnThread)
{
    ASSERT_TRUE(core::sharedPoolUsable());
    ASSERT_TRUE(runLoop().everyIndexOnce);
    const int code = testing_support::runInLimitedChildProcess([] {
        if (checkForkedChild() != 0) {
            return 1;
        }
        return testing_support::runInChildProcess(checkForkedChild) == 0 ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(core::sharedPoolUsable());
    EXPECT_TRUE(runLoop().everyIndexOnce);
}

} // namespace
