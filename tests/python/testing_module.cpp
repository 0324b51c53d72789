// The test-only module `zirude_testing`: reaches the registration guard and the result translation,
// which the public module uses but does not expose.

#include <stdexcept>
#include <string>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "core/base/result.h"
#include "core/types/enumerations.h"
#include "python/enum_class.h"
#include "python/frame_with_delay.h"
#include "python/registration.h"

namespace py = pybind11;

namespace {

// A type that no module binds.
struct NeverBound {};

} // namespace

PYBIND11_MODULE(zirude_testing, module)
{
    // Registers ResetTrigger's enum again in the given module under `name`.
    module.def("registerResetTrigger", [](const py::module_& target, const std::string& name) {
        python::registerEnum<core::ResetTrigger>(target, name.c_str());
    });
    // The guard around a registration that fails for a type no module binds.
    module.def("registerNeverBound", [](const std::string& name) {
        python::registerTypeOnce<NeverBound>(name, [] { throw std::runtime_error("refused"); });
    });
    // A 2 x 1 16-bit frame with a delay, copied and moved as a recorder would; gives back the delay and
    // the widened pixel values the last holder sees, and what the moved-from holder kept.
    module.def("frameWithDelay", [](std::uint32_t delay) {
        const core::ImageData raw{core::ImageData::PRE_IGC, {0x34, 0x12, 0xff, 0xff}};
        const python::FrameWithDelay original(python::ImageData(raw, core::Size{2, 1}), delay);
        python::FrameWithDelay copied = original;
        python::FrameWithDelay moved = std::move(copied);
        return py::make_tuple(moved.getDelayInMilliseconds(), moved.getImageData().data(), original.getImageData().data());
    });
    module.def("checkResult", [](const std::string& message, const std::string& detail) {
        python::checkResult(core::VoidResult(message, detail));
    });
}
