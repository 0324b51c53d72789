#pragma once
// The one check every value class makes of a pickled state before reading it.

#include <cstddef>
#include <initializer_list>

#include <pybind11/pybind11.h>

namespace python {

// std::runtime_error "Invalid state!" unless the state tuple has one of the given sizes.
void checkStateSize(const pybind11::tuple& state, std::initializer_list<std::size_t> sizes);

} // namespace python
