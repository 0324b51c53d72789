#pragma once
// The explicit instantiations of the adapter templates. The class templates are only declared in
// their headers; each value_types_*.cpp file instantiates them for one group of value types, so no
// single file compiles them all and a two-core build spreads the work. A value type is added by
// naming it in one of those files; a group that grows large is split into a new file.

#include "core/adapters/property_adapter_value_device_progress_impl.h"
#include "core/adapters/property_adapter_value_device_simple_impl.h"

// The typed adapter interface: every value type, also those that only component and derived
// adapters carry.
#define ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(T) template class core::PropertyAdapterValue<T>;

// A value read and written with plain device tasks.
#define ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(T) \
    ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(T) \
    template class core::PropertyAdapterValueDevice<T>; \
    template class core::PropertyAdapterValueDeviceSimple<T>;

// A large value read and written with progress-reporting device tasks.
#define ZIRUDE_INSTANTIATE_PROGRESS_ADAPTERS(T) \
    ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(T) \
    template class core::PropertyAdapterValueDevice<T>; \
    template class core::PropertyAdapterValueDeviceProgress<T>;
