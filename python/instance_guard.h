#pragma once
// Objects that Python made without running their constructor (`Cls.__new__(Cls)`, as unpickling
// does before `__setstate__`) hold no C++ value yet: a method called on one would work on memory that
// was never constructed.

#include <pybind11/pybind11.h>

namespace python {

// Makes every method and property of each class of `module` raise TypeError on an object that was
// never constructed. The constructor and `__setstate__`, which construct it, stay as they are.
void guardUnconstructedInstances(const pybind11::module_& module);

} // namespace python
