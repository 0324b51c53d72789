#include "python/interruptible_progress.h"

#include <csignal>
#include <string>

namespace python {

namespace py = pybind11;

InterruptibleProgress::InterruptibleProgress() : InterruptibleProgress(core::ProgressNotifier::create()) {}

InterruptibleProgress::InterruptibleProgress(const std::shared_ptr<core::ProgressNotifier>& notifier)
    : notifier_(notifier), controller_(notifier_->getProgressSequence())
{
    core::ProgressNotifier& observed = *notifier_;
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

InterruptibleProgress::~InterruptibleProgress()
{
    finish();
}

void InterruptibleProgress::finish()
{
    if (const std::shared_ptr<core::ProgressSequenceImpl>& sequence = controller_.getSequence()) {
        sequence->setCancelCheck({});
    }
    connections_.clear();
    controller_ = core::ProgressController();
}

bool InterruptibleProgress::poll()
{
    // Only the thread that holds the interpreter lock may look at the interpreter; worker threads of
    // the core report progress too.
    if (interrupted_ || PyGILState_Check() == 0) {
        return interrupted_;
    }
    // Takes a SIGINT that Python's handler recorded and clears it, without running any Python code;
    // it answers only on the thread that runs signal handlers. Other signals stay pending for Python.
    if (PyOS_InterruptOccurred() == 0) {
        return false;
    }
    interrupted_ = true;
    notifier_->cancel();
    return true;
}

void InterruptibleProgress::runInterruptHandlers()
{
    if (!interrupted_.exchange(false)) {
        return;
    }
    // Records the SIGINT again as Python's own handler would have (nothing happens when the program
    // ignores SIGINT or gave it back to the system), then runs the handlers as the interpreter would
    // have run them after the call.
    PyErr_SetInterruptEx(SIGINT);
    if (PyErr_CheckSignals() != 0) {
        throw py::error_already_set();
    }
}

} // namespace python
