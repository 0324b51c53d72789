/*
 * Base behaviour of dependency validators: when not suspended, each store change to a watched
 * property re-evaluates the rule, and a changed result is announced for every watched identifier.
 */
#include "core/properties/property_dependency_validator.h"

namespace core {

PropertyDependencyValidator::PropertyDependencyValidator(const std::set<PropertyId>& ids,
                                                         const std::shared_ptr<PropertyValues>& values,
                                                         std::function<const bool&()> suspensionGetter)
    : ids_(ids), suspensionGetter_(std::move(suspensionGetter))
{
    storeConnection_ = values->valueChanged.connect(
        [this](unsigned long long number, PropertyValues::Transaction transaction) { onValueChanged(number, transaction); });
}

void PropertyDependencyValidator::onValueChanged(unsigned long long number, const PropertyValues::Transaction& transaction)
{
    if (isSuspended()) {
        return;
    }
    // Numbers that map to no identifier, or to one this validator does not watch, are ignored.
    const std::optional<PropertyId> id = PropertyId::fromIndex(number);
    if (!id || !ids_.contains(*id)) {
        return;
    }
    setResult(evaluate(transaction));
}

void PropertyDependencyValidator::setResult(const RankedValidationResult& result)
{
    // An equal result raises nothing, so changes that keep the verdict stay silent.
    if (result == lastResult_) {
        return;
    }
    lastResult_ = result;
    for (const PropertyId id : ids_) {
        resultChanged(id.getIndex());
    }
}

} // namespace core
