// Adapter templates for the preset identifiers and the lens-range values built from them.

#include <vector>

#include "core/adapters/property_adapter_lens_range_impl.h"
#include "core/adapters/value_type_instances.h"
#include "core/types/preset_id.h"

// The value adapters of both types stand with the other preset values.
template class core::PropertyAdapterValueDerived<core::PresetId>;
template class core::PropertyAdapterValueDerived<std::vector<core::PresetId>>;
template class core::PropertyAdapterPresetIdsDerived<core::PresetId>;
template class core::PropertyAdapterPresetIdsDerived<std::vector<core::PresetId>>;
