/*
 * Runs sleepUnlessCancelled against a manual clock installed for each case. The cancel check turns
 * true once a set amount of clock time has passed, and each case checks both the returned flag and
 * the total sleep the clock recorded.
 */
#include <gtest/gtest.h>

#include "core/base/cancellable_sleep.h"
#include "core/base/progress_notifier.h"

namespace {

using core::milliseconds;

TEST(CancellableSleepTest, SleepsInStepsUntilCancelled)
{
    // cancelAfter is the clock time after start at which the check answers yes. The expected
    // sleeps fit steps of 100 ms: a cancel at 250 of 2000 is seen at the step ending at 300, and a
    // cancel at 150 of 200 only once the last step ends at 200.
    const struct {
        const char* name;
        core::DurationNs duration;
        core::DurationNs cancelAfter;
        bool cancelled;
        core::DurationNs slept;
    } cases[] = {
        {"no cancel: the whole duration", milliseconds(2000), milliseconds(60'000), false, milliseconds(2000)},
        {"a last step shorter than the others", milliseconds(250), milliseconds(60'000), false, milliseconds(250)},
        {"cancelled before: no sleep", milliseconds(2000), 0, true, 0},
        {"cancelled meanwhile: at the next step", milliseconds(2000), milliseconds(250), true, milliseconds(300)},
        {"cancelled during the last step", milliseconds(200), milliseconds(150), true, milliseconds(200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::ManualTimeSource clock;
        core::ScopedTimeSource installed{clock};
        const core::TimePointNs start = clock.now();
        const std::shared_ptr<core::ProgressNotifier> notifier = core::ProgressNotifier::create();
        const core::ProgressController task = notifier->getProgressSequence().createSubTask("waiting", false);
        // Captures the case and the clock by reference, so each ask reads how much time the sleep
        // has advanced the installed clock so far.
        task.getSequence()->setCancelCheck([&] { return clock.now() - start >= c.cancelAfter; });
        EXPECT_EQ(core::sleepUnlessCancelled(c.duration, task), c.cancelled);
        EXPECT_EQ(clock.sleptTotal(), c.slept);
    }
}

} // namespace
