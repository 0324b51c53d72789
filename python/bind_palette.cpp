/*
 * Wraps qvnlib::Palette for Python with a name, an RGB table and a YCbCr table. Load and save pass
 * the path through checkedPath and raise runtime_error when the qvnlib call reports failure.
 * Pickling keeps only the name and the RGB table.
 */
#include <stdexcept>

#include <pybind11/stl.h>

#include "core/base/format.h"
#include "python/core_text.h"
#include "python/palette.h"
#include "python/path_argument.h"
#include "python/pickle_state.h"
#include "python/registration.h"
#include "python/result_objects.h"

namespace python {

namespace py = pybind11;

Palette Palette::load(const std::string& path)
{
    // Loads into an empty palette, which is wrapped only if qvnlib reports success.
    qvnlib::Palette palette;
    if (!qvnlib::Palette::load(checkedPath(path), palette)) {
        throw std::runtime_error("Read failed.");
    }
    return Palette(palette);
}

void Palette::save(const std::string& path) const
{
    // A false return from qvnlib becomes "Save failed."; no detail from the library is passed on.
    if (!qvnlib::Palette::save(checkedPath(path), palette_)) {
        throw std::runtime_error("Save failed.");
    }
}

void Palette::registerWrapper(const py::module_& module)
{
    registerTypeOnce<Palette>("Palette", [&module] {
        // The constructor takes the name and the RGB table positionally, the same two values the
        // pickled state carries.
        py::class_<Palette>(module, "Palette")
            .def(py::init<const std::string&, const qvnlib::Palette::Table&>())
            .def("getName", [](const Palette& self) { return textFromCore(self.getName()); })
            .def("setName", &Palette::setName, py::arg("name"))
            .def("getRgb", [](const Palette& self) { return converted(self.getRgb()); })
            .def("getYCbCr", [](const Palette& self) { return converted(self.getYCbCr()); })
            .def_static("load", &Palette::load, py::arg("path"))
            .def("save", &Palette::save, py::arg("path"))
            .def("__repr__",
                 [](const Palette& self) { return textFromCore(core::format("<Palette: {}>", self.getName())); })
            .def("__str__",
                 [](const Palette& self) { return textFromCore(core::format("Palette: {}", self.getName())); })
            .def(py::pickle(
                [](const Palette& self) { return resultTuple(textFromCore(self.getName()), self.getRgb()); },
                [](const py::tuple& state) {
                    checkStateSize(state, {2});
                    // The YCbCr table is not in the state; the restored palette has whatever the
                    // constructor builds from the name and the RGB table.
                    const auto rgb = state[1].cast<qvnlib::Palette::Table>();
                    return Palette(state[0].cast<std::string>(), rgb);
                }));
    });
}

} // namespace python
