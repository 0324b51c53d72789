#pragma once
// The progress of a long call that Ctrl-C can stop. The call keeps the interpreter lock, so Python runs
// no signal handler until the call returns; instead, whenever the core reports progress or asks whether
// it was cancelled on the calling thread, pending signals are handled here. A handler that raises
// (KeyboardInterrupt) cancels the call's progress sequence, so the core stops at that cancellation
// check or its next one, and the handler's exception is what the call raises.

#include <atomic>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "core/base/progress_controller.h"
#include "core/base/progress_notifier.h"
#include "python/instance_guard.h"

namespace python {

class InterruptibleProgress {
public:
    InterruptibleProgress();
    ~InterruptibleProgress();
    InterruptibleProgress(const InterruptibleProgress&) = delete;
    InterruptibleProgress& operator=(const InterruptibleProgress&) = delete;

    // The controller to hand to the long call.
    const core::ProgressController& controller() const { return controller_; }
    // Raises the signal handler's exception when one was raised during the call.
    void raiseIfInterrupted();

private:
    // True once a handler raised, during this poll or an earlier one.
    bool poll();

    std::shared_ptr<core::ProgressNotifier> notifier_;
    core::ProgressController controller_;
    std::vector<boost::signals2::scoped_connection> connections_;
    std::atomic<bool> interrupted_{false};
    pybind11::object type_;
    pybind11::object value_;
    pybind11::object traceback_;
};

} // namespace python
