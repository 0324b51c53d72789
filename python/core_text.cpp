/*
 * Turns core text into a Python str, replacing bytes that are not UTF-8 instead of rejecting them,
 * and gives None for absent text. A module-local exception translator raises a plain
 * std::runtime_error's message through the same conversion, so an undecodable message still
 * arrives as a RuntimeError.
 */
#include "python/core_text.h"

#include <exception>
#include <stdexcept>
#include <typeinfo>

namespace python {

namespace py = pybind11;

py::str textFromCore(const std::string& text)
{
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (decoded == nullptr) {
        // A null result means Python has set an error, which error_already_set carries up.
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(decoded);
}

py::object textFromCore(const std::optional<std::string>& text)
{
    return text ? py::object(textFromCore(*text)) : py::object(py::none());
}

void registerTextSafeErrors()
{
    py::register_local_exception_translator([](std::exception_ptr pointer) {
        try {
            std::rethrow_exception(pointer);
        } catch (const std::runtime_error& error) {
            // Only the plain type that failed results are raised as; the others keep their own mapping.
            if (typeid(error) != typeid(std::runtime_error)) {
                throw;
            }
            PyErr_SetObject(PyExc_RuntimeError, textFromCore(std::string(error.what())).ptr());
        }
    });
}

} // namespace python
