#include "python/instance_guard.h"

#include <string>

namespace python {

namespace py = pybind11;

void refuseUnconstructed(const py::detail::type_info& boundClass)
{
    const auto name = py::handle(reinterpret_cast<PyObject*>(boundClass.type)).attr("__name__").cast<std::string>();
    throw py::type_error(name + " object was never constructed: create it by calling " + name + "(...)");
}

} // namespace python
