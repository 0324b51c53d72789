#include "python/pickle_state.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace python {

void checkStateSize(const pybind11::tuple& state, std::initializer_list<std::size_t> sizes)
{
    if (std::find(sizes.begin(), sizes.end(), state.size()) == sizes.end()) {
        throw std::runtime_error("Invalid state!");
    }
}

void enablePickleProtocols(const pybind11::module_& module)
{
    namespace py = pybind11;
    for (const auto& item : module.attr("__dict__").cast<py::dict>()) {
        const py::handle value = item.second;
        if (!py::isinstance<py::type>(value)) {
            continue;
        }
        const auto type = py::reinterpret_borrow<py::type>(value);
        // object.__reduce_ex__ calls a class's own __reduce__ under every protocol, so this one hook
        // answers __reduce__, __reduce_ex__, pickle and copy alike.
        if (!py::hasattr(value, "__getstate__") || !py::hasattr(value, "__setstate__")) {
            // A class without a state cannot be rebuilt: pickling and copying refuse it.
            type.attr("__reduce__") = py::cpp_function(
                [](const py::object& self) -> py::object {
                    throw py::type_error("cannot pickle '" + py::type::of(self).attr("__name__").cast<std::string>() +
                                         "' object");
                },
                py::name("__reduce__"), py::is_method(type));
            continue;
        }
        // Protocol 2 and later write this reduction as their NEWOBJ step.
        type.attr("__reduce__") = py::cpp_function(
            [](const py::object& self) {
                return py::make_tuple(py::module_::import("copyreg").attr("__newobj__"),
                                      py::make_tuple(py::type::of(self)), self.attr("__getstate__")());
            },
            py::name("__reduce__"), py::is_method(type));
    }
}

} // namespace python
