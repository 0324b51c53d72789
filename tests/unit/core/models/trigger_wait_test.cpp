/*
 * Drives waitForTriggerEnd against an in-memory device and a manual clock. The wait reads the
 * status word at the given address until bit 11 clears, pausing between reads, and stops on a read
 * error, a timeout or a cancel. Each row builds a fresh device, clock and progress sequence, so
 * read counts and sleep totals start at zero. From the table, a pause lasts 100 ms: clearing on
 * the third read costs 3 reads and 200 ms.
 */
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "core/base/progress_notifier.h"
#include "core/connection/result_device_info.h"
#include "core/models/common640/trigger_wait.h"
#include "support/test_properties.h"

namespace {

using core::ManualTimeSource;
using core::ScopedTimeSource;
using core::VoidResult;
using testing_support::MemoryDevice;
using testing_support::TestProperties;

constexpr std::uint32_t STATUS_ADDRESS = 12;
// Bit 11 of the status word, set while the trigger is still running.
constexpr std::uint32_t TRIGGER_RUNNING = 1u << 11;

TEST(TriggerWaitTest, PollsTheStatusWordUntilTheTriggerEnds)
{
    const VoidResult noResponse = VoidResult::createError("Read error!", "no answer",
                                                          core::connection::ResultDeviceInfo::get(1));
    struct Case {
        const char* name;
        int runningReads;   // reads that still see the bit set (-1: it never clears)
        bool failRead;
        std::size_t cancelAfterReads; // the caller cancels once this many reads are done (0: never)
        VoidResult expected;
        std::size_t reads;
        std::int64_t sleptMs;
    };
    const Case cases[] = {
        {"already clear", 0, false, 0, VoidResult::createOk(), 1, 0},
        {"clears on the third read", 2, false, 0, VoidResult::createOk(), 3, 200},
        {"first read fails", 0, true, 0, noResponse, 1, 0},
        {"never clears", -1, false, 0, VoidResult::createError("Trigger unfinished!", "timedout: 10100[ms]"), 101,
         10100},
        // The caller gives up after the third read: no further read, no further pause.
        {"cancelled while it runs", -1, false, 3,
         VoidResult::createError("Trigger unfinished!", "User cancelled", core::connection::ResultDeviceInfo::get(7)),
         3, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualTimeSource clock;
        ScopedTimeSource installed(clock);
        auto device = std::make_shared<MemoryDevice>();
        auto properties = TestProperties::create(device);
        // Other bits of the word stay set throughout.
        device->setWord(STATUS_ADDRESS, c.runningReads == 0 ? 0x5u : 0x5u | TRIGGER_RUNNING);
        // Counts reads inside the hook. With runningReads 2, the third read makes seen 3 and
        // clears the word, and that read already sees it clear, giving 3 reads. With -1 the hook
        // never clears it.
        int seen = 0;
        device->setReadHook([&](std::uint32_t) {
            if (c.runningReads > 0 && ++seen > c.runningReads) {
                device->setWord(STATUS_ADDRESS, 0x5u);
            }
        });
        if (c.failRead) {
            device->failReads(noResponse);
        }
        const std::shared_ptr<core::ProgressNotifier> notifier = core::ProgressNotifier::create();
        const core::ProgressController cancel = notifier->getProgressSequence().createSubTask("trigger", true);
        // Cancels once the device has served cancelAfterReads reads. With 3, the wait stops after
        // the third read without its pause, hence 200 ms, whereas a timeout takes one pause per
        // read, 101 × 100 ms.
        cancel.getSequence()->setCancelCheck(
            [&] { return c.cancelAfterReads != 0 && device->readCount() >= c.cancelAfterReads; });
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        EXPECT_EQ(core::waitForTriggerEnd(exclusive, STATUS_ADDRESS, cancel), c.expected);
        EXPECT_EQ(device->readCount(), c.reads);
        EXPECT_EQ(clock.sleptTotal(), core::milliseconds(c.sleptMs));
    }
}

} // namespace
