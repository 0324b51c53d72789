#pragma once
// The Python front's manager of one camera core. So far it holds the module's registration: which
// classes and enums importing `zirude` creates, and in which order.

#include <pybind11/pybind11.h>

#include "python/enum_class.h"

namespace python {

class CoreManager {
public:
    // Registers every class and enum of the module, in the fixed order the module presents them.
    static void registerWrapper(const pybind11::module_& module);

private:
    // The property value types: the enum classes of the enumerated ones first, in a fixed order, then
    // the preset enums.
    static void registerPropertyReturnTypes(const pybind11::module_& module);

    // The Python enum class of one enumerated property value type.
    template <typename X>
    static void registerEnumTypeAddToMap(const pybind11::module_& module, const char* pythonName)
    {
        registerEnum<X>(module, pythonName);
        // The type-map entry of X::Item (its describe, get and set functions) joins here with the
        // property type registry.
    }
};

} // namespace python
