#pragma once
// The typed face of an adapter whose value has type T. Callers holding a PropertyAdapterBase reach
// it by a run-time down-cast; a cast to another value type yields no adapter. The device, derived and
// component adapters build on it.

#include <typeinfo>

#include "core/properties/property_adapter_base.h"

namespace core {

template <typename T>
class PropertyAdapterValue : public PropertyAdapterBase {
public:
    using PropertyAdapterBase::PropertyAdapterBase;

    const std::type_info& valueType() const override { return typeid(T); }

    // Reads the value if needed, then a copy of the held result. Adapters whose value follows other
    // adapters override this to let those read instead.
    virtual OptionalResult<T> getValue(const Transaction& transaction)
    {
        readIfNeeded(transaction);
        return transaction.getValue<T>(getPropertyId());
    }
};

} // namespace core
