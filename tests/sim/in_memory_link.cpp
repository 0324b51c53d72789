/*
 * Implements the in-memory link. Each write is recorded and handed to the peer without the lock
 * held, and each reply is queued in incoming_ at now plus its delay, kept sorted by time. A read
 * takes bytes from the front of that queue up to its deadline, then moves the injectable clock on
 * to the last arrival used, or to the deadline on a shortfall. A scripted failure is returned
 * once, in place of the next read or write, before any queue or peer work. State is guarded by
 * mutex_, and enqueue relies on its caller holding it.
 */
#include "sim/in_memory_link.h"

#include <algorithm>

#include "core/connection/result_device_info.h"
#include "core/base/format.h"

namespace sim {

namespace {

using core::connection::ResultDeviceInfo;

core::VoidResult notOpenError(const char* name)
{
    return core::VoidResult::createError(core::format("Unable to {} - no connection", name), "link closed",
                                         ResultDeviceInfo::get(ResultDeviceInfo::NO_CONNECTION));
}

core::VoidResult timeoutError(const std::chrono::nanoseconds& timeout)
{
    // The time-out is shown in whole milliseconds, truncated, so 1'500'000 ns reads as 1 ms.
    return core::VoidResult::createError("Read error",
                                         core::format("link timed out: {} ms", timeout.count() / 1'000'000),
                                         ResultDeviceInfo::get(ResultDeviceInfo::NO_RESPONSE));
}

} // namespace

InMemoryLink::InMemoryLink(Peer peer) : peer_(std::move(peer)) {}

std::shared_ptr<InMemoryLink> InMemoryLink::to(SimulatedCore& core)
{
    return std::make_shared<InMemoryLink>([&core](std::span<const std::uint8_t> bytes) { return core.receive(bytes); });
}

bool InMemoryLink::isOpen()
{
    std::scoped_lock lock(mutex_);
    return open_;
}

void InMemoryLink::disconnect()
{
    std::scoped_lock lock(mutex_);
    open_ = false;
}

std::uint64_t InMemoryLink::maxPacketSize()
{
    std::scoped_lock lock(mutex_);
    return maxPacketSize_;
}

bool InMemoryLink::hasConnectionError()
{
    return false;
}

void InMemoryLink::enqueue(core::TimePointNs at, std::vector<std::uint8_t> bytes)
{
    // Stable by time: a later answer with a shorter delay overtakes, equal times keep their order.
    const auto after = std::find_if(incoming_.begin(), incoming_.end(), [at](const Arrival& a) { return a.at > at; });
    // The new arrival goes before the first one strictly later. For example, with times 10, 20, 20
    // queued, a new arrival at 20 goes after both 20s.
    incoming_.insert(after, Arrival{at, std::move(bytes)});
}

core::VoidResult InMemoryLink::read(std::span<std::uint8_t> data, const std::chrono::nanoseconds& timeout)
{
    std::unique_lock lock(mutex_);
    if (!open_) {
        return notOpenError("Read");
    }
    // A scripted failure is cleared as it fires and takes precedence over an empty span and over
    // the queue.
    if (readFailure_) {
        const core::VoidResult failure = *readFailure_;
        readFailure_.reset();
        return failure;
    }
    // An empty span succeeds at once without moving the clock.
    if (data.empty()) {
        return core::VoidResult::createOk();
    }
    core::TimeSource& clock = core::timeSource();
    const core::TimePointNs now = clock.now();
    // As on a serial line, a deadline that has already passed reads nothing.
    if (timeout.count() <= 0) {
        return timeoutError(timeout);
    }
    const core::TimePointNs deadline = core::saturatingAdd(now, timeout.count());

    std::size_t filled = 0;
    core::TimePointNs lastArrival = now;
    // Only arrivals due by the deadline are consumed, and a partly used arrival keeps its
    // remainder at the front. For example, 3 bytes at now+1 ms and 5 at now+2 ms with a 4-byte
    // read: it takes 3 then 1, leaves 4 queued, and sleeps 2 ms.
    while (filled < data.size() && !incoming_.empty() && incoming_.front().at <= deadline) {
        Arrival& arrival = incoming_.front();
        const std::size_t take = std::min(arrival.bytes.size(), data.size() - filled);
        std::copy_n(arrival.bytes.begin(), take, data.begin() + static_cast<std::ptrdiff_t>(filled));
        filled += take;
        lastArrival = std::max(lastArrival, arrival.at);
        arrival.bytes.erase(arrival.bytes.begin(), arrival.bytes.begin() + static_cast<std::ptrdiff_t>(take));
        if (arrival.bytes.empty()) {
            incoming_.pop_front();
        }
    }
    // The lock is released before the clock sleeps, so other callers can take it while time
    // advances.
    lock.unlock();

    // lastArrival starts at now, so the sleep is never negative. On a short read the clock runs to
    // the full deadline and the bytes taken are not returned to the queue.
    if (filled == data.size()) {
        clock.sleepFor(lastArrival - now);
        return core::VoidResult::createOk();
    }
    clock.sleepFor(deadline - now);
    return timeoutError(timeout);
}

core::VoidResult InMemoryLink::write(std::span<const std::uint8_t> data, const std::chrono::nanoseconds&)
{
    std::unique_lock lock(mutex_);
    if (!open_) {
        return notOpenError("Write");
    }
    if (writeFailure_) {
        const core::VoidResult failure = *writeFailure_;
        writeFailure_.reset();
        return failure;
    }
    // Every write that passes the checks is recorded, even when no peer is set.
    writes_.emplace_back(data.begin(), data.end());
    const core::DurationNs duration = writeDuration_;
    // The peer is copied under the lock and called without it, so a concurrent setPeer does not
    // affect this write.
    const Peer peer = peer_;
    lock.unlock();

    core::TimeSource& clock = core::timeSource();
    // The write duration passes before the peer sees the data, so reply delays count from after
    // it.
    if (duration > 0) {
        clock.sleepFor(duration);
    }
    if (!peer) {
        return core::VoidResult::createOk();
    }
    std::vector<Reply> replies = peer(data);
    // Reply times are taken after the peer returns, and the lock is taken again only to queue
    // them.
    const core::TimePointNs now = clock.now();
    lock.lock();
    for (Reply& reply : replies) {
        enqueue(core::saturatingAdd(now, reply.delay), std::move(reply.bytes));
    }
    return core::VoidResult::createOk();
}

void InMemoryLink::dropPendingData()
{
    const core::TimePointNs now = core::timeSource().now();
    std::scoped_lock lock(mutex_);
    // The count rises on every call, even when nothing is due to drop.
    ++dropCount_;
    while (!incoming_.empty() && incoming_.front().at <= now) {
        incoming_.pop_front();
    }
}

void InMemoryLink::deliver(std::vector<std::uint8_t> bytes, core::DurationNs delay)
{
    // The arrival time is fixed when called, so with the default delay of 0 the bytes are readable
    // at once.
    const core::TimePointNs at = core::saturatingAdd(core::timeSource().now(), delay);
    std::scoped_lock lock(mutex_);
    enqueue(at, std::move(bytes));
}

void InMemoryLink::setPeer(Peer peer)
{
    std::scoped_lock lock(mutex_);
    peer_ = std::move(peer);
}

void InMemoryLink::setMaxPacketSize(std::uint64_t size)
{
    std::scoped_lock lock(mutex_);
    maxPacketSize_ = size;
}

void InMemoryLink::setWriteDuration(core::DurationNs duration)
{
    std::scoped_lock lock(mutex_);
    writeDuration_ = duration;
}

void InMemoryLink::failNextRead(core::VoidResult error)
{
    std::scoped_lock lock(mutex_);
    readFailure_ = std::move(error);
}

void InMemoryLink::failNextWrite(core::VoidResult error)
{
    std::scoped_lock lock(mutex_);
    writeFailure_ = std::move(error);
}

std::vector<std::vector<std::uint8_t>> InMemoryLink::writes() const
{
    std::scoped_lock lock(mutex_);
    return writes_;
}

void InMemoryLink::forgetWrites()
{
    std::scoped_lock lock(mutex_);
    writes_.clear();
}

unsigned InMemoryLink::dropCount() const
{
    std::scoped_lock lock(mutex_);
    return dropCount_;
}

std::size_t InMemoryLink::pendingBytes() const
{
    std::scoped_lock lock(mutex_);
    std::size_t total = 0;
    // Counts every queued byte, including arrivals not yet due.
    for (const Arrival& arrival : incoming_) {
        total += arrival.bytes.size();
    }
    return total;
}

} // namespace sim
