/*
 * Builds this model's common and reset trigger tables from the shared 640-class builders, using
 * the Red640A2's user, admin and loader device types. Support checks and activations all go
 * through the same two tables. Each table is built once, on its first call, and reused after that.
 * Activation hands the table and the first address of the status range to the shared 640
 * activation functions.
 */
#include "core/models/common640/triggers_640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/types/device_types.h"

namespace core {

namespace {

const DeviceTypes640& red640a2DeviceTypes()
{
    // A function-local static, so the set is built on first use and shared by both trigger tables.
    static const DeviceTypes640 types{DeviceTypeRed640A2::USER, DeviceTypeRed640A2::ADMIN, DeviceTypeRed640A2::LOADER};
    return types;
}

} // namespace

const TriggerTable& PropertiesRed640A2::commonTriggerTable()
{
    static const TriggerTable table = commonTriggerTable640(red640a2DeviceTypes());
    return table;
}

const TriggerTable& PropertiesRed640A2::resetTriggerTable()
{
    static const TriggerTable table = resetTriggerTable640(red640a2DeviceTypes());
    return table;
}

bool PropertiesRed640A2::supportsCommonTrigger(CommonTrigger::Item item)
{
    // A trigger is supported exactly when it has a row in the table that activateCommonTrigger
    // also passes on.
    return commonTriggerTable().contains(item);
}

bool PropertiesRed640A2::supportsResetTrigger(ResetTrigger::Item item)
{
    return resetTriggerTable().contains(item);
}

VoidResult PropertiesRed640A2::activateCommonTrigger(const ConnectionExclusiveTransaction& transaction,
                                                     CommonTrigger::Item item, const ProgressController& cancel)
{
    // The status range's first address tells the shared activation where this model's status word
    // lies.
    return activateCommonTrigger640(transaction, item, commonTriggerTable(), STATUS_RANGE.firstAddress, cancel);
}

VoidResult PropertiesRed640A2::activateResetTrigger(const ConnectionExclusiveTransaction& transaction,
                                                    ResetTrigger::Item item, const ProgressController& cancel)
{
    return activateResetTrigger640(transaction, item, resetTriggerTable(), STATUS_RANGE.firstAddress, cancel);
}

} // namespace core
