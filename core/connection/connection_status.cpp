/*
 * Every Status operation takes the one mutex, so the protocol client and the flash writer can
 * update counters and error lists while others read them. Readers get copies of the lists, never
 * references into them. ErrorList itself has no lock and relies on the lock of its Status.
 */
#include "core/connection/connection_status.h"

#include <mutex>

namespace core::connection {

void Status::ErrorList::push(const VoidResult& error)
{
    entries_.push_back(error);
    // Keeps at most MAX_ENTRIES: the 201st push removes the oldest entry and makes droppedCount 1.
    if (entries_.size() > MAX_ENTRIES) {
        entries_.pop_front();
        ++dropped_;
    }
}

void Status::ErrorList::clear()
{
    entries_.clear();
    // Clearing also forgets how many entries were dropped.
    dropped_ = 0;
}

void Status::incrementRequestCount()
{
    std::scoped_lock lock(mutex_);
    ++requestCount_;
}

void Status::incrementBurstCount()
{
    std::scoped_lock lock(mutex_);
    ++burstCount_;
}

void Status::addSendError(const VoidResult& error)
{
    std::scoped_lock lock(mutex_);
    sendErrors_.push(error);
}

void Status::addReceiveError(const VoidResult& error)
{
    std::scoped_lock lock(mutex_);
    receiveErrors_.push(error);
}

void Status::addResponseError(const VoidResult& error)
{
    std::scoped_lock lock(mutex_);
    responseErrors_.push(error);
}

void Status::reset()
{
    std::scoped_lock lock(mutex_);
    requestCount_ = 0;
    burstCount_ = 0;
    receiveErrors_.clear();
    sendErrors_.clear();
    responseErrors_.clear();
}

std::uint64_t Status::requestCount() const
{
    std::scoped_lock lock(mutex_);
    return requestCount_;
}

std::uint64_t Status::burstCount() const
{
    std::scoped_lock lock(mutex_);
    return burstCount_;
}

// Returned by value under the lock, so the caller's copy stays stable while others keep pushing.
Status::ErrorList Status::sendErrors() const
{
    std::scoped_lock lock(mutex_);
    return sendErrors_;
}

Status::ErrorList Status::receiveErrors() const
{
    std::scoped_lock lock(mutex_);
    return receiveErrors_;
}

Status::ErrorList Status::responseErrors() const
{
    std::scoped_lock lock(mutex_);
    return responseErrors_;
}

} // namespace core::connection
