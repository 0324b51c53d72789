#pragma once
// A rule that judges a combination of property values (a framerate against its maximum, a video
// format against the active plug-in). It watches a set of properties; the property set attaches it
// to the adapter of each of them, and an adapter asks it about a candidate value before writing.
// Validators are made by the model sets' builders and owned by the adapters they are attached to.

#include <any>
#include <functional>
#include <memory>
#include <set>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "core/types/property_id.h"
#include "core/properties/property_values.h"
#include "core/properties/ranked_validation_result.h"

namespace core {

class PropertyDependencyValidator {
public:
    virtual ~PropertyDependencyValidator() = default;
    PropertyDependencyValidator(const PropertyDependencyValidator&) = delete;
    PropertyDependencyValidator& operator=(const PropertyDependencyValidator&) = delete;

    // Raised once per watched identifier, in number order, when the last result changes.
    boost::signals2::signal<void(unsigned long long)> resultChanged;

    // Judges the values the transaction holds for the watched properties.
    virtual RankedValidationResult evaluate(PropertyValues::Transaction transaction) = 0;
    // Judges the combination in which `id` has the candidate (exactly of the property's value type)
    // and the other watched properties keep their held values.
    virtual RankedValidationResult validateCandidate(PropertyId id, const std::any& candidate,
                                                     PropertyValues::Transaction transaction) = 0;

    // The value adapters' entry: boxes the candidate for validateCandidate.
    template <typename T>
    RankedValidationResult validate(PropertyId id, const T& candidate, const PropertyValues::Transaction& transaction)
    {
        return validateCandidate(id, std::any(candidate), transaction);
    }

    const std::set<PropertyId>& getPropertyIds() const { return ids_; }

    // Re-evaluates after a change of a watched value, unless the validator is suspended.
    void onValueChanged(unsigned long long number, const PropertyValues::Transaction& transaction);
    // Keeps the result and announces it when it differs from the last one.
    void setResult(const RankedValidationResult& result);

protected:
    // Listens to the store's changes for as long as the validator lives.
    PropertyDependencyValidator(const std::set<PropertyId>& ids, const std::shared_ptr<PropertyValues>& values,
                                std::function<const bool&()> suspensionGetter);

    // Every model set passes a getter; its presence alone suspends the automatic re-evaluation, so
    // validators act only on candidates.
    bool isSuspended() const { return static_cast<bool>(suspensionGetter_); }

private:
    const std::set<PropertyId> ids_;
    const std::function<const bool&()> suspensionGetter_;
    RankedValidationResult lastResult_ = RankedValidationResult::createOk();
    // Kept so the store never calls a validator that is gone.
    boost::signals2::scoped_connection storeConnection_;
};

} // namespace core
