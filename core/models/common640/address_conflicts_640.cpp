/*
 * Checks that an address range can hold a new property. The memory map must put the range in a
 * flash descriptor. Then, for each device type in the order given, the properties whose ranges
 * meet it are gathered, removeConflictingAdapters may drop some of them, and any ids still left
 * end the check with their names. Both failures return an error result with the range in the
 * detail; nothing is thrown.
 */
#include "core/models/common640/address_conflicts_640.h"

#include <set>
#include <string>
#include <vector>

#include "core/base/format.h"
#include "core/base/string_helpers.h"

namespace core {

VoidResult checkAddressRangeConflicts640(const Properties& properties, const MemorySpace640& memory,
                                         const AddressRange& range, PropertyId id,
                                         std::span<const DeviceType> deviceTypes)
{
    const ValueResult<MemoryDescriptor640> region = memory.findDescriptor(range);
    // A failed lookup and a non-flash region give the same error, so the detail text does not tell
    // them apart.
    if (!region.isOk() || region.value().type != MemoryType640::FLASH) {
        return VoidResult::createError("Invalid memory range - flash expected!",
                                       format("address range: {}", range.toString()));
    }
    // The check stops at the first device type with a conflict, so later types are never asked. An
    // empty span passes as soon as the flash test does.
    for (const DeviceType& deviceType : deviceTypes) {
        std::set<PropertyId> conflicts = properties.findPropertyIdsInRanges(range, deviceType);
        properties.removeConflictingAdapters(conflicts, connection::AddressRanges(range));
        std::vector<std::string> names;
        for (const PropertyId other : conflicts) {
            names.push_back(other.getName());
        }
        if (!names.empty()) {
            return VoidResult::createError(
                "Invalid memory range - conflict!",
                format("property: {} address range: {} properties in conflict: {}", id.getName(), range.toString(),
                       joinStrings(names, ", ")));
        }
    }
    return VoidResult::createOk();
}

} // namespace core
