#include "core/base/block_recycler.h"

#include <algorithm>

#include <pthread.h>
#include <sys/mman.h>

#include "core/base/forked_child.h"

namespace core {

void* BlockRecycler::makeBlock(std::size_t bytes)
{
    if (LARGE_BLOCKS_ARE_MAPPINGS && bytes >= MIN_KEPT_BYTES) {
        // Page-aligned, and so aligned as operator new aligns.
        void* const block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return block;
    }
    return ::operator new(bytes);
}

void BlockRecycler::freeBlock(void* block, std::size_t bytes) noexcept
{
    if (LARGE_BLOCKS_ARE_MAPPINGS && bytes >= MIN_KEPT_BYTES) {
        ::munmap(block, bytes);
    } else {
        ::operator delete(block);
    }
}

BlockRecycler::~BlockRecycler()
{
    for (const Block& block : kept_) {
        freeBlock(block.address, block.bytes);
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
        return makeBlock(bytes);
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
        freeBlock(block.address, block.bytes);
    }
    try {
        return makeBlock(bytes);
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
        freeBlock(block, bytes);
        return;
    }
    std::vector<Block> released;
    bool kept = false;
    bool asking = false;
    TimePointNs due = TIME_POINT_MAX;
    {
        const std::lock_guard<std::mutex> lock(lock_);
        followDemand();
        // Blocks the parent took before a fork are given back to a child's fresh recycler uncounted.
        bytesInUse_ -= std::min(bytesInUse_, bytes);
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
        // Without a call, only a trim gives these back once the demand has fallen.
        if (kept && !trimAsked_) {
            trimAsked_ = true;
            asking = true;
            due = windowEnd_;
        }
    }
    for (const Block& old : released) {
        freeBlock(old.address, old.bytes);
    }
    if (!kept) {
        freeBlock(block, bytes);
    }
    if (!asking) {
        return;
    }
    const Trimmer trimmer = trimmer_.load(std::memory_order_acquire);
    if (trimmer == nullptr || !trimmer(due)) {
        // Asked again when blocks are next kept: a pool may have a worker by then. Until then, these go
        // at the next take or give.
        const std::lock_guard<std::mutex> lock(lock_);
        trimAsked_ = false;
    }
}

TimePointNs BlockRecycler::trim() noexcept
{
    std::vector<Block> released;
    TimePointNs next = TIME_POINT_MAX;
    {
        const std::lock_guard<std::mutex> lock(lock_);
        followDemand();
        keepWithinDemand(released);
        if (kept_.empty()) {
            trimAsked_ = false;
        } else {
            next = windowEnd_;
        }
    }
    for (const Block& block : released) {
        freeBlock(block.address, block.bytes);
    }
    return next;
}

void BlockRecycler::setTrimmer(Trimmer trimmer) noexcept
{
    trimmer_.store(trimmer, std::memory_order_release);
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

// Runs in a child made by fork(), on the one thread it has. The child's copy of the recycler starts
// afresh: another thread may have held its lock at the fork, the parent's trimmer is not the child's
// (a child has no pool), and the blocks kept are the child's copies of the parent's, left untouched
// (so never copied) rather than freed here. A child's own calls then reuse their blocks as the
// parent's do, instead of mapping and faulting them in anew each time.
void startAfreshInChild()
{
    new (&processRecycler.recycler) BlockRecycler();
}

// Registered while the library loads, before any fork that could copy the recycler.
const int childHandler = ::pthread_atfork(nullptr, nullptr, &startAfreshInChild);

// Whether this process may use the recycler: everywhere once children start it afresh; where that
// could not be arranged, only where this is certainly no child.
bool recyclerUsable() noexcept
{
    return childHandler == 0 || !maybeForkedChild();
}

} // namespace

void* takeRecycledBlock(std::size_t bytes)
{
    return recyclerUsable() ? processRecycler.recycler.take(bytes) : BlockRecycler::makeBlock(bytes);
}

void giveRecycledBlock(void* block, std::size_t bytes) noexcept
{
    if (recyclerUsable()) {
        processRecycler.recycler.give(block, bytes);
    } else if (block != nullptr) {
        BlockRecycler::freeBlock(block, bytes);
    }
}

TimePointNs trimRecycledBlocks() noexcept
{
    return recyclerUsable() ? processRecycler.recycler.trim() : TIME_POINT_MAX;
}

void setRecycledBlockTrimmer(BlockRecycler::Trimmer trimmer) noexcept
{
    processRecycler.recycler.setTrimmer(trimmer);
}

std::size_t recycledBlockBytesKept() noexcept
{
    return recyclerUsable() ? processRecycler.recycler.keptBytes() : 0;
}

} // namespace core
