/*
 * Implements the progress handles as thin forwarders. A ProgressTask passes each call to its
 * shared ProgressTaskImpl when it has one; a ProgressController passes reports to task_ and the
 * creation of sub-tasks to sequence_. An empty impl or sequence makes each call do nothing and
 * each check answer false. A controller built from a task reads its sequence from that task, so
 * its reports and its new sub-tasks go to the same sequence.
 */
#include "core/base/progress_controller.h"

#include <utility>

#include "core/base/progress_notifier.h"

namespace core {

ProgressTask::ProgressTask(std::shared_ptr<ProgressTaskImpl> impl) : impl_(std::move(impl)) {}

void ProgressTask::addProgress(int amount) const
{
    // An empty handle drops the amount; this is how a null controller stays silent.
    if (impl_) {
        impl_->addProgress(amount);
    }
}

bool ProgressTask::addProgressAndCheckCancel(int amount) const
{
    addProgress(amount);
    return isCancelled();
}

bool ProgressTask::isCancelled() const
{
    return impl_ && impl_->isCancelled();
}

void ProgressTask::setText(const std::string& text) const
{
    if (impl_) {
        impl_->setText(text);
    }
}

void ProgressTask::sendMessage(const std::string& text) const
{
    if (impl_) {
        impl_->sendMessage(text);
    }
}

ProgressController::ProgressController(std::shared_ptr<ProgressSequenceImpl> sequence) : sequence_(std::move(sequence)) {}

// An empty task gives neither sequence nor task, that is, a null controller.
ProgressController::ProgressController(ProgressTask task)
    : sequence_(task.isEmpty() ? nullptr : task.getImpl()->sequence()), task_(std::move(task))
{
}

ProgressController ProgressController::createSubTask(const std::string& name, int steps, bool cancellable) const
{
    if (!sequence_) {
        return {};
    }
    // The new controller counts steps again, even when this one came from withoutSteps.
    return ProgressController(sequence_->createTask(name, steps, cancellable));
}

ProgressController ProgressController::createSubTask(const std::string& name, bool cancellable) const
{
    if (!sequence_) {
        return {};
    }
    return ProgressController(sequence_->createTask(name, std::nullopt, cancellable));
}

void ProgressController::addProgress(int amount) const
{
    // A withoutSteps view drops only the amount; cancel checks, messages and text still go
    // through.
    if (countsSteps_) {
        task_.addProgress(amount);
    }
}

bool ProgressController::addProgressAndCheckCancel(int amount) const
{
    addProgress(amount);
    return isCancelled();
}

ProgressController ProgressController::withoutSteps() const
{
    // A copy shares the same task and sequence, so cancels seen through either view match.
    ProgressController view = *this;
    view.countsSteps_ = false;
    return view;
}

bool ProgressController::isCancelled() const
{
    return task_.isCancelled();
}

void ProgressController::sendMessage(const std::string& text) const
{
    task_.sendMessage(text);
}

void ProgressController::setText(const std::string& text) const
{
    // A sub-task's text goes through the task, which shows it only while current; with no task the
    // sequence takes it directly, and a null controller drops it.
    if (!task_.isEmpty()) {
        task_.setText(text);
    } else if (sequence_) {
        sequence_->setText(text);
    }
}

} // namespace core
