#pragma once
// The lens-range properties of the 1280-class core. This core lists the presets that are present in
// a register of its own, so a preset index only counts when that list holds it: a selected or active
// index outside the list shows the empty identifier, and a written identifier selects the first
// listed preset that holds it. The Zoz1280 property set creates and owns the adapters and hands them
// the per-preset identifier adapters (position = preset index) once those exist.

#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "core/adapters/property_adapter_lens_range.h"

namespace core {

// "SELECTED_LENS_RANGE_CURRENT" and "ACTIVE_LENS_RANGE": the identifier of the preset at an index
// register. Writable only where the index is; a write selects by index and the value follows when the
// index's new value arrives.
class PropertyAdapterLensRangeZoz1280 : public PropertyAdapterPresetIdsDerived<PresetId> {
public:
    using IndexAdapter = std::shared_ptr<PropertyAdapterValue<unsigned int>>;
    using IndexListAdapter = std::shared_ptr<PropertyAdapterValue<std::vector<unsigned int>>>;

    PropertyAdapterLensRangeZoz1280(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                    const std::shared_ptr<PropertyValues>& values, const IndexAdapter& indexAdapter,
                                    const IndexListAdapter& availableAdapter);

    // The first listed preset whose identifier (read if needed) equals `wanted`: empty while the list
    // or an identifier met on the way is not known, "Invalid preset" for a listed index without a
    // preset adapter, "Invalid lens range combination!" when no listed preset matches.
    OptionalResult<unsigned int> findPresetIndex(const PresetId& wanted, const Transaction& transaction);

    // The index register's last write outcome.
    VoidResult getLastWriteResult() const override;
    // "Lens not defined!", "Range not defined!", "Data not ready!" while the presets are not known,
    // the search's own error; then the general validation.
    RankedValidationResult validateValue(const PresetId& candidate, const Transaction& transaction) override;
    // Writes the matching preset's index; nothing when the identifier is already held.
    VoidResult setValue(const PresetId& value, const Transaction& transaction) override;
    // From the stored index and list only; starts no read.
    OptionalResult<PresetId> calculateValue(const std::vector<PropertyId>& sourceIds,
                                            const Transaction& transaction) override;

private:
    const IndexAdapter indexAdapter_;
    const IndexListAdapter availableAdapter_;
    boost::signals2::scoped_connection indexConnection_;
};

// "ALL_VALID_LENS_RANGES": the identifiers of the listed presets whose lens and range are defined, in
// list order, duplicates kept. Never writable.
class PropertyAdapterAllValidLensRangesZoz1280 : public PropertyAdapterPresetIdsDerived<std::vector<PresetId>> {
public:
    PropertyAdapterAllValidLensRangesZoz1280(
        PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
        const std::shared_ptr<PropertyValues>& values,
        const PropertyAdapterLensRangeZoz1280::IndexListAdapter& availableAdapter);

    OptionalResult<std::vector<PresetId>> calculateValue(const std::vector<PropertyId>& sourceIds,
                                                         const Transaction& transaction) override;

private:
    const PropertyId availableId_;
};

} // namespace core
