#pragma once
// The lens-range properties of the 640-class cores: the calibration presets a core selects by index,
// shown as preset identifiers (lens, lens variant, version, range) instead of indexes. They are
// derived values whose sources are the preset index and the per-preset identifier adapters. The
// preset adapters exist only while a core is attached, so the property set hands them over through
// IPropertyAdapterPresetIds each time it rebuilds them, which exchanges those sources. P is the
// model property set that builds the adapters; it owns them.
//
// The parts shared by every lens-range adapter are defined in property_adapter_lens_range_impl.h and
// compiled in value_types_lens_range.cpp; the model classes below are defined here.

#include <memory>
#include <optional>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "core/adapters/property_adapter_value_derived.h"
#include "core/base/format.h"
#include "core/properties/properties.h"
#include "core/types/enumerations.h"
#include "core/types/preset_id.h"

namespace core {

// How a property set hands a lens-range adapter its per-preset identifier adapters.
class IPropertyAdapterPresetIds {
public:
    // Position in the list is the preset index.
    using PresetIdAdapters = std::vector<std::shared_ptr<PropertyAdapterValue<PresetId>>>;

    virtual ~IPropertyAdapterPresetIds() = default;
    // Replaces the held list and, with it, the preset sources and dependent registrations.
    virtual void setPresetIdAdapters(const PresetIdAdapters& adapters) = 0;
};

// The position of the first preset whose identifier (read if needed) is a success equal to `presetId`
// in all four fields; nothing when none is.
std::optional<unsigned int> findPresetIndexOf(const IPropertyAdapterPresetIds::PresetIdAdapters& adapters,
                                              const PresetId& presetId, const PropertyValues::Transaction& transaction);

// "Invalid lens range combination!" ("preset for lens: {} and range: {} not found") naming the lens
// and range by their display texts; one outside its table is shown by its number.
VoidResult invalidLensRangeCombination(const PresetId& presetId);

// A derived value whose sources end with the preset identifier adapters handed over last.
template <typename T>
class PropertyAdapterPresetIdsDerived : public PropertyAdapterValueDerived<T>, public IPropertyAdapterPresetIds {
public:
    using Transaction = PropertyValues::Transaction;

    // The previous preset adapters leave the sources and forget this adapter as a dependent; the new
    // ones are appended in preset order and learn it. The value is recomputed at the next change of a
    // source's value, not here.
    void setPresetIdAdapters(const PresetIdAdapters& adapters) override;

    const PresetIdAdapters& getPresetIdAdapters() const { return presetIdAdapters_; }
    std::optional<unsigned int> findPresetIndexOf(const PresetId& presetId, const Transaction& transaction) const
    {
        return core::findPresetIndexOf(presetIdAdapters_, presetId, transaction);
    }

protected:
    using PropertyAdapterValueDerived<T>::PropertyAdapterValueDerived;

    // The stored identifier of the preset at the index: empty or an error as stored, or "Invalid
    // preset" for an index outside the list.
    OptionalResult<PresetId> presetAt(const OptionalResult<unsigned int>& index, const Transaction& transaction) const;
    // Every stored identifier whose lens and range are both defined, in preset order; empty while one
    // preset has nothing stored, the first error when one holds an error.
    OptionalResult<std::vector<PresetId>> definedPresets(const Transaction& transaction) const;

private:
    PresetIdAdapters presetIdAdapters_;
};

// "ALL_VALID_LENS_RANGES": the identifiers of every preset whose lens and range are defined.
template <typename P>
class PropertyAdapterAllValidLensRangesVaz : public PropertyAdapterPresetIdsDerived<std::vector<PresetId>> {
public:
    PropertyAdapterAllValidLensRangesVaz(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                         const Properties::AdapterTaskCreator&,
                                         const std::shared_ptr<PropertyValues>& values)
        : PropertyAdapterPresetIdsDerived<std::vector<PresetId>>(id, statusFunction, values, {})
    {
    }

