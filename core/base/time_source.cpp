/*
 * Picks the time source for the whole process: an atomic pointer that tests install, falling back
 * to a steady clock built on first use when it is null. The steady source reports steady_clock in
 * nanoseconds. The manual source keeps an atomic count that only advance() and set() move. Its
 * timed waits pass in 2 ms real slices, so a notify from another thread is still seen.
 * ScopedTimeSource pairs two setTimeSource calls to put back the previous pointer.
 */
#include "core/base/time_source.h"

#include <chrono>
#include <thread>

namespace core {

namespace {

SteadyTimeSource& steadySource()
{
    static SteadyTimeSource source;
    return source;
}

std::atomic<TimeSource*> currentSource{nullptr};

} // namespace

TimeSource::~TimeSource() = default;

TimeSource& timeSource()
{
    // Acquire pairs with the exchange in setTimeSource, so a reader that sees the new pointer also
    // sees the writes made before it was installed.
    TimeSource* source = currentSource.load(std::memory_order_acquire);
    return source ? *source : steadySource();
}

TimeSource* setTimeSource(TimeSource* source)
{
    return currentSource.exchange(source, std::memory_order_acq_rel);
}

TimePointNs SteadyTimeSource::now() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyTimeSource::sleepFor(DurationNs duration)
{
    if (duration > 0) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(duration));
    }
}

bool SteadyTimeSource::waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                                 TimePointNs deadline, const std::function<bool()>& ready)
{
    if (deadline == TIME_POINT_MAX) {
        cv.wait(lock, ready);
        return true;
    }
    // now() counts from the steady clock's epoch, so a deadline taken from it maps back to the
    // same clock's time point.
    const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(deadline)};
    return cv.wait_until(lock, until, ready);
}

ManualTimeSource::ManualTimeSource(TimePointNs start, bool autoAdvance) : now_(start), autoAdvance_(autoAdvance) {}

TimePointNs ManualTimeSource::now() const
{
    return now_.load();
}

void ManualTimeSource::sleepFor(DurationNs duration)
{
    if (duration <= 0) {
        std::this_thread::yield();
        return;
    }
    slept_ += duration;
    if (autoAdvance_) {
        advance(duration);
    }
    // Let other threads run, as a real sleep would.
    std::this_thread::yield();
}

bool ManualTimeSource::waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                                 TimePointNs deadline, const std::function<bool()>& ready)
{
    // Real time passes in short slices so a wake-up from another thread is still seen.
    constexpr auto slice = std::chrono::milliseconds(2);
    if (deadline == TIME_POINT_MAX) {
        cv.wait(lock, ready);
        return true;
    }
    while (!ready()) {
        if (now() >= deadline) {
            return false;
        }
        cv.wait_for(lock, slice);
        // With auto-advance, a condition still false after one slice jumps the clock to the
        // deadline, so the next pass returns false. For example, with now at 1 s and a deadline of
        // 11 s, one 2 ms slice moves now to 11 s.
        if (autoAdvance_ && !ready() && now() < deadline) {
            set(deadline);
        }
    }
    return true;
}

void ManualTimeSource::advance(DurationNs duration)
{
    TimePointNs current = now_.load();
    // A failed exchange reloads current and retries, so concurrent advances add up; saturatingAdd
    // holds the clock at the largest count rather than wrapping.
    while (!now_.compare_exchange_weak(current, saturatingAdd(current, duration))) {
    }
}

void ManualTimeSource::set(TimePointNs point)
{
    TimePointNs current = now_.load();
    // The clock is monotonic: it never moves backwards.
    while (point > current && !now_.compare_exchange_weak(current, point)) {
    }
}

DurationNs ManualTimeSource::sleptTotal() const
{
    return slept_.load();
}

ScopedTimeSource::ScopedTimeSource(TimeSource& source) : previous_(setTimeSource(&source)) {}

ScopedTimeSource::~ScopedTimeSource()
{
    setTimeSource(previous_);
}

} // namespace core
