/*
 * Defines the source bookkeeping and the value lookups of PropertyAdapterPresetIdsDerived.
 * setPresetIdAdapters keeps the derived adapter's source list and the presets' dependent
 * registrations in step with the held preset list. presetAt and definedPresets take only values
 * already stored in the transaction and start no read.
 */
#pragma once
// Member definitions of PropertyAdapterPresetIdsDerived. Included only by the files that instantiate
// it.

#include <algorithm>

#include "core/adapters/property_adapter_lens_range.h"
#include "core/adapters/property_adapter_value_derived_impl.h"

namespace core {

template <typename T>
void PropertyAdapterPresetIdsDerived<T>::setPresetIdAdapters(const PresetIdAdapters& adapters)
{
    // Copied first: the argument may be the held list itself.
    const PresetIdAdapters incoming = adapters;
    typename PropertyAdapterValueDerived<T>::Sources& sources = this->sources();
    for (const std::shared_ptr<PropertyAdapterValue<PresetId>>& old : presetIdAdapters_) {
        const PropertyAdapterBase* oldBase = old.get();
        // Matched by pointer identity. An old adapter missing from the sources is still
        // deregistered; only the erase is skipped.
        const auto entry = std::find_if(sources.begin(), sources.end(),
                                        [oldBase](const auto& source) { return source.get() == oldBase; });
        old->removeDependent(this->getPropertyId());
        if (entry != sources.end()) {
            sources.erase(entry);
        }
    }
    presetIdAdapters_ = incoming;
    for (const std::shared_ptr<PropertyAdapterValue<PresetId>>& adapter : presetIdAdapters_) {
        // Appended after the sources given at construction, so a source's position does not equal
        // the preset index; lookups by index use presetIdAdapters_.
        sources.push_back(adapter);
        adapter->addDependent(this->getPropertyId());
    }
}

template <typename T>
OptionalResult<PresetId> PropertyAdapterPresetIdsDerived<T>::presetAt(const OptionalResult<unsigned int>& index,
                                                                      const Transaction& transaction) const
{
    // No stored index gives no value, not an error.
    if (!index) {
        return {};
    }
    if (!index->isOk()) {
        return errorAs<PresetId>(*index);
    }
    const unsigned int position = index->value();
    // With 4 presets, index 4 fails as "Invalid preset" with the detail "preset index: 4 presets
    // count: 4".
    if (position >= presetIdAdapters_.size()) {
        return makeOptionalError<PresetId>(
            "Invalid preset", format("preset index: {} presets count: {}", position, presetIdAdapters_.size()));
    }
    // The stored identifier is returned as it is: empty, an error or a value.
    return transaction.getValue<PresetId>(presetIdAdapters_[position]->getPropertyId());
}

template <typename T>
OptionalResult<std::vector<PresetId>> PropertyAdapterPresetIdsDerived<T>::definedPresets(
    const Transaction& transaction) const
{
    std::vector<PresetId> defined;
    for (const std::shared_ptr<PropertyAdapterValue<PresetId>>& adapter : presetIdAdapters_) {
        const OptionalResult<PresetId> preset = transaction.getValue<PresetId>(adapter->getPropertyId());
        // One unknown preset makes the whole list unknown, so a partial list is never produced.
        if (!preset) {
            return {};
        }
        if (!preset->isOk()) {
            return errorAs<std::vector<PresetId>>(*preset);
        }
        // Both fields must be defined; a preset with a lens but an undefined range is left out.
        if (preset->value().lens != Lens::NOT_DEFINED && preset->value().range != Range::NOT_DEFINED) {
            defined.push_back(preset->value());
        }
    }
    return ValueResult<std::vector<PresetId>>(std::move(defined));
}

} // namespace core