    OptionalResult<std::vector<PresetId>> calculateValue(const std::vector<PropertyId>&,
                                                         const Transaction& transaction) override
    {
        return definedPresets(transaction);
    }
};

// "ACTIVE_LENS_RANGE": the identifier of the preset at the index the core reports.
template <typename P>
class PropertyAdapterCurrentLensRangeVaz : public PropertyAdapterPresetIdsDerived<PresetId> {
public:
    PropertyAdapterCurrentLensRangeVaz(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                       const Properties::AdapterTaskCreator&,
                                       const std::shared_ptr<PropertyValues>& values,
                                       const std::shared_ptr<PropertyAdapterValue<unsigned int>>& indexAdapter)
        : PropertyAdapterPresetIdsDerived<PresetId>(id, statusFunction, values, {indexAdapter}),
          indexId_(indexAdapter->getPropertyId())
    {
    }

    OptionalResult<PresetId> calculateValue(const std::vector<PropertyId>&, const Transaction& transaction) override
    {
        return presetAt(transaction.getValue<unsigned int>(indexId_), transaction);
    }

private:
    const PropertyId indexId_;
};

// "SELECTED_LENS_RANGE_CURRENT" and "SELECTED_LENS_RANGE_IN_FLASH": the preset selected by a writable
// index. Selecting an identifier writes the index of the first preset that holds it; the index's
// write outcomes are this property's.
template <typename P>
class PropertyAdapterSelectedLensRangeVaz : public PropertyAdapterCurrentLensRangeVaz<P> {
public:
    using Transaction = PropertyValues::Transaction;

    PropertyAdapterSelectedLensRangeVaz(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                        const Properties::AdapterTaskCreator& taskCreator,
                                        const std::shared_ptr<PropertyValues>& values,
                                        const std::shared_ptr<PropertyAdapterValue<unsigned int>>& indexAdapter)
        : PropertyAdapterCurrentLensRangeVaz<P>(id, statusFunction, taskCreator, values, indexAdapter),
          indexAdapter_(indexAdapter)
    {
        indexConnection_ = indexAdapter_->writeFinished.connect(
            [this](unsigned long long, const std::string& message, const std::string& detail) {
                this->writeFinished(this->getPropertyId().getIndex(), message, detail);
            });
    }

    VoidResult getLastWriteResult() const override { return indexAdapter_->getLastWriteResult(); }

    // "Lens not defined!", then "Range not defined!", then "Invalid lens range combination!" when no
    // preset holds the identifier; otherwise the general validation.
    RankedValidationResult validateValue(const PresetId& candidate, const Transaction& transaction) override
    {
        if (candidate.lens == Lens::NOT_DEFINED) {
            return RankedValidationResult::createError("Lens not defined!", "");
        }
        if (candidate.range == Range::NOT_DEFINED) {
            return RankedValidationResult::createError("Range not defined!", "");
        }
        if (!this->findPresetIndexOf(candidate, transaction)) {
            return RankedValidationResult(invalidLensRangeCombination(candidate));
        }
        return PropertyAdapterValue<PresetId>::validateValue(candidate, transaction);
    }

    // Writes the index of the first preset holding the identifier; nothing when the identifier is
    // already selected. The index write's acceptance is the answer.
    VoidResult setValue(const PresetId& value, const Transaction& transaction) override
    {
        if (!this->isWritable(transaction)) {
            return this->notWritableError();
        }
        const RankedValidationResult verdict = validateValue(value, transaction);
        if (!verdict.isAcceptable()) {
            return VoidResult::createError(verdict.getMessage(), verdict.getDetail(), verdict.getSpecificInfo());
        }
        const OptionalResult<PresetId> held = transaction.getValue<PresetId>(this->getPropertyId());
        if (held && held->isOk() && held->value() == value) {
            return VoidResult::createOk();
        }
        // Asked again rather than trusted from the validation: an index that is not there is never
        // written, whatever a validation let through.
        const std::optional<unsigned int> index = this->findPresetIndexOf(value, transaction);
        if (!index) {
            return invalidLensRangeCombination(value);
        }
        return indexAdapter_->setValue(*index, transaction);
    }

private:
    const std::shared_ptr<PropertyAdapterValue<unsigned int>> indexAdapter_;
    boost::signals2::scoped_connection indexConnection_;
};

} // namespace core
