#pragma once
// The explicit instantiations of the adapter templates. The class templates are only declared in
// their headers; each value_types_*.cpp file instantiates them for one group of value types, so no
// single file compiles them all and a two-core build spreads the work. A value type is added by
// naming it in one of those files; a group that grows large is split into a new file.
// tests/unit/core/adapters/value_type_table_test.cpp lists every (class, value type) pair and fails to
// link when one is missing.

#include "core/adapters/property_adapter_value_device_file_impl.h"
#include "core/adapters/property_adapter_value_device_progress_impl.h"
#include "core/adapters/property_adapter_value_device_simple_impl.h"

// Each takes the value type, which may contain commas.

// The typed adapter interface: every value type, also those that only component and derived
// adapters carry, and those that typed callers only ask for by a down-cast.
#define ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(...) template class core::PropertyAdapterValue<__VA_ARGS__>;

// The device part that every device adapter class of a value type shares.
#define ZIRUDE_INSTANTIATE_DEVICE_ADAPTERS(...) \
    ZIRUDE_INSTANTIATE_VALUE_ADAPTERS(__VA_ARGS__) \
    template class core::PropertyAdapterValueDevice<__VA_ARGS__>;

// A value read and written with plain device tasks.
#define ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(...) \
    ZIRUDE_INSTANTIATE_DEVICE_ADAPTERS(__VA_ARGS__) \
    template class core::PropertyAdapterValueDeviceSimple<__VA_ARGS__>;

// A large value read and written with progress-reporting device tasks.
#define ZIRUDE_INSTANTIATE_PROGRESS_ADAPTERS(...) \
    ZIRUDE_INSTANTIATE_DEVICE_ADAPTERS(__VA_ARGS__) \
    template class core::PropertyAdapterValueDeviceProgress<__VA_ARGS__>;

// A value kept in a file of the core's file system.
#define ZIRUDE_INSTANTIATE_FILE_ADAPTERS(...) \
    ZIRUDE_INSTANTIATE_DEVICE_ADAPTERS(__VA_ARGS__) \
    template class core::PropertyAdapterValueDeviceFile<__VA_ARGS__>;

// A value that the 640-class cores keep in memory and the 1280-class core in a file.
#define ZIRUDE_INSTANTIATE_SIMPLE_AND_FILE_ADAPTERS(...) \
    ZIRUDE_INSTANTIATE_SIMPLE_ADAPTERS(__VA_ARGS__) \
    template class core::PropertyAdapterValueDeviceFile<__VA_ARGS__>;
#define ZIRUDE_INSTANTIATE_PROGRESS_AND_FILE_ADAPTERS(...) \
    ZIRUDE_INSTANTIATE_PROGRESS_ADAPTERS(__VA_ARGS__) \
    template class core::PropertyAdapterValueDeviceFile<__VA_ARGS__>;
