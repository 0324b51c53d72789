#pragma once
// A rule over two properties, the first holding values of type A and the second of type B (a
// framerate and its maximum, a plug-in type and a video format). The rule itself is a function the
// model set supplies; it always receives the first property's input first, each input being what the
// transaction holds: nothing, an error, or a value. Made by the model sets' builders and shared by the
// adapters of both properties.

#include <any>
#include <functional>
#include <memory>
#include <set>

#include "core/base/format.h"
#include "core/base/result.h"
#include "core/properties/property_dependency_validator.h"
#include "core/properties/property_values.h"
#include "core/properties/ranked_validation_result.h"
#include "core/types/property_id.h"

namespace core {

template <typename A, typename B>
class PropertyDependencyValidatorFor2 : public PropertyDependencyValidator {
public:
    using ValidationFunction =
        std::function<RankedValidationResult(const OptionalResult<A>& first, const OptionalResult<B>& second)>;

    // The two identifiers may be equal; the validator then watches one property. A suspension getter,
    // when given, turns off the re-evaluation on value changes (see PropertyDependencyValidator).
    PropertyDependencyValidatorFor2(PropertyId firstId, PropertyId secondId, const ValidationFunction& validationFunction,
                                    const std::shared_ptr<PropertyValues>& values,
                                    std::function<const bool&()> suspensionGetter)
        : PropertyDependencyValidator(std::set<PropertyId>{firstId, secondId}, values, std::move(suspensionGetter)),
          firstId_(firstId), secondId_(secondId), validationFunction_(validationFunction)
    {
    }

    // The rule on the two held inputs; success without a rank while suspended, without asking it.
    RankedValidationResult evaluate(PropertyValues::Transaction transaction) override
    {
        if (isSuspended()) {
            return RankedValidationResult::createOk();
        }
        const OptionalResult<A> first = transaction.getValue<A>(firstId_);
        const OptionalResult<B> second = transaction.getValue<B>(secondId_);
        return validationFunction_(first, second);
    }

    // The rule with the candidate, as a success, in place of whatever its own property holds, and the
    // other property's held input. The candidate must hold exactly the property's value type
    // (std::bad_any_cast otherwise); with equal identifiers it stands for the first property.
    // Suspension does not apply: a write is always judged.
    RankedValidationResult validateCandidate(PropertyId id, const std::any& candidate,
                                             PropertyValues::Transaction transaction) override
    {
        OptionalResult<A> first = transaction.getValue<A>(firstId_);
        OptionalResult<B> second = transaction.getValue<B>(secondId_);
        if (id == firstId_) {
            first = ValueResult<A>(std::any_cast<const A&>(candidate));
        } else if (id == secondId_) {
            second = ValueResult<B>(std::any_cast<const B&>(candidate));
        } else {
            return RankedValidationResult::createError(
                "Validation error!",
                format("invalid property: {} expected: {} or {}", id.getName(), firstId_.getName(), secondId_.getName()));
        }
        return validationFunction_(first, second);
    }

    PropertyId getFirstId() const { return firstId_; }
    PropertyId getSecondId() const { return secondId_; }

private:
    const PropertyId firstId_;
    const PropertyId secondId_;
    const ValidationFunction validationFunction_;
};

} // namespace core
