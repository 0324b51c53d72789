// The polled cancel of a long call, with a core thread that asks for a cancel and reports progress while
// calls start and end. Run under AddressSanitizer and ThreadSanitizer, it shows that a poll a core
// thread is inside when the call ends reaches no freed memory.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "core/base/polled_cancellation.h"
#include "core/base/progress_notifier.h"

namespace {

using core::PolledCancellation;
using core::ProgressController;
using core::ProgressNotifier;

// Spins until the flag is set; false after the time limit (far beyond what a loaded machine needs).
bool waitFor(const std::atomic<bool>& flag)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(PolledCancellationTest, ACallEndingWhileACoreThreadPollsLeavesItNothingFreed)
{
    // One call as the core thread sees it: its sequence, and how the core thread reaches the poll.
    struct Call {
        ProgressController sequence;
        bool byReport = false;
    };
    std::mutex mutex;
    Call current;
    std::atomic<int> cancelsSeen{0};

    // Stopped and joined on leaving, also when an assertion ends the test early.
    const std::jthread coreThread([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            Call call;
            {
                std::lock_guard lock(mutex);
                call = current;
            }
            if (!call.sequence.getSequence()) {
                std::this_thread::yield();
                continue;
            }
            // A wait that asks the sequence directly, or a step that reports progress to observers.
            const bool cancelled = call.byReport ? call.sequence.createSubTask("step", false).isCancelled()
                                                 : call.sequence.getSequence()->isCancelled();
            if (cancelled) {
                std::lock_guard lock(mutex);
                if (current.sequence.getSequence() == call.sequence.getSequence()) {
                    current = {};
                    ++cancelsSeen;
                }
            }
        }
    });

    constexpr int calls = 200;
    for (int i = 0; i < calls; ++i) {
        // The condition holds the core thread inside the poll until the call's owner is gone, then
        // answers yes: what follows in the poll runs after the owner's end.
        struct Gate {
            std::atomic<bool> polling{false};
            std::atomic<bool> ownerGone{false};
        };
        const auto gate = std::make_shared<Gate>();
        const std::shared_ptr<ProgressNotifier> notifier = ProgressNotifier::create();
        auto owner = std::make_unique<PolledCancellation>(notifier, [gate] {
            gate->polling = true;
            return waitFor(gate->ownerGone);
        });
        {
            std::lock_guard lock(mutex);
            current = {owner->controller(), i % 2 == 1};
        }
        ASSERT_TRUE(waitFor(gate->polling)) << "call " << i;
        owner.reset();
        gate->ownerGone = true;
        // The core thread still finishes its ask, on a sequence the call no longer holds.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (cancelsSeen <= i && std::chrono::steady_clock::now() < limit) {
            std::this_thread::yield();
        }
        ASSERT_EQ(cancelsSeen, i + 1) << "call " << i;
    }
}

} // namespace
