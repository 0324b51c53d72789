#include "python/interruptible_progress.h"

#include <csignal>

namespace python {

namespace py = pybind11;

namespace {

// Takes a SIGINT that Python's handler recorded and clears it, without running any Python code. Only
// the thread that holds the interpreter lock may look at the interpreter (worker threads of the core
// report progress too), and the answer comes only on the thread that runs signal handlers. Other
// signals stay pending for Python.
bool takeInterrupt()
{
    return PyGILState_Check() != 0 && PyOS_InterruptOccurred() != 0;
}

} // namespace

InterruptibleProgress::InterruptibleProgress() : InterruptibleProgress(core::ProgressNotifier::create()) {}

InterruptibleProgress::InterruptibleProgress(const std::shared_ptr<core::ProgressNotifier>& notifier)
    : cancellation_(notifier, takeInterrupt)
{
}

void InterruptibleProgress::runInterruptHandlers()
{
    if (!cancellation_.takeNoted()) {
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
