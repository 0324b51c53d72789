#pragma once
// The one source of time for every wait that is part of the protocol (request deadlines, busy steps,
// trigger and update waits, lock time-outs). Production uses the steady clock; tests install a manual
// source so a ten-second time-out runs in milliseconds.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>

namespace core {

// Nanoseconds on a monotonic clock.
using TimePointNs = std::int64_t;
using DurationNs = std::int64_t;

constexpr TimePointNs TIME_POINT_MAX = std::numeric_limits<std::int64_t>::max();

constexpr DurationNs milliseconds(std::int64_t ms)
{
    return ms * 1'000'000;
}

// a + b without overflow: clamps at the limits of a signed 64-bit count.
constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return a + b;
}

class TimeSource {
public:
    virtual ~TimeSource();

    virtual TimePointNs now() const = 0;
    virtual void sleepFor(DurationNs duration) = 0;
    // Waits on `cv` (whose mutex `lock` holds) until `ready` holds or the deadline is reached; returns
    // ready(). A deadline of TIME_POINT_MAX waits without limit.
    virtual bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                           TimePointNs deadline, const std::function<bool()>& ready) = 0;
};

// The source in use: the steady clock unless a test installed another.
TimeSource& timeSource();
// Installs a source (null restores the steady clock); returns the previous one. The caller keeps
// ownership and keeps the source alive while it is installed.
TimeSource* setTimeSource(TimeSource* source);

class SteadyTimeSource : public TimeSource {
public:
    TimePointNs now() const override;
    void sleepFor(DurationNs duration) override;
    bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, TimePointNs deadline,
                   const std::function<bool()>& ready) override;
};

// A clock that only moves when told to. With auto-advance (the default) a sleep moves the clock by its
// duration at once, and a wait whose condition stays false for a short real moment jumps the clock to
// its deadline; without it, waits last until another thread calls advance().
class ManualTimeSource : public TimeSource {
public:
    explicit ManualTimeSource(TimePointNs start = 1'000'000'000, bool autoAdvance = true);

    TimePointNs now() const override;
    void sleepFor(DurationNs duration) override;
    bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, TimePointNs deadline,
                   const std::function<bool()>& ready) override;

    void advance(DurationNs duration);
    void set(TimePointNs point);
    // Total of all sleepFor durations, so tests can check how long code would have slept.
    DurationNs sleptTotal() const;

private:
    std::atomic<TimePointNs> now_;
    std::atomic<DurationNs> slept_{0};
    const bool autoAdvance_;
};

// Installs a source for the lifetime of the object and restores the previous one afterwards.
class ScopedTimeSource {
public:
    explicit ScopedTimeSource(TimeSource& source);
    ~ScopedTimeSource();
    ScopedTimeSource(const ScopedTimeSource&) = delete;
    ScopedTimeSource& operator=(const ScopedTimeSource&) = delete;

private:
    TimeSource* previous_;
};

} // namespace core
