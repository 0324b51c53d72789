// The test-only module `zirude_testing`: reaches the registration guard and the result translation,
// which the public module uses but does not expose.

#include <stdexcept>
#include <string>

#include <pybind11/pybind11.h>

#include "core/base/result.h"
#include "core/types/enumerations.h"
#include "python/enum_class.h"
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
    module.def("checkResult", [](const std::string& message, const std::string& detail) {
        python::checkResult(core::VoidResult(message, detail));
    });
}
