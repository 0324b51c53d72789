/*
 * Converts between one-based Python coordinates (x, y) and zero-based core coordinates (row,
 * column). The constructors and setters reject a zero x or y before subtracting one. Two helpers
 * convert whole vectors in each direction.
 */
#include <stdexcept>

#include "core/base/format.h"
#include "python/pickle_state.h"
#include "python/pixel_coordinates.h"
#include "python/registration.h"
#include "python/result_objects.h"

namespace python {

namespace py = pybind11;

// Validation comes before the subtraction so that x or y of 0 cannot wrap to 4294967295; x = 3, y
// = 5 is stored as row 4, column 2.
PixelCoordinates::PixelCoordinates(std::uint32_t x, std::uint32_t y)
{
    validate(x, y);
    coordinates_ = {y - 1, x - 1};
}

// The core value is stored unchanged and then checked through the public getters.
PixelCoordinates::PixelCoordinates(const core::PixelCoordinates& coordinates) : coordinates_(coordinates)
{
    validate(getX(), getY());
}

void PixelCoordinates::setX(std::uint32_t x)
{
    // The check runs before the write, so a rejected x leaves the object unchanged; the same holds
    // for setY.
    validate(x, getY());
    coordinates_.column = x - 1;
}

void PixelCoordinates::setY(std::uint32_t y)
{
    validate(getX(), y);
    coordinates_.row = y - 1;
}

std::string PixelCoordinates::toString() const
{
    return core::format("[{}, {}]", getX(), getY());
}

// Only zero is rejected; no upper bound is checked here.
void PixelCoordinates::validate(std::uint32_t x, std::uint32_t y)
{
    if (x == 0) {
        throw std::invalid_argument(core::format("x == {}", x));
    }
    if (y == 0) {
        throw std::invalid_argument(core::format("y == {}", y));
    }
}

void PixelCoordinates::registerWrapper(const py::module_& module)
{
    registerTypeOnce<PixelCoordinates>("PixelCoordinates", [&module] {
        py::class_<PixelCoordinates>(module, "PixelCoordinates")
            .def(py::init<std::uint32_t, std::uint32_t>(), py::arg("x"), py::arg("y"))
            .def_property("x", &PixelCoordinates::getX, &PixelCoordinates::setX)
            .def_property("y", &PixelCoordinates::getY, &PixelCoordinates::setY)
            .def("__repr__",
                 [](const PixelCoordinates& self) { return core::format("<PixelCoordinates: {}>", self.toString()); })
            .def("__str__", &PixelCoordinates::toString)
            .def(py::pickle([](const PixelCoordinates& self) { return resultTuple(self.getX(), self.getY()); },
                            [](const py::tuple& state) {
                                // Rebuilds through the validating constructor, so a pickled 0
                                // raises during unpickling.
                                checkStateSize(state, {2});
                                return PixelCoordinates(state[0].cast<std::uint32_t>(),
                                                        state[1].cast<std::uint32_t>());
                            }));
    });
}

std::vector<PixelCoordinates> toPythonPixelCoordinates(const std::vector<core::PixelCoordinates>& coordinates)
{
    std::vector<PixelCoordinates> converted;
    // Each element is built through the validating constructor from the core value.
    converted.reserve(coordinates.size());
    for (const core::PixelCoordinates& position : coordinates) {
        converted.emplace_back(position);
    }
    return converted;
}

std::vector<core::PixelCoordinates> toCorePixelCoordinates(const std::vector<PixelCoordinates>& coordinates)
{
    std::vector<core::PixelCoordinates> converted;
    converted.reserve(coordinates.size());
    for (const PixelCoordinates& position : coordinates) {
        // Takes the stored zero-based core value directly, with no further validation.
        converted.push_back(position.getPixelCoordinates());
    }
    return converted;
}

} // namespace python
