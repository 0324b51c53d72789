#include "python/interruptible_progress.h"

#include <string>

namespace python {

namespace py = pybind11;

InterruptibleProgress::InterruptibleProgress()
    : notifier_(core::ProgressNotifier::create()), controller_(notifier_->getProgressSequence())
{
    core::ProgressNotifier& notifier = *notifier_;
    connections_.emplace_back(notifier.taskStarted.connect([this](const std::string&, bool) { poll(); }));
    connections_.emplace_back(
        notifier.taskStartedWithSteps.connect([this](const std::string&, int, bool) { poll(); }));
    connections_.emplace_back(
        notifier.progressChanged.connect([this](int, const std::string&, const int&, bool) { poll(); }));
    connections_.emplace_back(notifier.textChanged.connect([this](const std::string&) { poll(); }));
    connections_.emplace_back(notifier.messageSent.connect([this](const std::string&) { poll(); }));
}

void InterruptibleProgress::poll()
{
    // Only the thread that holds the interpreter lock may run handlers; worker threads of the core
    // report progress too.
    if (interrupted_ || PyGILState_Check() == 0) {
        return;
    }
    if (PyErr_CheckSignals() == 0) {
        return;
    }
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    type_ = py::reinterpret_steal<py::object>(type);
    value_ = py::reinterpret_steal<py::object>(value);
    traceback_ = py::reinterpret_steal<py::object>(traceback);
    interrupted_ = true;
    notifier_->cancel();
}

void InterruptibleProgress::raiseIfInterrupted()
{
    if (!interrupted_) {
        return;
    }
    interrupted_ = false;
    PyErr_Restore(type_.release().ptr(), value_.release().ptr(), traceback_.release().ptr());
    throw py::error_already_set();
}

} // namespace python
