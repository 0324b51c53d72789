#pragma once
// The composite adapter of the core's article number, with one more check given by the property
// set: whether the article number as a whole fits the connected core. Its five fields are served by
// component adapters like those of every composite. Owned by the model property set.

#include <functional>
#include <set>

#include "core/adapters/property_adapter_value_composite.h"
#include "core/types/article_number.h"

namespace core {

class PropertyAdapterArticleNumber : public PropertyAdapterValueDeviceComposite<ArticleNumber> {
public:
    using ArticleNumberValidator = std::function<RankedValidationResult(const ArticleNumber&, const Transaction&)>;

    // `checkedIds` are the properties the article-number check looks at (the frame-rate lock).
    PropertyAdapterArticleNumber(PropertyId id, const PropertyAdapterBase::StatusFunction& statusFunction,
                                 const Properties::AdapterTaskCreator& taskCreator,
                                 const connection::AddressRanges& addressRanges, const Reader& reader,
                                 const Writer& writer, ArticleNumberValidator articleNumberValidator,
                                 std::set<PropertyId> checkedIds = {});

    // The general validation (the field validators of the components are not asked); then a field
    // holding an error rejects the candidate; then the article-number check, whose tolerated verdict
    // hides a tolerated general one. The checked properties the transaction does not hold are asked
    // for first, so the check does not find them unknown only because nothing has read them yet.
    RankedValidationResult validateValue(const ArticleNumber& candidate, const Transaction& transaction) override;

private:
    const ArticleNumberValidator articleNumberValidator_;
    const std::set<PropertyId> checkedIds_;
};

} // namespace core
