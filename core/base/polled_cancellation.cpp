#include "core/base/polled_cancellation.h"

#include <string>
#include <utility>

#include "core/base/progress_notifier.h"

namespace core {

PolledCancellation::PolledCancellation(const std::shared_ptr<ProgressNotifier>& notifier,
                                       std::function<bool()> condition)
    : notifier_(notifier), condition_(std::move(condition)), controller_(notifier_->getProgressSequence())
{
    ProgressNotifier& observed = *notifier_;
    connections_.emplace_back(observed.taskStarted.connect([this](const std::string&, bool) { poll(); }));
    connections_.emplace_back(
        observed.taskStartedWithSteps.connect([this](const std::string&, int, bool) { poll(); }));
    connections_.emplace_back(
        observed.progressChanged.connect([this](int, const std::string&, const int&, bool) { poll(); }));
    connections_.emplace_back(observed.textChanged.connect([this](const std::string&) { poll(); }));
    connections_.emplace_back(observed.messageSent.connect([this](const std::string&) { poll(); }));
    // Waits that never report progress (a request's retries, a status poll) still ask for a cancel.
    controller_.getSequence()->setCancelCheck([this] { return poll(); });
}

PolledCancellation::~PolledCancellation()
{
    release();
}

void PolledCancellation::release()
{
    if (const std::shared_ptr<ProgressSequenceImpl>& sequence = controller_.getSequence()) {
        sequence->setCancelCheck({});
    }
    connections_.clear();
    controller_ = ProgressController();
}

bool PolledCancellation::poll()
{
    if (noted_) {
        return true;
    }
    if (!condition_()) {
        return false;
    }
    noted_ = true;
    notifier_->cancel();
    return true;
}

} // namespace core
