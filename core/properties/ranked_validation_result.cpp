/*
 * Builds the ranked verdicts: each factory wraps a plain result and sets the rank that says how
 * acceptable a failure is, while success carries no rank. Equality compares the plain result and
 * the rank together.
 */
#include "core/properties/ranked_validation_result.h"

namespace core {

RankedValidationResult RankedValidationResult::createOk()
{
    return RankedValidationResult(VoidResult::createOk(), std::nullopt);
}

RankedValidationResult RankedValidationResult::createError(std::string message, std::string detail)
{
    return RankedValidationResult(VoidResult::createError(std::move(message), std::move(detail)), RANK_ERROR);
}

RankedValidationResult RankedValidationResult::createTolerated(std::string message, std::string detail)
{
    return RankedValidationResult(VoidResult::createError(std::move(message), std::move(detail)), RANK_TOLERATED);
}

RankedValidationResult RankedValidationResult::createNotReady(std::string detail)
{
    return RankedValidationResult(VoidResult::createError("Data not ready!", std::move(detail)), RANK_NOT_READY);
}

bool operator==(const RankedValidationResult& a, const RankedValidationResult& b)
{
    // Comparing ranks keeps a tolerated failure unequal to a rejected one with the same text, and
    // a success converted from VoidResult (rank 0) unequal to createOk's unranked one.
    return static_cast<const VoidResult&>(a) == static_cast<const VoidResult&>(b) && a.rank_ == b.rank_;
}

} // namespace core
