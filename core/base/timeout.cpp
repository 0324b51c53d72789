/*
 * Reads the installed time source at construction and at every query, so a clock moved by a test
 * changes elapsed and remaining time at once; deadlines saturate instead of overflowing.
 */
#include "core/base/timeout.h"

namespace core {

Timeout::Timeout() : start_(timeSource().now()), deadline_(start_) {}

Timeout::Timeout(DurationNs duration) : start_(timeSource().now()), deadline_(saturatingAdd(start_, duration)) {}

std::int64_t Timeout::elapsedMilliseconds() const
{
    return (timeSource().now() - start_) / 1'000'000;
}

DurationNs Timeout::remaining() const
{
    return saturatingAdd(deadline_, -timeSource().now());
}

bool Timeout::isExpired() const
{
    return timeSource().now() > deadline_;
}

} // namespace core
