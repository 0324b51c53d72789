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
    // The signal itself already went through the interpreter's C handler, which also wrote the
    // program's wakeup fd (an asyncio loop schedules its callback from that byte). Recording it again
    // would write a second byte, so the SIGINT handler is run as the interpreter runs it instead: the
    // Python callable, with the signal and the current frame. SIG_IGN, SIG_DFL (numbers) or a handler
    // not set from Python (None) would have run nothing.
    const py::object handler = py::module_::import("signal").attr("getsignal")(SIGINT);
    if (PyCallable_Check(handler.ptr()) == 0) {
        return;
    }
    PyFrameObject* const frame = PyEval_GetFrame();
    // A handler's exception (KeyboardInterrupt from the default one) leaves as py::error_already_set.
    handler(SIGINT, frame != nullptr ? py::handle(reinterpret_cast<PyObject*>(frame)) : py::none());
}

} // namespace python
