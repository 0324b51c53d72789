#pragma once
// Connection statistics of one property set: how many requests and flash bursts were made, and the
// most recent send, receive and response errors. Kept by the protocol client and the flash writer,
// shared with the property set, which resets it whenever it attaches a data link.

#include <cstdint>
#include <deque>

#include "core/base/result.h"
#include "core/base/tracked_timed_mutex.h"

namespace core::connection {

class Status {
public:
    // The most recent errors, oldest first; older ones are counted as dropped, so memory stays bounded.
    class ErrorList {
    public:
        static constexpr std::size_t MAX_ENTRIES = 200;

        void push(const VoidResult& error);
        void clear();

        const std::deque<VoidResult>& entries() const { return entries_; }
        std::uint64_t droppedCount() const { return dropped_; }

    private:
        std::deque<VoidResult> entries_;
        std::uint64_t dropped_ = 0;
    };

    void incrementRequestCount();
    void incrementBurstCount();
    void addSendError(const VoidResult& error);
    void addReceiveError(const VoidResult& error);
    void addResponseError(const VoidResult& error);
    void reset();

    // Copies taken under the lock, for diagnostics and tests.
    std::uint64_t requestCount() const;
    std::uint64_t burstCount() const;
    ErrorList sendErrors() const;
    ErrorList receiveErrors() const;
    ErrorList responseErrors() const;

private:
    std::uint64_t requestCount_ = 0;
    std::uint64_t burstCount_ = 0;
    ErrorList receiveErrors_;
    ErrorList sendErrors_;
    ErrorList responseErrors_;
    mutable TrackedTimedMutex mutex_;
};

} // namespace core::connection
