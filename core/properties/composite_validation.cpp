/*
 * Checks an article-number candidate after the structure's general verdict. An unacceptable
 * general verdict stands unchanged, and a field holding an error becomes the result. Otherwise the
 * set's rule, when present, decides.
 */
#include "core/properties/composite_validation.h"

namespace core {

RankedValidationResult validateArticleNumber(const RankedValidationResult& general, const ArticleNumber& candidate,
                                             const ArticleNumberValidator& rule,
                                             const PropertyValues::Transaction& transaction)
{
    if (!general.isAcceptable()) {
        return general;
    }
    // Only the fields' errors matter here; the text is not used.
    const ValueResult<std::string> text = candidate.toString();
    if (!text.isOk()) {
        return RankedValidationResult(text.toVoidResult());
    }
    if (!rule) {
        return general;
    }
    RankedValidationResult verdict = rule(candidate, transaction);
    // Any rule verdict short of plain success replaces the general verdict, tolerated ones
    // included.
    if (verdict.isOk()) {
        return general;
    }
    return verdict;
}

} // namespace core
