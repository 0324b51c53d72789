// The Red640A2's calibration presets: the shared 640-class preset table with this core's builders, and the preset
// selection through its SET_SELECTED_PRESET trigger.

#include "core/models/red640a2/properties_red640a2.h"
#include "core/types/device_types.h"

namespace core {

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
            return activateCommonTrigger(transaction, CommonTrigger::SET_SELECTED_PRESET);
        });
}

VoidResult PropertiesRed640A2::setActiveLensRange(const PresetId& presetId, ProgressController progress)
{
    return setPreset(
        PropertyIds::SELECTED_LENS_RANGE_CURRENT, PropertyIds::ACTIVE_LENS_RANGE, presetId, std::move(progress));
}

} // namespace core
