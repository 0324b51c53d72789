// The Dod640's calibration presets: the shared 640-class preset table with this core's builders, and the preset
// selection through its SET_SELECTED_PRESET trigger.

#include "core/models/dod640/properties_dod640.h"

namespace core {

// Fills the shared preset builders with this core's factories. registerPair is copied both into
// the struct and into addCint, while checkAddressRange is moved, so the builders stay usable after
// this returns.
PresetBuilders640 presetBuildersDod640(const BuilderContext640& context,
                                       std::function<void(const ValueAdapterPair&)> registerPair,
                                       std::function<VoidResult(const AddressRange&, PropertyId)> checkAddressRange)
{
    return PresetBuilders640{
        .context = context,
        .registerPair = registerPair,
        .checkAddressRange = std::move(checkAddressRange),
        .addCint = [context, registerPair](PropertyId id, const AddressRange& range) {
            // Unlike makeSnucMatrix, which returns its pair, addCint registers the CINT adapter
            // itself through registerPair.
            registerPair(makeCintAdapterDod640(context, id, range, true));
        },
        // This core's SNUC matrix holds unsigned weights.
        .makeSnucMatrix =
            [context](PropertyId id, std::uint32_t address, const std::string& name) {
                // Each matrix weight is a 16-bit raw word, converted by snucMatrixValueFromRaw and
                // snucMatrixValueToRaw.
                return makeSnucMatrixAdapter640<std::uint16_t>(
                    context, id, address, name, snucMatrixValueFromRaw, snucMatrixValueToRaw, AddressCheck640());
            },
        .timestampRange = TimestampRange640::WRAP,
    };
}

PresetBuilders640 PropertiesDod640::presetBuilders()
{
    // Both lambdas capture this, so the returned builders must not outlive this property set.
    return presetBuildersDod640(
        builderContext(), [this](const ValueAdapterPair& pair) { registerPair(pair); },
        [this](const AddressRange& range, PropertyId id) { return checkAddressRangeConflicts(range, id); });
}

void PropertiesDod640::addDynamicPresetAdapters(const ConnectionExclusiveTransaction& transaction)
{
    // Presets are built from the set's device and the properties transaction of the caller's
    // connection-exclusive transaction.
    presets_.build(*this, device_.get(), presetBuilders(), transaction.getPropertiesTransaction());
}

void PropertiesDod640::updateLensRangeAdapters()
{
    presets_.updateLensRangeAdapters(*this);
}

VoidResult PropertiesDod640::setPreset(
    PropertyId selected, PropertyId active, const PresetId& presetId, ProgressController progress)
{
    return setPreset640(*this, selected, active, presetId, std::move(progress),
        [this](const ConnectionExclusiveTransaction& transaction) {
            // setPreset640 supplies the transaction; the selection takes effect by firing
            // SET_SELECTED_PRESET and waiting, through activateCommonTrigger, for the trigger to
            // end.
            return activateCommonTrigger(transaction, CommonTrigger::SET_SELECTED_PRESET);
        });
}

VoidResult PropertiesDod640::setActiveLensRange(const PresetId& presetId, ProgressController progress)
{
    // A lens range is handled as a preset: it is selected through SELECTED_LENS_RANGE_CURRENT and
    // read back through ACTIVE_LENS_RANGE, using the same trigger path.
    return setPreset(
        PropertyIds::SELECTED_LENS_RANGE_CURRENT, PropertyIds::ACTIVE_LENS_RANGE, presetId, std::move(progress));
}

} // namespace core
