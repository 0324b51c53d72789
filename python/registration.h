#pragma once
// The two helpers every binding uses: the guard that creates a Python class or enum once under one
// name, and the one place where a failed result becomes a Python exception.

#include <stdexcept>
#include <string>
#include <utility>

#include "core/base/result.h"
#include "python/instance_guard.h"

namespace python {

// Raises a failed result as std::runtime_error (Python RuntimeError) with its message alone; the
// detail stays inside the core.
void checkResult(const core::VoidResult& result);

// Runs `registration`, which creates the Python type bound to T under `pythonName`. pybind11 refuses
// to create a type twice, so a refusal is judged by the type already bound to T: bound under the same
// name, the registration has happened before and nothing changes; bound under another name, the
// clash is raised. When T has no bound type at all, pybind11's own lookup error leaves instead.
template <typename T, typename Registration>
void registerTypeOnce(const std::string& pythonName, Registration registration)
{
    try {
        std::move(registration)();
    } catch (const std::exception&) {
        const pybind11::type existing = pybind11::type::of<T>();
        const std::string existingName = pybind11::str(existing.attr("__name__"));
        if (existingName == pythonName) {
            return;
        }
        throw std::runtime_error("Type `" + pybind11::type_id<T>() + "` already registered in pybind as \"" +
                                 existingName + "\", not \"" + pythonName + "\"!");
    }
}

} // namespace python

namespace python {

// The value of a successful result; a failed one is raised through checkResult.
template <typename T>
T valueOrThrow(const core::ValueResult<T>& result)
{
    checkResult(result.toVoidResult());
    return result.value();
}

} // namespace python
