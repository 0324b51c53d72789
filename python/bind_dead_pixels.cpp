/*
 * Exposes core dead-pixel records to Python. DeadPixel wraps one core dead pixel and its
 * replacement coordinates, and DeadPixels wraps a core list of them. Getters copy the core values
 * into new Python-side wrappers. Pickling stores only coordinates and replacements, and rebuilds
 * through addReplacement and insertDeadPixel, so a restored object passes the same checks as one
 * built by hand. DeadPixels registers DeadPixel before itself, so the element type is known when
 * the list type is bound.
 */
#include <utility>

#include <pybind11/stl.h>

#include "core/base/format.h"
#include "core/base/string_helpers.h"
#include "python/dead_pixels.h"
#include "python/pickle_state.h"
#include "python/registration.h"
#include "python/result_objects.h"

namespace python {

namespace py = pybind11;

// Builds a fresh vector on each call, converting each core coordinate through the PixelCoordinates
// constructor, which runs validate on it; later changes to the returned vector do not reach
// deadPixel_.
std::vector<PixelCoordinates> DeadPixel::getReplacements() const
{
    std::vector<PixelCoordinates> replacements;
    for (const core::PixelCoordinates& replacement : deadPixel_.replacements) {
        replacements.emplace_back(replacement);
    }
    return replacements;
}

// Joins the replacements with ", " after the pixel's own coordinates; a pixel at [3, 4] with
// replacements [2, 4] and [4, 4] gives "[3, 4]x([2, 4], [4, 4])".
std::string DeadPixel::toString() const
{
    std::vector<std::string> replacements;
    for (const PixelCoordinates& replacement : getReplacements()) {
        replacements.push_back(replacement.toString());
    }
    return core::format("{}x({})", getPixelCoordinates().toString(), core::joinStrings(replacements, ", "));
}

void DeadPixel::registerWrapper(const py::module_& module)
{
    // The class is built inside registerTypeOnce under the key "DeadPixel", because
    // DeadPixels::registerWrapper calls this method as well and the type must be defined only once
    // per module.
    registerTypeOnce<DeadPixel>("DeadPixel", [&module] {
        py::class_<DeadPixel>(module, "DeadPixel")
            .def(py::init<std::uint32_t, std::uint32_t>(), py::arg("x"), py::arg("y"))
            .def(py::init<const PixelCoordinates&>(), py::arg("coordinates"))
            .def("getCoordinates", &DeadPixel::getPixelCoordinates)
            .def("getReplacements", [](const DeadPixel& self) { return converted(self.getReplacements()); })
            .def("addReplacement", &DeadPixel::addReplacement, py::arg("replacementCoordinates"))
            .def("removeReplacement", &DeadPixel::removeReplacement, py::arg("replacementCoordinates"))
            .def("clearReplacements", &DeadPixel::clearReplacements)
            .def("__repr__", [](const DeadPixel& self) { return core::format("<DeadPixel {}>", self.toString()); })
            .def("__str__", &DeadPixel::toString)
            .def(py::pickle(
                [](const DeadPixel& self) { return resultTuple(self.getPixelCoordinates(), self.getReplacements()); },
                [](const py::tuple& state) {
                    // The state must be exactly the two items the pickling lambda above writes:
                    // the coordinates, then the replacement list.
                    checkStateSize(state, {2});
                    // Starts from the coordinates alone, so replacements reach the core pixel only
                    // through addReplacement.
                    DeadPixel deadPixel(state[0].cast<PixelCoordinates>());
                    // Offered one by one, so extra or repeated replacements drop out as with addReplacement.
                    for (const PixelCoordinates& replacement : state[1].cast<std::vector<PixelCoordinates>>()) {
                        deadPixel.addReplacement(replacement);
                    }
                    return deadPixel;
                }));
    });
}

// Wraps each core dead pixel in a new DeadPixel, in the order getDeadPixels yields them.
std::vector<DeadPixel> DeadPixels::getDeadPixelsList() const
{
    std::vector<DeadPixel> list;
    for (const core::DeadPixel& deadPixel : deadPixels_.getDeadPixels()) {
        list.emplace_back(deadPixel);
    }
    return list;
}

void DeadPixels::insertDeadPixel(const DeadPixel& deadPixel)
{
    // A refused insertion comes back as a failed core result, and checkResult raises it in Python
    // instead of dropping it.
    checkResult(deadPixels_.insertDeadPixel(deadPixel.getDeadPixel()));
}

void DeadPixels::registerWrapper(const py::module_& module)
{
    // DeadPixel is registered first because pybind11 must know the element type to convert the
    // list returned by getDeadPixelsList and the argument of insertDeadPixel.
    DeadPixel::registerWrapper(module);
    registerTypeOnce<DeadPixels>("DeadPixels", [&module] {
        // One formatter serves both __repr__ and __str__; with a count of 3 from
        // getDeadPixels().count() it gives "<DeadPixels: 3x>".
        const auto describe = [](const DeadPixels& self) {
            return core::format("<DeadPixels: {}x>", self.getDeadPixels().count());
        };
        py::class_<DeadPixels>(module, "DeadPixels")
            .def(py::init<>())
            .def("getDeadPixelsList", [](const DeadPixels& self) { return converted(self.getDeadPixelsList()); })
            .def("eraseDeadPixel", &DeadPixels::eraseDeadPixel, py::arg("deadPixelCoordinates"))
            .def("insertDeadPixel", &DeadPixels::insertDeadPixel, py::arg("deadPixel"))
            .def("recomputeReplacements", &DeadPixels::recomputeReplacements)
            .def("__repr__", describe)
            .def("__str__", describe)
            .def(py::pickle([](const DeadPixels& self) { return converted(self.getDeadPixelsList()); },
                            [](const Converted<std::vector<DeadPixel>>& state) {
                                // The sensor size is not part of the state: the list is rebuilt for
                                // 640 x 480 and refuses pixels outside it.
                                DeadPixels deadPixels;
                                // Each pixel goes through insertDeadPixel, so a single refused
                                // pixel raises and the whole unpickling fails. No partly filled
                                // list is returned.
                                for (const DeadPixel& deadPixel : state.value) {
                                    deadPixels.insertDeadPixel(deadPixel);
                                }
                                return deadPixels;
                            }));
    });
}

} // namespace python
