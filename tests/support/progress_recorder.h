#pragma once
// Records every signal of a progress notifier as one short text per event, in order, so tests can
// compare what an operation reported with a list.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/base/progress_notifier.h"

namespace testing_support {

// Records every signal of one notifier as a short text, in order.
class ProgressRecorder {
public:
    explicit ProgressRecorder(core::ProgressNotifier& notifier)
    {
        notifier.sequenceStarted.connect([this] { add("sequenceStarted"); });
        notifier.sequenceFinished.connect([this] { add("sequenceFinished"); });
        notifier.textChanged.connect([this](const std::string& text) { add("text " + text); });
        notifier.messageSent.connect([this](const std::string& text) { add("message " + text); });
        notifier.taskStartedWithSteps.connect([this](const std::string& name, int steps, bool cancellable) {
            add("started " + name + " " + std::to_string(steps) + (cancellable ? " c" : ""));
        });
        notifier.taskStarted.connect(
            [this](const std::string& name, bool cancellable) { add("started " + name + (cancellable ? " c" : "")); });
        notifier.progressChanged.connect([this](int done, const std::string& name, const int& steps, bool cancellable) {
            add("progress " + name + " " + std::to_string(done) + "/" + std::to_string(steps) + (cancellable ? " c" : ""));
        });
        notifier.taskFinished.connect([this] { add("taskFinished"); });
    }

    // The events since the last call.
    std::vector<std::string> take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(events_, {});
    }

private:
    void add(std::string event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }

    std::mutex mutex_;
    std::vector<std::string> events_;
};

} // namespace testing_support
