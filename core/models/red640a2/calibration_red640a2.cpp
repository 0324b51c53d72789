// The Red640A2's calibration data: the dead-pixel lists at their fixed addresses, and the check that
// keeps a preset's calibration table (built with the preset table) from overlapping another property.
// The formats and transfers are those of the 640-class cores.

#include <array>

#include "core/models/common640/address_conflicts_640.h"
#include "core/models/common640/dead_pixels_memory_640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using D = DeviceFlags640;
using M = ModeFlags640;

struct DeadPixelsEntry {
    PropertyId id;
    DeadPixelBlocks640 blocks;
    AccessPairs640 access;
};

// Pixel blocks of 8192 bytes (2047 pixels and the end mark), replacement blocks of 32768 bytes. The
// factory lists are written with an admin login only.
const std::array<DeadPixelsEntry, 4>& deadPixelsTable()
{
    static const std::array<DeadPixelsEntry, 4> table{{
        {PropertyIds::DEAD_PIXELS_FACTORY_CURRENT,
         {{0x20000000, 0x20001FFF}, {0x21000000, 0x21007FFF}},
         {D::MAIN, M::ANY, D::MAIN, M::ADMIN}},
        {PropertyIds::DEAD_PIXELS_FACTORY_IN_FLASH,
         {{0xD0801000, 0xD0802FFF}, {0xD0803000, 0xD080AFFF}},
         {D::MAIN, M::ANY, D::MAIN, M::ADMIN}},
        {PropertyIds::DEAD_PIXELS_CURRENT,
         {{0x22000000, 0x22001FFF}, {0x23000000, 0x23007FFF}},
         {D::MAIN, M::ANY, D::MAIN, M::ANY}},
        {PropertyIds::DEAD_PIXELS_IN_FLASH,
         {{0xD080B000, 0xD080CFFF}, {0xD080D000, 0xD0814FFF}},
         {D::MAIN, M::ANY, D::MAIN, M::ANY}},
    }};
    return table;
}

} // namespace

void PropertiesRed640A2::addDeadPixelsAdapters()
{
    for (const DeadPixelsEntry& entry : deadPixelsTable()) {
        registerPair(makeDeadPixelsAdapter640(builderContext(), entry.id, entry.blocks, entry.access));
    }
}

VoidResult PropertiesRed640A2::checkAddressRangeConflicts(const AddressRange& range, PropertyId id) const
{
    static const std::array<DeviceType, 2> mainFirmware{DeviceTypeRed640A2::ADMIN, DeviceTypeRed640A2::USER};
    return checkAddressRangeConflicts640(*this, device_->getMemorySpace(), range, id, mainFirmware);
}

} // namespace core
