#pragma once
// The by-value handles through which long operations report progress and learn of a cancel request.
// A ProgressTask names one sub-task (a step) of a progress sequence and may be empty. A
// ProgressController is the caller's handle on a sequence plus an optional current sub-task: it
// forwards reports to that sub-task and creates further sub-tasks on the same sequence. A null
// controller (no sequence) and a controller without a sub-task accept every call and report nothing,
// so callers never have to test a handle before using it.

#include <memory>
#include <string>

namespace core {

class ProgressSequenceImpl;
class ProgressTaskImpl;

class ProgressTask {
public:
    ProgressTask() = default;
    explicit ProgressTask(std::shared_ptr<ProgressTaskImpl> impl);

    // Adds the amount to the steps done; observers hear of it only while this sub-task is current.
    void addProgress(int amount) const;
    // addProgress, then isCancelled.
    bool addProgressAndCheckCancel(int amount) const;
    // The cancel flag of the sub-task's sequence; false for an empty handle.
    bool isCancelled() const;
    // Raise textChanged / messageSent, but only while this sub-task is current.
    void setText(const std::string& text) const;
    void sendMessage(const std::string& text) const;

    bool isEmpty() const { return !impl_; }
    const std::shared_ptr<ProgressTaskImpl>& getImpl() const { return impl_; }

private:
    std::shared_ptr<ProgressTaskImpl> impl_;
};

class ProgressController {
public:
    // A null controller: no sequence, no sub-task.
    ProgressController() = default;
    // A controller of the sequence without a sub-task (null when the pointer is empty).
    ProgressController(std::shared_ptr<ProgressSequenceImpl> sequence);
    // A controller of the sub-task and its sequence (null when the handle is empty).
    ProgressController(ProgressTask task);

    // A new sub-task of the same sequence, with or without a step count; it becomes the current one.
    // A null controller gives a null controller.
    ProgressController createSubTask(const std::string& name, int steps, bool cancellable) const;
    ProgressController createSubTask(const std::string& name, bool cancellable) const;

    // Forwarded to the sub-task; without one they do nothing and the checks answer false.
    void addProgress(int amount) const;
    bool addProgressAndCheckCancel(int amount) const;
    bool isCancelled() const;
    void sendMessage(const std::string& text) const;
    // On a sub-task's controller only while that sub-task is current; on a controller without a
    // sub-task the sequence shows the text whatever sub-task is current.
    void setText(const std::string& text) const;

    // The same sub-task for a wait that looks for a cancel between its requests: what it moves is no
    // step of the sub-task, so its progress is not counted.
    ProgressController withoutSteps() const;

    const std::shared_ptr<ProgressSequenceImpl>& getSequence() const { return sequence_; }
    const ProgressTask& getTask() const { return task_; }

private:
    std::shared_ptr<ProgressSequenceImpl> sequence_;
    ProgressTask task_;
    bool countsSteps_ = true;
};

} // namespace core
