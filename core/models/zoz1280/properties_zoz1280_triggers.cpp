// The commands of the 1280-class core: one word written to the trigger register, then a wait until
// the core reports the command finished in its status word; preset selection and the steps that
// leave the firmware-update mode after a failure.

#include <array>
#include <cstdint>
#include <span>

#include "core/models/common640/presets_640.h"
#include "core/models/common640/trigger_wait.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/properties/property_adapter_value.h"
#include "core/properties/trigger_effects.h"
#include "logging/logging.h"

namespace core {

namespace {

// A single 32-bit register. Every entry writes one word at its first address, and each word sets
// exactly one bit.
constexpr connection::AddressRange TRIGGER_REGISTER{0x4, 0x7};

std::set<DeviceType> bothDeviceTypes()
{
    return {PropertiesZoz1280::ADMIN_DEVICE_TYPE, PropertiesZoz1280::USER_DEVICE_TYPE};
}

} // namespace

// A function-local static, built once on its first use. The last two items are listed for the
// administrator device type only.
const std::map<CommonTrigger::Item, TriggerInfo>& PropertiesZoz1280::commonTriggerTable()
{
    static const std::map<CommonTrigger::Item, TriggerInfo> table{
        {CommonTrigger::NUC_OFFSET_UPDATE, {TRIGGER_REGISTER, 0x00000004, bothDeviceTypes()}},
        {CommonTrigger::SET_SELECTED_PRESET, {TRIGGER_REGISTER, 0x00000008, bothDeviceTypes()}},
        {CommonTrigger::CLEAN_FACTORY_DP, {TRIGGER_REGISTER, 0x40000000, {ADMIN_DEVICE_TYPE}}},
        {CommonTrigger::ADMIN_TRIGGER_BIT1, {TRIGGER_REGISTER, 0x20000000, {ADMIN_DEVICE_TYPE}}},
    };
    return table;
}

const std::map<ResetTrigger::Item, TriggerInfo>& PropertiesZoz1280::resetTriggerTable()
{
    static const std::map<ResetTrigger::Item, TriggerInfo> table{
        {ResetTrigger::SOFTWARE_RESET, {TRIGGER_REGISTER, 0x00000001, bothDeviceTypes()}},
        {ResetTrigger::RESET_TO_FACTORY_DEFAULT, {TRIGGER_REGISTER, 0x00000010, bothDeviceTypes()}},
        {ResetTrigger::RESET_TRIGGER_BIT31, {TRIGGER_REGISTER, 0x80000000, bothDeviceTypes()}},
    };
    return table;
}

// Checks table membership only. An item listed for the administrator alone still counts as
// supported here, while resolving it for the user device type can still fail.
bool PropertiesZoz1280::supportsCommonTrigger(CommonTrigger::Item item)
{
    return commonTriggerTable().contains(item);
}

bool PropertiesZoz1280::supportsResetTrigger(ResetTrigger::Item item)
{
    return resetTriggerTable().contains(item);
}

// Resolves the item for the current device type and writes its word, waiting for the write to
// finish. Only after a successful write does it drop what the trigger changed, and then it polls
// the status word until the trigger ends. An error at any step is returned before the next one.
VoidResult PropertiesZoz1280::activateCommonTrigger(const ConnectionExclusiveTransaction& transaction,
                                                    CommonTrigger::Item item, const ProgressController& cancel)
{
    const PropertiesTransaction& properties = transaction.getPropertiesTransaction();
    const ValueResult<TriggerInfo> trigger =
        resolveTrigger(commonTriggerTable(), item, properties.getProperties().getDeviceType(properties));
    if (!trigger.isOk()) {
        return trigger.toVoidResult();
    }
    // The write call takes a span, so the single word is wrapped in a one-element array.
    const std::array<std::uint32_t, 1> word{trigger.value().value};
    const VoidResult written = transaction.writeDataSimpleAndWait<std::uint32_t>(
        std::span<const std::uint32_t>(word), trigger.value().range.firstAddress);
    if (!written.isOk()) {
        return written;
    }
    forgetWhatTheTriggerChanged(properties, item);
    return waitForTriggerFinished(transaction, STATUS_RANGE, cancel);
}

// Polls the word at the range's first address through waitForTriggerEnd. The poll goes on while
// the status decodes as "trigger running" and stops when that clears or the wait is cancelled.
VoidResult PropertiesZoz1280::waitForTriggerFinished(const ConnectionExclusiveTransaction& transaction,
                                                     const connection::AddressRange& statusRange,
                                                     const ProgressController& cancel)
{
    return waitForTriggerEnd(
        transaction, statusRange.firstAddress,
        [](std::uint32_t word) { return StatusZoz1280(word).isTriggerRunning(); }, cancel);
}

// The shared 640 preset logic does the work. This model supplies only the step that fires
// SET_SELECTED_PRESET.
VoidResult PropertiesZoz1280::setPreset(PropertyId selectedId, PropertyId activeId, const PresetId& preset,
                                        ProgressController progress)
{
    return setPreset640(*this, selectedId, activeId, preset, std::move(progress),
                        [](const ConnectionExclusiveTransaction& transaction) {
                            return activateCommonTrigger(transaction, CommonTrigger::SET_SELECTED_PRESET);
                        });
}

// Always returns the first error, whatever leaving update mode gives. The progress text shows the
// first error. A failure to leave the mode is only logged, at FATAL level.
VoidResult PropertiesZoz1280::exitUpdateModeAfterSetupFailure(const ConnectionExclusiveTransaction& transaction,
                                                              const VoidResult& firstError,
                                                              ProgressController progress,
                                                              const LeaveUpdateMode& leaveUpdateMode)
{
    const VoidResult left = leaveUpdateMode(transaction);
    progress.setText(firstError.getMessage());
    if (!left.isOk()) {
        LOG_PROPERTIES(FATAL) << "Failed to exit ZOZ1280 update mode after setup failure! error - "
                              << left.getMessage();
    }
    return firstError;
}

// The same as the setup variant, but without progress text: the first error is returned and a
// failure to leave is only logged.
VoidResult PropertiesZoz1280::exitUpdateModeAfterPreApplyFailure(const ConnectionExclusiveTransaction& transaction,
                                                                 const VoidResult& firstError,
                                                                 const LeaveUpdateMode& leaveUpdateMode)
{
    const VoidResult left = leaveUpdateMode(transaction);
    if (!left.isOk()) {
        LOG_PROPERTIES(FATAL) << "Failed to exit ZOZ1280 update mode after pre-apply failure! error - "
                              << left.getMessage();
    }
    return firstError;
}

} // namespace core
