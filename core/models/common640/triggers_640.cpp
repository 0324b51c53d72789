/*
 * Builds the two trigger tables shared by the 640-class cores and fires items from them. Each
 * entry gives an address range, the word written there and the device types allowed to fire it. A
 * common trigger is written, then the properties it changes are forgotten in the properties
 * transaction, then the status word is polled until the trigger ends. A reset trigger is written
 * and then waited on, but the wait's outcome is dropped.
 */
#include "core/models/common640/triggers_640.h"

#include <set>

#include "core/models/common640/trigger_wait.h"
#include "core/properties/trigger_effects.h"

namespace core {

TriggerTable commonTriggerTable640(const DeviceTypes640& types)
{
    // main holds both the admin and the user types, so main-firmware commands are accepted in
    // either; admin-only commands list the admin type alone.
    const std::set<DeviceType> main{types.admin, types.user};
    const std::set<DeviceType> admin{types.admin};
    const AddressRange trigger{0x00000004, 0x00000007};
    const AddressRange adminTrigger{0x00000008, 0x0000000B};
    return TriggerTable{
        {CommonTrigger::NUC_OFFSET_UPDATE, {trigger, 0x00000004, main}},
        {CommonTrigger::CLEAN_DP, {trigger, 0x00000008, main}},
        {CommonTrigger::SET_SELECTED_PRESET, {trigger, 0x00000010, main}},
        {CommonTrigger::FRAME_CAPTURE_START, {trigger, 0x00000040, main}},
        {CommonTrigger::CLEAN_FACTORY_DP, {adminTrigger, 0x00000001, admin}},
        {CommonTrigger::ADMIN_TRIGGER_BIT1, {adminTrigger, 0x00000002, admin}},
    };
}

TriggerTable resetTriggerTable640(const DeviceTypes640& types)
{
    const std::set<DeviceType> main{types.admin, types.user};
    const std::set<DeviceType> loader{types.loader};
    const AddressRange trigger{0x00000004, 0x00000007};
    // Register 0x4 with word 0x1 appears twice: as RESET_FROM_LOADER for the loader type and as
    // SOFTWARE_RESET for the main types. Likewise word 0x2 is STAY_IN_LOADER or RESET_TO_LOADER.
    // The entries differ only in their device-type sets.
    return TriggerTable{
        {ResetTrigger::RESET_FROM_LOADER, {trigger, 0x00000001, loader}},
        {ResetTrigger::STAY_IN_LOADER, {trigger, 0x00000002, loader}},
        {ResetTrigger::SOFTWARE_RESET, {trigger, 0x00000001, main}},
        {ResetTrigger::RESET_TO_LOADER, {trigger, 0x00000002, main}},
        {ResetTrigger::RESET_TO_FACTORY_DEFAULT, {trigger, 0x00000080, main}},
        {ResetTrigger::RESET_TRIGGER_BIT31, {trigger, 0x80000000, main}},
    };
}

VoidResult activateCommonTrigger640(const Properties::ConnectionExclusiveTransaction& transaction,
                                    CommonTrigger::Item item, const TriggerTable& table, std::uint32_t statusAddress,
                                    const ProgressController& cancel)
{
    const VoidResult written = activateTrigger(transaction, item, table);
    if (!written.isOk()) {
        return written;
    }
    // This runs only after a successful write and before the wait, so even a wait that times out
    // or is cancelled leaves the changed properties to be fetched again.
    forgetWhatTheTriggerChanged(transaction.getPropertiesTransaction(), item);
    return waitForTriggerEnd(transaction, statusAddress, cancel);
}

VoidResult activateResetTrigger640(const Properties::ConnectionExclusiveTransaction& transaction,
                                   ResetTrigger::Item item, const TriggerTable& table, std::uint32_t statusAddress,
                                   const ProgressController& cancel)
{
    const VoidResult written = activateTrigger(transaction, item, table);
    if (!written.isOk()) {
        return written;
    }
    // Any read error, timeout or cancel from this wait is discarded; the result depends only on
    // the write.
    waitForTriggerEnd(transaction, statusAddress, cancel);
    return VoidResult::createOk();
}

} // namespace core
