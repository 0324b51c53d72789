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
        if (!py::hasattr(value, "__getstate__") || !py::hasattr(value, "__setstate__")) {
            // A class without a state cannot be rebuilt: pickling and copying refuse it.
            type.attr("__reduce_ex__") = py::cpp_function(
                [](const py::object& self, int /*protocol*/) -> py::object {
                    throw py::type_error("cannot pickle '" + py::type::of(self).attr("__name__").cast<std::string>() +
                                         "' object");
                },
                py::name("__reduce_ex__"), py::is_method(type), py::arg("protocol"));
            continue;
        }
        // The same reduction serves protocol 2 and later, where pickle writes it as its NEWOBJ step.
        type.attr("__reduce_ex__") = py::cpp_function(
            [](const py::object& self, int /*protocol*/) {
                return py::make_tuple(py::module_::import("copyreg").attr("__newobj__"),
                                      py::make_tuple(py::type::of(self)), self.attr("__getstate__")());
            },
            py::name("__reduce_ex__"), py::is_method(type), py::arg("protocol"));
    }
}

} // namespace python
