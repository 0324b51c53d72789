/*
 * Implements the 1280-class lens-range adapters, which judge a preset index against the core's
 * list of available indexes. The selected/active adapter derives its identifier from a stored
 * index and that list. It writes by searching the listed presets for an identifier and writing the
 * found index through the index adapter, whose last write result and writeFinished it forwards as
 * its own. The all-valid adapter collects the defined identifiers of the listed presets. Both look
 * presets up in the base's list, so until that list is handed over, any listed index yields
 * "Invalid preset".
 */
#include "core/adapters/property_adapter_lens_range_zoz1280.h"

#include <algorithm>

#include "core/base/format.h"
#include "core/types/enum_display_text.h"

namespace core {

namespace {

using Transaction = PropertyValues::Transaction;

// The empty identifier has every field at its not-defined value. It is held as a success, so it
// shows as no preset rather than as a failure.
OptionalResult<PresetId> undefinedPreset()
{
    return ValueResult<PresetId>(
        PresetId{Lens::NOT_DEFINED, LensVariant::UNDEFINED, PresetVersion::PRESET_VERSION_NOT_DEFINED, Range::NOT_DEFINED});
}

} // namespace

PropertyAdapterLensRangeZoz1280::PropertyAdapterLensRangeZoz1280(
    PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
    const std::shared_ptr<PropertyValues>& values, const IndexAdapter& indexAdapter,
    const IndexListAdapter& availableAdapter)
    : PropertyAdapterPresetIdsDerived<PresetId>(id, statusFunction, values, {indexAdapter, availableAdapter}),
      indexAdapter_(indexAdapter), availableAdapter_(availableAdapter)
{
    // A failed index write is this property's failed write: listeners of the lens range hear of it.
    indexConnection_ = indexAdapter_->writeFinished.connect(
        [this](unsigned long long, const std::string& message, const std::string& detail) {
            // The index adapter's write number is replaced by this property's index, so listeners
            // see the lens range as the written property.
            writeFinished(getPropertyId().getIndex(), message, detail);
        });
}

OptionalResult<PresetId> PropertyAdapterLensRangeZoz1280::calculateValue(const std::vector<PropertyId>&,
                                                                         const Transaction& transaction)
{
    const OptionalResult<unsigned int> index = transaction.getValue<unsigned int>(indexAdapter_->getPropertyId());
    // An unknown or failed index goes to presetAt, which turns it into nothing or the index's
    // error; the list is not consulted.
    if (!index || !index->isOk()) {
        return presetAt(index, transaction);
    }
    const OptionalResult<std::vector<unsigned int>> available =
        transaction.getValue<std::vector<unsigned int>>(availableAdapter_->getPropertyId());
    if (!available) {
        return {};
    }
    if (!available->isOk()) {
        return errorAs<PresetId>(*available);
    }
    const std::vector<unsigned int>& list = available->value();
    // A register may name a preset the core does not have: that is no preset, not a fault.
    if (std::find(list.begin(), list.end(), index->value()) == list.end()) {
        return undefinedPreset();
    }
    // A listed index beyond the preset adapters becomes "Invalid preset" here.
    return presetAt(index, transaction);
}

OptionalResult<unsigned int> PropertyAdapterLensRangeZoz1280::findPresetIndex(const PresetId& wanted,
                                                                             const Transaction& transaction)
{
    // Unlike calculateValue, this uses getValue, which may start a read of the list and of each
    // identifier met.
    const OptionalResult<std::vector<unsigned int>> available = availableAdapter_->getValue(transaction);
    if (!available) {
        return {};
    }
    if (!available->isOk()) {
        return errorAs<unsigned int>(*available);
    }
    const PresetIdAdapters& presets = getPresetIdAdapters();
    // Walks the list in its own order, not by index value. With the list {5, 2} and both presets
    // matching, 5 is returned.
    for (const unsigned int index : available->value()) {
        // The first out-of-range listed index ends the search, even if a later one would match.
        if (index >= presets.size()) {
            return makeOptionalError<unsigned int>(
                "Invalid preset", format("preset index: {} presets count: {}", index, presets.size()));
        }
        const OptionalResult<PresetId> preset = presets[index]->getValue(transaction);
        // An unknown identifier ends the search with nothing instead of being skipped, so a match
        // further on is not found until that one is known.
        if (!preset) {
            return {};
        }
        if (!preset->isOk()) {
            return errorAs<unsigned int>(*preset);
        }
        if (preset->value() == wanted) {
            return ValueResult<unsigned int>(index);
        }
    }
    // No listed preset matched; the shared combination error is carried as an unsigned int result.
    return errorAs<unsigned int>(invalidLensRangeCombination(wanted));
}

VoidResult PropertyAdapterLensRangeZoz1280::getLastWriteResult() const
{
    return indexAdapter_->getLastWriteResult();
}

RankedValidationResult PropertyAdapterLensRangeZoz1280::validateValue(const PresetId& candidate,
                                                                     const Transaction& transaction)
{
    if (candidate.lens == Lens::NOT_DEFINED) {
        return RankedValidationResult::createError("Lens not defined!", "");
    }
    if (candidate.range == Range::NOT_DEFINED) {
        return RankedValidationResult::createError("Range not defined!", "");
    }
    const OptionalResult<unsigned int> index = findPresetIndex(candidate, transaction);
    if (!index) {
        // An empty search means the list or an identifier met on the way is still unknown, so it
        // is reported as not ready instead of as an error.
        return RankedValidationResult::createNotReady("available preset indexes not loaded");
    }
    if (!index->isOk()) {
        return RankedValidationResult(index->toVoidResult());
    }
    return PropertyAdapterValue<PresetId>::validateValue(candidate, transaction);
}

VoidResult PropertyAdapterLensRangeZoz1280::setValue(const PresetId& value, const Transaction& transaction)
{
    if (!isWritable(transaction)) {
        return notWritableError();
    }
    const RankedValidationResult verdict = validateValue(value, transaction);
    if (!verdict.isAcceptable()) {
        return VoidResult::createError(verdict.getMessage(), verdict.getDetail(), verdict.getSpecificInfo());
    }
    const OptionalResult<PresetId> held = transaction.getValue<PresetId>(getPropertyId());
    // Writing the identifier already held succeeds without touching the register.
    if (held && held->isOk() && held->value() == value) {
        return VoidResult::createOk();
    }
    // Searched again rather than trusted from the validation, which may have let a tolerated verdict
    // through: only an index that holds the identifier is ever written.
    const OptionalResult<unsigned int> index = findPresetIndex(value, transaction);
    if (!index) {
        // The unknown state that validation reports as not ready fails here, because there is no
        // index to write.
        return VoidResult::createError("Data not ready!", "available preset indexes not loaded");
    }
    if (!index->isOk()) {
        return index->toVoidResult();
    }
    // The lens range's own value changes only after the index's new value arrives and
    // recalculation runs.
    return indexAdapter_->setValue(index->value(), transaction);
}

PropertyAdapterAllValidLensRangesZoz1280::PropertyAdapterAllValidLensRangesZoz1280(
    PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
    const std::shared_ptr<PropertyValues>& values,
    const PropertyAdapterLensRangeZoz1280::IndexListAdapter& availableAdapter)
    : PropertyAdapterPresetIdsDerived<std::vector<PresetId>>(id, statusFunction, values, {availableAdapter}),
      availableId_(availableAdapter->getPropertyId())
{
}

OptionalResult<std::vector<PresetId>> PropertyAdapterAllValidLensRangesZoz1280::calculateValue(
    const std::vector<PropertyId>&, const Transaction& transaction)
{
    // Stored values only, as in calculateValue above; no read is started.
    const OptionalResult<std::vector<unsigned int>> available =
        transaction.getValue<std::vector<unsigned int>>(availableId_);
    if (!available) {
        return {};
    }
    if (!available->isOk()) {
        return errorAs<std::vector<PresetId>>(*available);
    }
    std::vector<PresetId> valid;
    valid.reserve(available->value().size());
    for (const unsigned int index : available->value()) {
        // presetAt also uses stored values only. A listed index beyond the preset adapters makes
        // the whole result "Invalid preset".
        const OptionalResult<PresetId> preset = presetAt(ValueResult<unsigned int>(index), transaction);
        if (!preset) {
            return {};
        }
        if (!preset->isOk()) {
            return errorAs<std::vector<PresetId>>(*preset);
        }
        // Kept in list order; if the list names the same index twice, its identifier appears
        // twice.
        if (preset->value().lens != Lens::NOT_DEFINED && preset->value().range != Range::NOT_DEFINED) {
            valid.push_back(preset->value());
        }
    }
    return ValueResult<std::vector<PresetId>>(std::move(valid));
}

} // namespace core
