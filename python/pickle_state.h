#pragma once
// The one check every value class makes of a pickled state before reading it, and the reduction that
// lets every pickling protocol rebuild the module's value classes.

#include <cstddef>
#include <initializer_list>

#include "python/instance_guard.h"

namespace python {

// std::runtime_error "Invalid state!" unless the state tuple has one of the given sizes.
void checkStateSize(const pybind11::tuple& state, std::initializer_list<std::size_t> sizes);

// Gives each class of `module` that has a pickled state (`__getstate__` and `__setstate__`) a
// `__reduce__` that rebuilds it through `copyreg.__newobj__` under every protocol, and every other
// class one that raises TypeError, which pickle and copy pass on. Python's own reduction (`object`'s
// `__reduce__`, and `__reduce_ex__` under protocols 0 and 1) creates the object with the base
// class's `__new__`, which a bound C++ class cannot survive: the interpreter would abort instead of
// raising. An object of a Python subclass keeps its own attributes (`__dict__` and slots) too: its
// state is then `(class state, attributes)`, which the class's `__setstate__` also takes.
void enablePickleProtocols(const pybind11::module_& module);

} // namespace python
