/*
 * Tracks long operations through three shared objects: the notifier hands out one live sequence at
 * a time, the sequence numbers the sub-tasks it creates, and a sub-task reports through the
 * sequence's notifier only while its id is the newest. Started and finished signals follow from
 * creating objects and from their last handle going, and are raised after locks are released.
 */
#include "core/base/progress_notifier.h"

#include <mutex>
#include <utility>

namespace core {

// Made with new since the constructor is private; it must be owned by a shared_ptr because
// getProgressSequence relies on weak_from_this.
std::shared_ptr<ProgressNotifier> ProgressNotifier::create()
{
    return std::shared_ptr<ProgressNotifier>(new ProgressNotifier());
}

ProgressController ProgressNotifier::getProgressSequence()
{
    std::shared_ptr<ProgressSequenceImpl> sequence;
    bool started = false;
    {
        std::lock_guard lock(mutex_);
        // While any handle holds the sequence it is reused; once all are gone the weak pointer
        // expires and the next call starts a fresh one.
        sequence = currentSequence_.lock();
        if (!sequence) {
            sequence.reset(new ProgressSequenceImpl(weak_from_this()));
            currentSequence_ = sequence;
            started = true;
        }
    }
    if (started) {
        sequenceStarted();
    }
    return ProgressController(std::move(sequence));
}

void ProgressNotifier::cancel()
{
    // Declared outside the lock: if this is the last reference, the sequence ends (and raises
    // sequenceFinished) after the notifier's lock is released.
    std::shared_ptr<ProgressSequenceImpl> sequence;
    std::lock_guard lock(mutex_);
    sequence = currentSequence_.lock();
    if (sequence) {
        sequence->markCancelled();
    }
}

std::shared_ptr<ProgressSequenceImpl> ProgressSequenceImpl::create()
{
    return std::shared_ptr<ProgressSequenceImpl>(new ProgressSequenceImpl({}));
}

ProgressSequenceImpl::ProgressSequenceImpl(std::weak_ptr<ProgressNotifier> notifier) : notifier_(std::move(notifier)) {}

ProgressSequenceImpl::~ProgressSequenceImpl()
{
    // Runs only once every controller and sub-task handle is gone, as each sub-task holds the
    // sequence.
    if (auto notifier = notifier_.lock()) {
        notifier->sequenceFinished();
    }
}

ProgressTask ProgressSequenceImpl::createTask(const std::string& name, std::optional<int> steps, bool cancellable)
{
    bool previousOpen = false;
    std::shared_ptr<ProgressTaskImpl> task;
    {
        std::lock_guard lock(mutex_);
        previousOpen = currentTaskOpen_;
        currentTaskOpen_ = true;
        // Bumping the id makes the new sub-task current at once, so older sub-tasks stop reaching
        // observers.
        const std::uint64_t id = ++lastTaskId_;
        task.reset(new ProgressTaskImpl(name, steps, cancellable, shared_from_this(), id));
    }
    if (auto notifier = notifier_.lock()) {
        // Example: sub-task 1 still alive when 2 is created raises taskFinished for 1 here;
        // releasing 1 later finds id 1 no longer matches 2 and raises nothing.
        if (previousOpen) {
            notifier->taskFinished();
        }
        if (steps) {
            notifier->taskStartedWithSteps(name, *steps, cancellable);
        } else {
            notifier->taskStarted(name, cancellable);
        }
    }
    return ProgressTask(std::move(task));
}

bool ProgressSequenceImpl::isCancelled() const
{
    std::shared_ptr<const std::function<bool()>> check;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_ || !cancelCheck_) {
            return cancelled_;
        }
        check = cancelCheck_;
    }
    // Asked without the lock: the check may report or cancel on this very sequence.
    if ((*check)()) {
        markCancelled();
        return true;
    }
    // Read again, since cancel may have run on another thread while the check was asked.
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void ProgressSequenceImpl::setCancelCheck(std::function<bool()> check)
{
    std::lock_guard lock(mutex_);
    cancelCheck_ = check ? std::make_shared<const std::function<bool()>>(std::move(check)) : nullptr;
}

void ProgressSequenceImpl::setText(const std::string& text) const
{
    if (auto notifier = notifier_.lock()) {
        notifier->textChanged(text);
    }
}

void ProgressSequenceImpl::markCancelled() const
{
    std::lock_guard lock(mutex_);
    cancelled_ = true;
}

void ProgressSequenceImpl::taskReleased(std::uint64_t id)
{
    bool finished = false;
    {
        std::lock_guard lock(mutex_);
        if (currentTaskOpen_ && id == lastTaskId_.load()) {
            currentTaskOpen_ = false;
            finished = true;
        }
    }
    if (finished) {
        if (auto notifier = notifier_.lock()) {
            notifier->taskFinished();
        }
    }
}

ProgressTaskImpl::ProgressTaskImpl(std::string name, std::optional<int> steps, bool cancellable,
                                   std::shared_ptr<ProgressSequenceImpl> sequence, std::uint64_t id)
    : name_(std::move(name)), steps_(steps), cancellable_(cancellable), sequence_(std::move(sequence)), id_(id)
{
}

ProgressTaskImpl::~ProgressTaskImpl()
{
    // The sequence pointer is dropped only after this body, so taskFinished precedes any
    // sequenceFinished it causes.
    sequence_->taskReleased(id_);
}

void ProgressTaskImpl::addProgress(int amount)
{
    std::lock_guard lock(mutex_);
    done_ += amount;
    if (isCurrent()) {
        if (auto notifier = sequence_->notifier()) {
            // Observers get the running total, not the amount just added.
            notifier->progressChanged(done_, name_, steps_.value_or(0), cancellable_);
        }
    }
}

int ProgressTaskImpl::done() const
{
    std::lock_guard lock(mutex_);
    return done_;
}

void ProgressTaskImpl::setText(const std::string& text) const
{
    // A superseded sub-task's text is dropped, unlike the sequence's setText.
    if (isCurrent()) {
        if (auto notifier = sequence_->notifier()) {
            notifier->textChanged(text);
        }
    }
}

void ProgressTaskImpl::sendMessage(const std::string& text) const
{
    if (isCurrent()) {
        if (auto notifier = sequence_->notifier()) {
            notifier->messageSent(text);
        }
    }
}

} // namespace core
