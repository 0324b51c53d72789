/*
 * Converts between the cores' shared lens, range, lens-variant and preset-version items and the
 * single register word that identifies a preset, and maps C_INT capacitances onto the subset these
 * cores support. Encoding ORs each component's already-shifted code from the model holder tables.
 * Decoding looks up each masked field in the same tables and stops at the first field that has no
 * entry.
 */
#include "core/models/common640/model_holders_640.h"

#include <optional>
#include <type_traits>

namespace core {

SensorCint::Item normalizeSensorCint640(SensorCint::Item cint)
{
    // An item without a row here gets the fallback. For example, a 1280-class capacitance read
    // from shared settings becomes CINT_6_5_GAIN_1_00, which these cores store as register value
    // 5.
    return SensorCint640::nameTable.contains(cint) ? cint : SensorCint::CINT_6_5_GAIN_1_00;
}

std::uint32_t presetIdToWord640(const PresetId& presetId)
{
    // Each code already sits at its own bit position, so OR-ing them builds the word directly. For
    // example, VAZ_25 (0x10), variant B (0x01000000), SNUC (0x1000) and R2 (1) give 0x01001011.
    return Lens640::nameTable.at(presetId.lens).deviceValue |
           LensVariant640::nameTable.at(presetId.lensVariant).deviceValue |
           PresetVersion640::nameTable.at(presetId.presetVersion).deviceValue |
           Range640::nameTable.at(presetId.range).deviceValue;
}

ValueResult<PresetId> presetIdFromWord640(std::uint32_t word)
{
    std::optional<VoidResult> failure;
    // Decodes one field unless an earlier one failed: the first failing field is the one reported.
    auto decode = [&](const auto& holder) {
        using Holder = std::remove_cvref_t<decltype(holder)>;
        // Once one field has failed, later fields skip their lookups and return a default item,
        // which is never used.
        if (failure) {
            return typename Holder::Item{};
        }
        const auto item = itemFromDeviceWord(Holder::nameTable, word, Holder::registerMask);
        if (!item.isOk()) {
            failure = item.toVoidResult();
            return typename Holder::Item{};
        }
        return item.value();
    };
    // The order of these calls sets which failure is reported when several fields lack an item.
    const auto range = decode(Range640{});
    const auto lens = decode(Lens640{});
    const auto lensVariant = decode(LensVariant640{});
    const auto presetVersion = decode(PresetVersion640{});
    if (failure) {
        return ValueResult<PresetId>::createError(failure->getMessage(), failure->getDetail());
    }
    return PresetId{lens, lensVariant, presetVersion, range};
}

} // namespace core
