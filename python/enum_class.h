#pragma once
// Python enum classes built from name tables: one member per row, named by the row's identifier and
// worth its item, in ascending item order, each member also set as a module attribute (an attribute
// of the same name set by an enum created earlier is replaced).

#include <string>

#include "python/enum_tables.h"
#include "python/instance_guard.h"
#include "python/registration.h"

namespace python {

// The item types are plain enumerations, which pybind11 would let compare equal to ints; a member
// compares equal only to an object of its own class holding the same value.
void makeEnumComparisonStrict(const pybind11::handle& enumClass);

// Creates the enum class `pythonName` of Item in the module from `table`. Callers go through
// registerTypeOnce, which judges a refusal to create the class.
template <typename Item, typename Table>
void buildEnumClass(const pybind11::module_& module, const char* pythonName, const Table& table)
{
    pybind11::enum_<Item> enumClass(module, pythonName);
    makeEnumComparisonStrict(enumClass);
    for (const auto& [item, entry] : table) {
        enumClass.value(std::string(entry.identifier).c_str(), item);
    }
    enumClass.export_values();
}

// The enum class of holder X under `pythonName`, created once (registerTypeOnce).
template <typename X>
void registerEnum(const pybind11::module_& module, const char* pythonName)
{
    registerTypeOnce<typename X::Item>(std::string(pythonName), [&module, pythonName] {
        buildEnumClass<typename X::Item>(module, pythonName, enumItems<X>());
    });
}

} // namespace python
