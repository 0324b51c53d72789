#include "python/instance_guard.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace python {

namespace py = pybind11;

namespace {

bool isConstructed(const py::handle& self)
{
    // Objects of other classes (a method called through the class with a foreign first argument)
    // are left to the method's own argument check.
    if (py::detail::get_type_info(Py_TYPE(self.ptr())) == nullptr) {
        return true;
    }
    auto* instance = reinterpret_cast<py::detail::instance*>(self.ptr());
    for (const py::detail::value_and_holder& part : py::detail::values_and_holders(instance)) {
        if (!part.holder_constructed()) {
            return false;
        }
    }
    return true;
}

// `callable` behind a check of its first argument, under the same name and docstring.
py::object guarded(const py::object& callable, const py::type& type, const std::string& name, bool method)
{
    const py::object doc = py::getattr(callable, "__doc__", py::none());
    const std::string text = doc.is_none() ? std::string() : doc.cast<std::string>();
    // The original docstring already carries the signatures; the guard's own (*args) would hide them.
    py::options options;
    options.disable_function_signatures();
    auto check = [callable, className = type.attr("__name__").cast<std::string>()](
                     const py::object& self, const py::args& args, const py::kwargs& kwargs) -> py::object {
        if (!isConstructed(self)) {
            throw py::type_error(className + " object was never constructed: create it by calling " + className +
                                 "(...)");
        }
        return callable(self, *args, **kwargs);
    };
    if (method) {
        return py::cpp_function(std::move(check), py::name(name.c_str()), py::is_method(type), py::doc(text.c_str()));
    }
    return py::cpp_function(std::move(check), py::name(name.c_str()), py::doc(text.c_str()));
}

void guardClass(const py::type& type)
{
    const py::object property = py::module_::import("builtins").attr("property");
    std::vector<std::pair<std::string, py::object>> replacements;
    for (const auto& [key, value] : type.attr("__dict__").cast<py::dict>()) {
        const std::string name = key.cast<std::string>();
        if (name == "__init__" || name == "__new__" || name == "__setstate__") {
            continue;
        }
        if (PyInstanceMethod_Check(value.ptr())) {
            replacements.emplace_back(name, guarded(py::reinterpret_borrow<py::object>(value), type, name, true));
        } else if (Py_TYPE(value.ptr()) == reinterpret_cast<PyTypeObject*>(property.ptr())) {
            const py::object getter = value.attr("fget");
            const py::object setter = value.attr("fset");
            replacements.emplace_back(
                name, property(getter.is_none() ? getter : guarded(getter, type, name, false),
                               setter.is_none() ? setter : guarded(setter, type, name, false), py::none(),
                               value.attr("__doc__")));
        }
    }
    // Set after the walk: the class's namespace must not change while it is iterated.
    for (const auto& [name, replacement] : replacements) {
        type.attr(name.c_str()) = replacement;
    }
}

} // namespace

void guardUnconstructedInstances(const py::module_& module)
{
    // A class listed under two names is guarded once.
    std::set<PyObject*> guardedClasses;
    for (const auto& item : module.attr("__dict__").cast<py::dict>()) {
        const py::handle value = item.second;
        if (py::isinstance<py::type>(value) &&
            py::detail::get_type_info(reinterpret_cast<PyTypeObject*>(value.ptr())) != nullptr &&
            guardedClasses.insert(value.ptr()).second) {
            guardClass(py::reinterpret_borrow<py::type>(value));
        }
    }
}

} // namespace python
