#pragma once
// How an adapter of a structured value (an article number, contrast with brightness, the two image
// flips) judges a candidate: each field through the adapter of that field's property, then the
// structure as a whole. The composite adapters keep their field validators in creation order and call
// these with their own general validation; the component adapters judge their field here; the
// article-number adapter adds its set's rule.

#include <functional>
#include <vector>

#include "core/base/result.h"
#include "core/properties/property_adapter_value.h"
#include "core/properties/property_values.h"
#include "core/properties/ranked_validation_result.h"
#include "core/types/article_number.h"

namespace core {

template <typename T>
using ComponentValidator = std::function<RankedValidationResult(const T&, const PropertyValues::Transaction&)>;

// A field of a candidate judged by its own property's adapter: a field holding an error is that error
// (rank 0), a field holding a value goes through the adapter's validateValue, with that property's own
// check and dependency validators.
template <typename C>
RankedValidationResult validateComponentField(const ValueResult<C>& field, PropertyAdapterValue<C>& component,
                                              const PropertyValues::Transaction& transaction)
{
    if (!field.isOk()) {
        return RankedValidationResult(field.toVoidResult());
    }
    return component.validateValue(field.value(), transaction);
}

// The field checks in order first (each callable with the candidate and the transaction): one that is
// not acceptable ends it before the structure's own check runs. Then `general`, the structure's own
// validation: the general form of validateValue, called directly (PropertyAdapterValue<T>::validateValue),
// not through the override that calls this. A tolerated field verdict stands in for an acceptable
// general one (tolerated or not); any other general verdict wins.
template <typename T, typename FieldChecks, typename General>
RankedValidationResult validateComposite(const FieldChecks& fieldChecks, const T& candidate,
                                         const PropertyValues::Transaction& transaction, General&& general)
{
    RankedValidationResult components =
        foldVerdicts(fieldChecks, [&](const auto& check) { return check(candidate, transaction); });
    if (!components.isAcceptable()) {
        return components;
    }
    RankedValidationResult whole = general();
    if (!components.isOk() && whole.isAcceptable()) {
        return components;
    }
    return whole;
}

using ArticleNumberValidator = ComponentValidator<ArticleNumber>;

// After an acceptable general verdict: a field holding an error is that error (rank 0); then the set's
// rule, when given, whose verdict replaces the general one unless it is plain success.
RankedValidationResult validateArticleNumber(const RankedValidationResult& general, const ArticleNumber& candidate,
                                             const ArticleNumberValidator& rule,
                                             const PropertyValues::Transaction& transaction);

} // namespace core
