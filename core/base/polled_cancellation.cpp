#include "core/base/polled_cancellation.h"

#include <atomic>
#include <string>
#include <utility>

#include "core/base/progress_notifier.h"

namespace core {

// Shared by the owner, the sequence's cancel check and the notifier's observers: a check copied by a
// core thread may run after the owner is gone.
struct PolledCancellation::State {
    State(std::weak_ptr<ProgressNotifier> notifier, std::function<bool()> condition)
        : notifier(std::move(notifier)), condition(std::move(condition))
    {
    }

    // True once the condition answered true, now or earlier; the first true cancels the live sequence.
    bool poll()
    {
        if (released) {
            return false;
        }
        if (noted) {
            return true;
        }
        if (!condition()) {
            return false;
        }
        noted = true;
        if (const std::shared_ptr<ProgressNotifier> live = notifier.lock()) {
            live->cancel();
        }
        return true;
    }

    // Weak: the observers live in the notifier's own signals.
    const std::weak_ptr<ProgressNotifier> notifier;
    const std::function<bool()> condition;
    std::atomic<bool> noted{false};
    std::atomic<bool> released{false};
};

PolledCancellation::PolledCancellation(const std::shared_ptr<ProgressNotifier>& notifier,
                                       std::function<bool()> condition)
    : state_(std::make_shared<State>(notifier, std::move(condition))), controller_(notifier->getProgressSequence())
{
    const auto poll = [state = state_](auto&&...) { return state->poll(); };
    connections_.emplace_back(notifier->taskStarted.connect(poll));
    connections_.emplace_back(notifier->taskStartedWithSteps.connect(poll));
    connections_.emplace_back(notifier->progressChanged.connect(poll));
    connections_.emplace_back(notifier->textChanged.connect(poll));
    connections_.emplace_back(notifier->messageSent.connect(poll));
    // Waits that never report progress (a request's retries, a status poll) still ask for a cancel.
    controller_.getSequence()->setCancelCheck(poll);
}

PolledCancellation::~PolledCancellation()
{
    release();
}

void PolledCancellation::release()
{
    state_->released = true;
    if (const std::shared_ptr<ProgressSequenceImpl>& sequence = controller_.getSequence()) {
        sequence->setCancelCheck({});
    }
    connections_.clear();
    controller_ = ProgressController();
}

bool PolledCancellation::takeNoted()
{
    return state_->noted.exchange(false);
}

} // namespace core
