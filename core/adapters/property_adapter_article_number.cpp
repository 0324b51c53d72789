#include "core/adapters/property_adapter_article_number.h"

#include "core/adapters/property_adapter_value_composite_impl.h"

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
    RankedValidationResult general = PropertyAdapterValue<ArticleNumber>::validateValue(candidate, transaction);
    if (!general.isAcceptable()) {
        return general;
    }
    const ValueResult<std::string> text = candidate.toString();
    if (!text.isOk()) {
        return RankedValidationResult(text.toVoidResult());
    }
    if (!articleNumberValidator_) {
        return general;
    }
    requestValues(checkedIds_, transaction);
    RankedValidationResult own = articleNumberValidator_(candidate, transaction);
    if (!own.isAcceptable() || !own.isOk()) {
        return own;
    }
    return general;
}

} // namespace core
