/*
 * Replaces an enum class's __eq__ and __ne__ so that a member equals only a member of the same
 * Python type with the same integer value. A plain int, or another enum's member of equal value,
 * compares unequal.
 */
#include "python/enum_class.h"

namespace python {

namespace py = pybind11;

void makeEnumComparisonStrict(const py::handle& enumClass)
{
    const auto sameClass = [](const py::object& a, const py::object& b) {
        return py::type::handle_of(a).is(py::type::handle_of(b));
    };
    enumClass.attr("__eq__") = py::cpp_function(
        [sameClass](const py::object& a, const py::object& b) {
            // && stops before the int conversion when the types differ.
            return sameClass(a, b) && py::int_(a).equal(py::int_(b));
        },
        py::name("__eq__"), py::is_method(enumClass), py::arg("other"));
    enumClass.attr("__ne__") = py::cpp_function(
        [sameClass](const py::object& a, const py::object& b) {
            return !sameClass(a, b) || !py::int_(a).equal(py::int_(b));
        },
        py::name("__ne__"), py::is_method(enumClass), py::arg("other"));
}

} // namespace python
