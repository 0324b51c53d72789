/*
 * Implements the result type where an empty message means success and a default-made result means
 * error, plus equality, printing and picking the first failure.
 */
#include "core/base/result.h"

namespace core {

ResultSpecificInfo::~ResultSpecificInfo() = default;

VoidResult::VoidResult() : message_("Uninitialized"), detail_("Uninitialized VoidResult") {}

VoidResult::VoidResult(std::string message, std::string detail, const ResultSpecificInfo* info)
    : message_(std::move(message)), detail_(std::move(detail)), info_(info)
{
    // So two successes compare equal whatever detail was passed.
    if (message_.empty()) {
        detail_.clear();
    }
}

VoidResult VoidResult::createOk()
{
    return VoidResult(std::string(), std::string(), nullptr);
}

VoidResult VoidResult::createError(std::string message, std::string detail, const ResultSpecificInfo* info)
{
    return VoidResult(std::move(message), std::move(detail), info);
}

std::string VoidResult::getMessage() const
{
    return isOk() ? std::string("OK") : message_;
}

bool operator==(const VoidResult& a, const VoidResult& b)
{
    // Info is compared by address, so two errors with equal text but different classifying objects
    // differ.
    return a.message_ == b.message_ && a.detail_ == b.detail_ && a.info_ == b.info_;
}

std::ostream& operator<<(std::ostream& out, const VoidResult& result)
{
    return out << result.getMessage();
}

VoidResult firstFailure(std::initializer_list<VoidResult> outcomes)
{
    // Ordered scan: with errors second and third, the second is returned.
    for (const VoidResult& outcome : outcomes) {
        if (!outcome.isOk()) {
            return outcome;
        }
    }
    return VoidResult::createOk();
}

} // namespace core
