#pragma once
// A deadline on the monotonic clock of the time source; made without a duration it is a stopwatch.
// A plain value owned by the wait that made it.

#include <cstdint>

#include "core/base/time_source.h"

namespace core {

class Timeout {
public:
    // Stopwatch: start and deadline are now.
    Timeout();
    // Deadline = now + duration, saturating instead of overflowing on a huge duration.
    explicit Timeout(DurationNs duration);

    // Whole milliseconds since start, truncated toward zero.
    std::int64_t elapsedMilliseconds() const;
    // Nanoseconds until the deadline; negative once it has passed.
    DurationNs remaining() const;
    // True when now is strictly later than the deadline.
    bool isExpired() const;

    TimePointNs deadline() const { return deadline_; }

private:
    TimePointNs start_;
    TimePointNs deadline_;
};

} // namespace core
