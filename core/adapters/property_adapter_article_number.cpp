/*
 * Builds the article-number composite adapter and adds the property set's whole-number check to
 * its validation. The constructor stores the check and the ids of the properties it reads.
 * validateValue wraps the check so that those properties are requested before it runs. It then
 * hands the general verdict, the candidate and the wrapped rule to validateArticleNumber, which
 * combines them.
 */
#include "core/adapters/property_adapter_article_number.h"

#include "core/adapters/property_adapter_value_composite_impl.h"
#include "core/properties/composite_validation.h"

namespace core {

PropertyAdapterArticleNumber::PropertyAdapterArticleNumber(PropertyId id,
                                                           const PropertyAdapterBase::StatusFunction& statusFunction,
                                                           const Properties::AdapterTaskCreator& taskCreator,
                                                           const connection::AddressRanges& addressRanges,
                                                           const Reader& reader, const Writer& writer,
                                                           ArticleNumberValidator articleNumberValidator,
                                                           std::set<PropertyId> checkedIds)
    : PropertyAdapterValueDeviceComposite<ArticleNumber>(id, statusFunction, taskCreator, addressRanges, reader, writer),
      articleNumberValidator_(std::move(articleNumberValidator)), checkedIds_(std::move(checkedIds))
{
}

RankedValidationResult PropertyAdapterArticleNumber::validateValue(const ArticleNumber& candidate,
                                                                   const Transaction& transaction)
{
    // Calls the PropertyAdapterValue version by name, so any override between that class and this
    // one is bypassed. The verdict is computed whether or not a check exists.
    const RankedValidationResult general = PropertyAdapterValue<ArticleNumber>::validateValue(candidate, transaction);
    // Stays an empty function when no check was given, and validateArticleNumber receives it that
    // way.
    ArticleNumberValidator rule;
    if (articleNumberValidator_) {
        // The rule judges against the properties it names, so they are asked for first.
        rule = [this](const ArticleNumber& number, const Transaction& values) {
            // With the default empty checkedIds_ nothing is requested, and the check judges only
            // what the transaction already holds.
            requestValues(checkedIds_, values);
            return articleNumberValidator_(number, values);
        };
    }
    return validateArticleNumber(general, candidate, rule, transaction);
}

} // namespace core
