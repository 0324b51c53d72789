#pragma once
// The shared objects behind the progress handles. A ProgressNotifier (one per task manager, shared by
// the managers of one property set) owns the signals observers connect to and the live sequence. A
// ProgressSequenceImpl is one long operation, possibly spanning several tasks; it lives as long as any
// handle holds it. A ProgressTaskImpl is one sub-task of a sequence, current until a newer sub-task of
// the same sequence is created.
//
// Signals are raised synchronously on the reporting thread. progressChanged is raised while the
// sub-task's lock is held (its slots must not report on the same sub-task); every other signal with no
// progress lock held. Lock order: the notifier's lock before a sequence's lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/signals2/signal.hpp>

#include "core/base/progress_controller.h"
#include "core/base/tracked_timed_mutex.h"

namespace core {

class ProgressNotifier : public std::enable_shared_from_this<ProgressNotifier> {
public:
    static std::shared_ptr<ProgressNotifier> create();

    ProgressNotifier(const ProgressNotifier&) = delete;
    ProgressNotifier& operator=(const ProgressNotifier&) = delete;

    // A controller of the live sequence; when none lives, a new one is made and sequenceStarted raised.
    ProgressController getProgressSequence();
    // Marks the live sequence, if any, cancelled. Nothing happens without one.
    void cancel();

    boost::signals2::signal<void()> sequenceStarted;
    boost::signals2::signal<void()> sequenceFinished;
    boost::signals2::signal<void(const std::string&)> textChanged;
    boost::signals2::signal<void(const std::string&)> messageSent;
    // name, step count, cancellable
    boost::signals2::signal<void(const std::string&, int, bool)> taskStartedWithSteps;
    // name, cancellable
    boost::signals2::signal<void(const std::string&, bool)> taskStarted;
    // steps done so far, name, step count (0 when none was given), cancellable
    boost::signals2::signal<void(int, const std::string&, const int&, bool)> progressChanged;
    boost::signals2::signal<void()> taskFinished;

private:
    ProgressNotifier() = default;

    TrackedTimedMutex mutex_;
    std::weak_ptr<ProgressSequenceImpl> currentSequence_;
};

class ProgressSequenceImpl : public std::enable_shared_from_this<ProgressSequenceImpl> {
public:
    // A sequence without notifier, for callers outside any task manager: it reports nothing and is
    // never cancelled.
    static std::shared_ptr<ProgressSequenceImpl> create();

    ~ProgressSequenceImpl();
    ProgressSequenceImpl(const ProgressSequenceImpl&) = delete;
    ProgressSequenceImpl& operator=(const ProgressSequenceImpl&) = delete;

    // Makes the new current sub-task. A previous sub-task still alive is reported finished first.
    ProgressTask createTask(const std::string& name, std::optional<int> steps, bool cancellable);

    // True once the sequence was cancelled. Until then the installed cancel check, if any, is asked
    // first; when it answers true the sequence is cancelled for good.
    bool isCancelled() const;
    // Installs the check that isCancelled asks (empty removes it). It runs on whatever thread asks,
    // with no progress lock held, so it may look at state the waiting caller owns (a pending user
    // interrupt) without a thread of its own.
    void setCancelCheck(std::function<bool()> check);
    // Raises textChanged whatever sub-task is current.
    void setText(const std::string& text) const;

    // The id of the most recently created sub-task (0 before the first).
    std::uint64_t lastTaskId() const { return lastTaskId_.load(); }
    std::shared_ptr<ProgressNotifier> notifier() const { return notifier_.lock(); }

private:
    friend class ProgressNotifier;
    friend class ProgressTaskImpl;

    explicit ProgressSequenceImpl(std::weak_ptr<ProgressNotifier> notifier);

    void markCancelled() const;
    // Called once by each sub-task as its last handle goes.
    void taskReleased(std::uint64_t id);

    mutable TrackedTimedMutex mutex_;
    std::weak_ptr<ProgressNotifier> notifier_;
    // The current sub-task has been started and not yet reported finished. Kept as a flag rather than
    // read from the sub-task's life, so a sub-task released on one thread while another creates the
    // next one still gets its one taskFinished.
    bool currentTaskOpen_ = false;
    std::atomic<std::uint64_t> lastTaskId_{0};
    // Set once; a check that answers true sets it too, from a const query.
    mutable bool cancelled_ = false;
    // Shared, so a check being asked on one thread survives its removal on another.
    std::shared_ptr<const std::function<bool()>> cancelCheck_;
};

class ProgressTaskImpl {
public:
    ~ProgressTaskImpl();
    ProgressTaskImpl(const ProgressTaskImpl&) = delete;
    ProgressTaskImpl& operator=(const ProgressTaskImpl&) = delete;

    void addProgress(int amount);
    bool isCancelled() const { return sequence_->isCancelled(); }
    void setText(const std::string& text) const;
    void sendMessage(const std::string& text) const;

    // True until a newer sub-task of the same sequence is created.
    bool isCurrent() const { return id_ == sequence_->lastTaskId(); }
    int done() const;
    const std::string& name() const { return name_; }
    const std::optional<int>& steps() const { return steps_; }
    bool cancellable() const { return cancellable_; }
    const std::shared_ptr<ProgressSequenceImpl>& sequence() const { return sequence_; }

private:
    friend class ProgressSequenceImpl;

    ProgressTaskImpl(std::string name, std::optional<int> steps, bool cancellable,
                     std::shared_ptr<ProgressSequenceImpl> sequence, std::uint64_t id);

    mutable TrackedTimedMutex mutex_;
    const std::string name_;
    const std::optional<int> steps_;
    // Passed unchanged to observers; nothing here looks at it.
    const bool cancellable_;
    int done_ = 0;
    const std::shared_ptr<ProgressSequenceImpl> sequence_;
    const std::uint64_t id_;
};

} // namespace core
