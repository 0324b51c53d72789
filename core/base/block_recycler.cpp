#include "core/base/block_recycler.h"

#include <algorithm>

#include "core/base/forked_child.h"
#include "core/base/time_source.h"

namespace core {

BlockRecycler::~BlockRecycler()
{
    for (const Block& block : kept_) {
        ::operator delete(block.address);
    }
}

void BlockRecycler::followDemand()
{
    const std::int64_t now = timeSource().now();
    if (now < windowEnd_) {
        return;
    }
    // A window that passed without a call held what was in use all along.
    peakBefore_ = now < saturatingAdd(windowEnd_, DEMAND_WINDOW_NS) ? peakNow_ : bytesInUse_;
    peakNow_ = bytesInUse_;
    windowEnd_ = saturatingAdd(now, DEMAND_WINDOW_NS);
}

void BlockRecycler::keepWithinDemand(std::vector<Block>& released)
{
    const std::size_t demand = std::max(peakNow_, peakBefore_);
    std::size_t oldest = 0;
    while (oldest < kept_.size() && keptBytes_ + bytesInUse_ > demand) {
        keptBytes_ -= kept_[oldest].bytes;
        ++oldest;
    }
    if (oldest == 0) {
        return;
    }
    try {
        released.assign(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(oldest));
    } catch (const std::bad_alloc&) {
        // Kept a while longer, until a call with memory to spare.
        for (std::size_t i = 0; i < oldest; ++i) {
            keptBytes_ += kept_[i].bytes;
        }
        return;
    }
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(oldest));
}

void* BlockRecycler::take(std::size_t bytes)
{
    if (bytes < MIN_KEPT_BYTES) {
        return ::operator new(bytes);
    }
    std::vector<Block> released;
    {
        const std::lock_guard<std::mutex> lock(lock_);
        followDemand();
        bytesInUse_ += bytes;
        peakNow_ = std::max(peakNow_, bytesInUse_);
        // The most recently kept first: the likeliest to be in the caches still.
        const auto same =
            std::find_if(kept_.rbegin(), kept_.rend(), [bytes](const Block& block) { return block.bytes == bytes; });
        if (same != kept_.rend()) {
            void* const address = same->address;
            keptBytes_ -= bytes;
            kept_.erase(std::next(same).base());
            return address;
        }
        // Blocks of other sizes make room for the new one where the demand has no room for both.
        keepWithinDemand(released);
    }
    for (const Block& block : released) {
        ::operator delete(block.address);
    }
    try {
        return ::operator new(bytes);
    } catch (...) {
        const std::lock_guard<std::mutex> lock(lock_);
        bytesInUse_ -= bytes;
        throw;
    }
}

void BlockRecycler::give(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr) {
        return;
    }
    if (bytes < MIN_KEPT_BYTES) {
        ::operator delete(block);
        return;
    }
    std::vector<Block> released;
    bool kept = false;
    {
        const std::lock_guard<std::mutex> lock(lock_);
        followDemand();
        bytesInUse_ -= bytes;
        keepWithinDemand(released);
        if (keptBytes_ + bytesInUse_ + bytes <= std::max(peakNow_, peakBefore_)) {
            try {
                kept_.push_back({block, bytes});
                keptBytes_ += bytes;
                kept = true;
            } catch (const std::bad_alloc&) {
                // Freed instead.
            }
        }
    }
    for (const Block& old : released) {
        ::operator delete(old.address);
    }
    if (!kept) {
        ::operator delete(block);
    }
}

std::size_t BlockRecycler::keptBytes() const
{
    const std::lock_guard<std::mutex> lock(lock_);
    return keptBytes_;
}

namespace {

// Never destroyed: buffers held by other objects of static lifetime are given back while the process
// exits, in an order no one controls.
union ProcessRecycler {
    constexpr ProcessRecycler()
        : recycler()
    {
    }
    ~ProcessRecycler() {}

    BlockRecycler recycler;
};
constinit ProcessRecycler processRecycler;

} // namespace

void* takeRecycledBlock(std::size_t bytes)
{
    return maybeForkedChild() ? ::operator new(bytes) : processRecycler.recycler.take(bytes);
}

void giveRecycledBlock(void* block, std::size_t bytes) noexcept
{
    if (maybeForkedChild()) {
        ::operator delete(block);
    } else {
        processRecycler.recycler.give(block, bytes);
    }
}

} // namespace core
