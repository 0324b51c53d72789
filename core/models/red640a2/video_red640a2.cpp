// The palette slots and the frame-rate lock of the Red640A2.

#include "core/base/format.h"
#include "core/models/common640/palettes_memory_640.h"
#include "core/models/common640/rules_640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/properties/framerate_rule.h"
#include "core/properties/property_dependency_validator_for2.h"
#include "core/properties/video_format_rule.h"
#include "core/types/property_ids.h"

namespace core {

// For each palette slot, registers two adapters: the current palette and the palette in flash.
// Both use the same display name and the same access pairs.
void PropertiesRed640A2::addPaletteSlotAdapters()
{
    using D = DeviceFlags640;
    using M = ModeFlags640;
    for (std::uint32_t slot = 0; slot < PALETTE_SLOTS_640; ++slot) {
        // Only the last mode depends on the slot. Slots below FACTORY_PALETTE_SLOTS_640 get ADMIN,
        // every later slot gets ANY.
        const AccessPairs640 access{D::MAIN, M::ANY, D::MAIN, slot < FACTORY_PALETTE_SLOTS_640 ? M::ADMIN : M::ANY};
        // Names count from 1, so slot 0 is "palette 1".
        const std::string name = format("palette {}", slot + 1);
        registerPair(makePaletteAdapter640(builderContext(), PropertyIds::paletteCurrent(slot),
                                           paletteSlotBlocks640(slot, false), name, access));
        // The flag true picks the flash blocks of the same slot that the first adapter reads from
        // current memory.
        registerPair(makePaletteAdapter640(builderContext(), PropertyIds::paletteInFlash(slot),
                                           paletteSlotBlocks640(slot, true), name, access));
    }
}

// The validator checks FPS_LOCK against MAX_FRAMERATE_IN_FLASH with framerateLockValidator over
// the current property values. The lambda reads the suspension flag anew on each call.
void PropertiesRed640A2::addVideoRules()
{
    // The lock keeps the core at its lowest framerate until the flash maximum allows more.
    addDependencyValidator(std::make_shared<PropertyDependencyValidatorFor2<bool, Framerate::Item>>(
        PropertyIds::FPS_LOCK, PropertyIds::MAX_FRAMERATE_IN_FLASH, framerateLockValidator, getPropertyValues(),
        [this]() -> const bool& { return isFpsLockValidationSuspended(); }));
}

} // namespace core
