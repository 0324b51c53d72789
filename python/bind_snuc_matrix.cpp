/*
 * Binds SnucMatrix to Python as "SnucTable", with a data property that reads a converted copy and
 * writes through setData. It is pickled as a one-item tuple holding the data.
 */
#include <pybind11/stl.h>

#include "core/base/format.h"
#include "python/pickle_state.h"
#include "python/result_objects.h"
#include "python/snuc_matrix.h"

namespace python {

namespace py = pybind11;

// Registered without the guard: a second registration in the same module fails in pybind11.
void SnucMatrix::registerWrapper(const py::module_& module)
{
    // The Python name differs from the C++ one. __repr__ reports the size of getData().
    py::class_<SnucMatrix>(module, "SnucTable")
        .def(py::init<>())
        .def(py::init<const Pairs&>(), py::arg("data"))
        .def_property(
            "data", [](const SnucMatrix& self) { return converted(self.getData()); }, &SnucMatrix::setData)
        .def("__repr__",
             [](const SnucMatrix& self) { return core::format("<SnucTable size: {}>", self.getData().size()); })
        .def(py::pickle([](const SnucMatrix& self) { return resultTuple(self.getData()); },
                        [](const py::tuple& state) {
                            // Exactly one item is accepted and cast to Pairs before construction.
                            checkStateSize(state, {1});
                            return SnucMatrix(state[0].cast<Pairs>());
                        }));
}

} // namespace python
