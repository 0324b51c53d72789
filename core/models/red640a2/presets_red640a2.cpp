// The Red640A2's calibration presets: the shared 640-class preset table with this core's builders, and the preset
// selection through its set-selected-preset trigger.

#include "core/models/common640/trigger_wait.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/properties/trigger_resolution.h"
#include "core/types/device_types.h"

namespace core {

namespace {

// The trigger that makes the core load the preset whose index SELECTED_PRESET_INDEX_CURRENT holds: 0x10 at 0x4,
// fired by the main firmware only.
const TriggerTable& setSelectedPresetTrigger()
{
    static const TriggerTable table{
        {CommonTrigger::SET_SELECTED_PRESET,
            {AddressRange{0x00000004, 0x00000007}, 0x00000010, {DeviceTypeRed640A2::ADMIN, DeviceTypeRed640A2::USER}}},
    };
    return table;
}

} // namespace

PresetBuilders640 PropertiesRed640A2::presetBuilders()
{
    const BuilderContext640 context = builderContext();
    return PresetBuilders640{
        .context = context,
        .registerPair = [this](const ValueAdapterPair& pair) { registerPair(pair); },
        .checkAddressRange
        = [this](const AddressRange& range, PropertyId id) { return checkAddressRangeConflicts(range, id); },
        .addCint = [this](PropertyId id, const AddressRange& range) { addCintAdapter(id, range, true); },
        // This core's SNUC matrix holds signed corrections, judged by the writer's conversion.
        .makeSnucMatrix =
            [context](PropertyId id, std::uint32_t address, const std::string& name) {
                return makeSnucMatrixAdapter640<std::int16_t>(context, id, address, name, signedSnucMatrixValueFromRaw,
                    signedSnucMatrixValueToRaw, AddressCheck640(), validateSnucMatrixSize640);
            },
        // A time the core's 32-bit seconds cannot hold is refused rather than stored as another time.
        .timestampRange = TimestampRange640::REFUSE,
    };
}

void PropertiesRed640A2::removeDynamicPresetAdapters()
{
    presets_.removeAll(*this);
}

void PropertiesRed640A2::addDynamicPresetAdapters(const ConnectionExclusiveTransaction& transaction)
{
    presets_.build(*this, device_.get(), presetBuilders(), transaction.getPropertiesTransaction());
}

void PropertiesRed640A2::updateLensRangeAdapters()
{
    presets_.updateLensRangeAdapters(*this);
}

VoidResult PropertiesRed640A2::setPreset(
    PropertyId selected, PropertyId active, const PresetId& presetId, ProgressController progress)
{
    return setPreset640(
        *this, selected, active, presetId, std::move(progress), [](const ConnectionExclusiveTransaction& transaction) {
            const VoidResult written
                = activateTrigger(transaction, CommonTrigger::SET_SELECTED_PRESET, setSelectedPresetTrigger());
            if (!written.isOk()) {
                return written;
            }
            return waitForTriggerEnd(transaction, STATUS_RANGE.firstAddress);
        });
}

VoidResult PropertiesRed640A2::setActiveLensRange(const PresetId& presetId, ProgressController progress)
{
    return setPreset(
        PropertyIds::SELECTED_LENS_RANGE_CURRENT, PropertyIds::ACTIVE_LENS_RANGE, presetId, std::move(progress));
}

} // namespace core
