#pragma once
// The verdict of a validation: a result plus how bad a failure is. A failure of rank 1 is tolerated
// (the write still goes ahead); rank 0 rejects the value, rank 2 means a value needed for judging is
// missing. Every caller that validates before writing proceeds exactly when isAcceptable holds.

#include <optional>
#include <string>
#include <utility>

#include "core/base/result.h"

namespace core {

class RankedValidationResult : public VoidResult {
public:
    static constexpr int RANK_ERROR = 0;
    static constexpr int RANK_TOLERATED = 1;
    static constexpr int RANK_NOT_READY = 2;

    // Keeps message, detail and specific information; the rank is 0, also for a success.
    RankedValidationResult(const VoidResult& result) : VoidResult(result), rank_(RANK_ERROR) {}

    // Success without a rank.
    static RankedValidationResult createOk();
    // An error without specific information, rank 0.
    static RankedValidationResult createError(std::string message, std::string detail);
    // An error without specific information, rank 1: the write goes ahead all the same.
    static RankedValidationResult createTolerated(std::string message, std::string detail);
    // "Data not ready!" with the detail, rank 2.
    static RankedValidationResult createNotReady(std::string detail);

    const std::optional<int>& getRank() const { return rank_; }
    // A success, or a failure of rank 1.
    bool isAcceptable() const { return isOk() || rank_ == RANK_TOLERATED; }

    // The result parts and the ranks (both empty, or both set and equal) are equal.
    friend bool operator==(const RankedValidationResult& a, const RankedValidationResult& b);

private:
    RankedValidationResult(const VoidResult& result, std::optional<int> rank) : VoidResult(result), rank_(rank) {}

    std::optional<int> rank_;
};

// Runs the checks in order and folds their verdicts into one: the first verdict that is not acceptable
// ends the run at once and is the outcome (the checks after it are not asked); otherwise the first
// tolerated verdict, which a later tolerated one never replaces; otherwise success without a rank,
// also when a check answered success with a rank.
template <typename Checks, typename Judge>
RankedValidationResult foldVerdicts(const Checks& checks, Judge&& judge)
{
    std::optional<RankedValidationResult> tolerated;
    for (const auto& check : checks) {
        RankedValidationResult verdict = judge(check);
        if (!verdict.isAcceptable()) {
            return verdict;
        }
        if (!verdict.isOk() && !tolerated) {
            tolerated = std::move(verdict);
        }
    }
    return tolerated ? std::move(*tolerated) : RankedValidationResult::createOk();
}

} // namespace core
