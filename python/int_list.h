#pragma once
// Pixel values and raw bytes handed to Python as a list of ints. pybind11's own conversion reports a
// list or an int that Python cannot allocate as RuntimeError ("Could not allocate list object!") or
// TypeError ("Unable to convert function return value to a Python type!"); a list built here raises
// MemoryError then, as running out of memory does everywhere else in the module.

#include <cstddef>
#include <type_traits>
#include <vector>

#include "python/instance_guard.h"

namespace python {

template <typename T, typename Allocator>
pybind11::list intList(const std::vector<T, Allocator>& values)
{
    static_assert(std::is_unsigned_v<T> && sizeof(T) <= sizeof(unsigned long));
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(values.size()));
    if (list == nullptr) {
        throw pybind11::error_already_set();
    }
    // From here the list is released on every path; a slot still empty is allowed then.
    auto result = pybind11::reinterpret_steal<pybind11::list>(list);
    for (std::size_t i = 0; i < values.size(); ++i) {
        PyObject* item = PyLong_FromUnsignedLong(values[i]);
        if (item == nullptr) {
            throw pybind11::error_already_set();
        }
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), item);
    }
    return result;
}

} // namespace python
