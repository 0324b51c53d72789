// The entry point of the extension module `zirude`: checks the interpreter, creates the module and
// registers its classes and enums.

#include <Python.h>

#include <pybind11/pybind11.h>

#include "core/base/thread_storage.h"
#include "python/core_manager.h"
#include "python/core_text.h"
#include "python/interpreter_version.h"
#include "python/pickle_state.h"

namespace {

constexpr const char* MODULE_VERSION = "1.10.0-272";

} // namespace

PYBIND11_PLUGIN_IMPL(zirude)
{
    if (const auto mismatch = python::interpreterVersionMismatch(
            PYBIND11_TOSTRING(PY_MAJOR_VERSION) "." PYBIND11_TOSTRING(PY_MINOR_VERSION), Py_GetVersion())) {
        PyErr_SetString(PyExc_ImportError, mismatch->c_str());
        return nullptr;
    }
    PYBIND11_ENSURE_INTERNALS_READY
    // The importing thread, usually the program's only one, claims what its first error would need.
    core::claimThreadStorage();
    // State lives in process-wide statics, so the module has no per-module state (size -1, set by
    // pybind11) and supports no sub-interpreters.
    static pybind11::module_::module_def definition;
    auto module = pybind11::module_::create_extension_module("zirude", nullptr, &definition);
    try {
        module.attr("__version__") = MODULE_VERSION;
        python::registerTextSafeErrors();
        python::CoreManager::registerWrapper(module);
        python::enablePickleProtocols(module);
        // Last: it guards every attribute the classes have by now.
        python::guardClasses(module);
        return module.ptr();
    }
    PYBIND11_CATCH_INIT_EXCEPTIONS
}
