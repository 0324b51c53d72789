/*
 * Registers the Python class addressRange with read-only first, last and size properties and
 * pickle support. The pickled state is the (first, last) tuple, and size is derived again after
 * loading.
 */
#include "python/address_range.h"
#include "python/pickle_state.h"
#include "python/registration.h"
#include "python/result_objects.h"

namespace python {

namespace py = pybind11;

void AddressRange::registerWrapper(const py::module_& module)
{
    registerTypeOnce<AddressRange>("addressRange", [&module] {
        py::class_<AddressRange>(module, "addressRange")
            .def_property_readonly("firstAddress", &AddressRange::getFirstAddress)
            .def_property_readonly("lastAddress", &AddressRange::getLastAddress)
            .def_property_readonly("size", &AddressRange::getSize)
            .def(py::pickle(
                [](const AddressRange& self) { return resultTuple(self.getFirstAddress(), self.getLastAddress()); },
                [](const py::tuple& state) {
                    // Only a state of two entries, as the pickle function writes, is accepted
                    // before the entries are cast.
                    checkStateSize(state, {2});
                    const auto last = state[1].cast<std::uint32_t>();
                    const auto first = state[0].cast<std::uint32_t>();
                    return AddressRange(core::connection::AddressRange::fromBounds(first, last));
                }));
    });
}

} // namespace python
