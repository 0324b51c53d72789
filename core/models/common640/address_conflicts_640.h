#pragma once
// The check a 640-class property set runs before it registers a calibration table at an address the
// core has named: the table must lie in flash, and must not share addresses with another property
// that the main firmware can reach, since a write to one would silently change the other.

#include <span>

#include "core/base/result.h"
#include "core/models/common640/memory_space_640.h"
#include "core/properties/properties.h"
#include "core/types/address_range.h"
#include "core/types/device_type.h"
#include "core/types/property_id.h"

namespace core {

// "Invalid memory range - flash expected!" when the memory map has no flash region holding the whole
// range; "Invalid memory range - conflict!" naming the properties whose ranges overlap it for one of
// the device types, checked in the order given. A property whose adapter covers exactly this range
// is the same table made again (a reconnect) and is no conflict. The check changes nothing.
VoidResult checkAddressRangeConflicts640(const Properties& properties, const MemorySpace640& memory,
                                         const AddressRange& range, PropertyId id,
                                         std::span<const DeviceType> deviceTypes);

} // namespace core
