/*
 * Defines the two non-template helpers shared by the lens-range adapters: a search for a preset's
 * index by its identifier, and the error for an identifier that no preset holds.
 */
#include "core/adapters/property_adapter_lens_range.h"

#include "core/types/enum_display_text.h"

namespace core {

std::optional<unsigned int> findPresetIndexOf(const IPropertyAdapterPresetIds::PresetIdAdapters& adapters,
                                              const PresetId& presetId, const PropertyValues::Transaction& transaction)
{
    for (std::size_t index = 0; index < adapters.size(); ++index) {
        const OptionalResult<PresetId> preset = adapters[index]->getValue(transaction);
        // getValue may start a read. An empty or failed identifier is skipped rather than ending
        // the search. When two presets hold the same identifier, the lower index wins.
        if (preset && preset->isOk() && preset->value() == presetId) {
            return static_cast<unsigned int>(index);
        }
    }
    return std::nullopt;
}

VoidResult invalidLensRangeCombination(const PresetId& presetId)
{
    return VoidResult::createError("Invalid lens range combination!",
                                   format("preset for lens: {} and range: {} not found",
                                          displayTextOrNumber(Lens::nameTable, presetId.lens),
                                          displayTextOrNumber(Range::nameTable, presetId.range)));
}

} // namespace core
