#pragma once
// Large blocks (frames and what a conversion makes of them) kept for reuse once released. Work that
// makes and releases frame-sized buffers batch after batch then reuses memory whose pages are already
// there, instead of relying on the C library's heap to keep it: a heap that hands freed memory at its
// top back to the system (which it does or not by the layout of unrelated blocks) makes every batch
// fault its pages in anew, which costs more than the work itself. What is kept is bounded by the demand:
// the blocks in use and those kept together never exceed the most that were in use at once within the
// last one to two seconds, so a burst's memory goes back once the demand has fallen. Each large block
// is a mapping of its own, so what goes back leaves the process at once, whatever the heap's layout.
// Without a call, nothing looks at the clock: a trimmer (an idle worker of the shared pool) is asked to
// call trim() when the window ends. Where none will (a pool without workers), the blocks kept go at the
// next take or give.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "core/base/default_init_allocator.h"
#include "core/base/time_source.h"

namespace core {

class BlockRecycler {
public:
    // Smaller blocks are neither counted nor kept: the heap serves them well.
    static constexpr std::size_t MIN_KEPT_BYTES = 64 * 1024;
    // How long the most bytes in use at once is remembered, on the core's time source.
    static constexpr std::int64_t DEMAND_WINDOW_NS = 1'000'000'000;
    // Asked, outside the recycler's lock, to have trim() called at `due` (on the core's time source) or
    // soon after; answers whether it will. Asked when blocks begin to be kept, not at every call.
    using Trimmer = bool (*)(TimePointNs due) noexcept;

    constexpr BlockRecycler() = default;
    BlockRecycler(const BlockRecycler&) = delete;
    BlockRecycler& operator=(const BlockRecycler&) = delete;
    // Frees the blocks kept; those in use must have been given back.
    ~BlockRecycler();

    // A block of `bytes` (aligned as operator new aligns): a kept one of exactly that size where there is
    // one, otherwise a new one. Throws std::bad_alloc.
    void* take(std::size_t bytes);
    // Gives back a block that take() gave out, with the size asked for: kept, or freed.
    void give(void* block, std::size_t bytes) noexcept;
    // Frees what the recent demand no longer asks for, as take() and give() do, and answers when to call
    // it again: the end of the demand window while blocks are kept, TIME_POINT_MAX when none is.
    TimePointNs trim() noexcept;

    // Installs the trimmer (null for none).
    void setTrimmer(Trimmer trimmer) noexcept;

    // The bytes of the blocks kept for reuse.
    std::size_t keptBytes() const;

    // Whether a large block is a mapping of its own. Under AddressSanitizer every block comes from
    // operator new instead, whose blocks it checks for overflows.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool LARGE_BLOCKS_ARE_MAPPINGS = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool LARGE_BLOCKS_ARE_MAPPINGS = false;
#else
    static constexpr bool LARGE_BLOCKS_ARE_MAPPINGS = true;
#endif
#else
    static constexpr bool LARGE_BLOCKS_ARE_MAPPINGS = true;
#endif

    // A block of `bytes` made or freed directly, not kept: a mapping of its own for a large block, as
    // take() makes them, from the heap for a small one. freeBlock takes the size asked for.
    static void* makeBlock(std::size_t bytes);
    static void freeBlock(void* block, std::size_t bytes) noexcept;

private:
    struct Block {
        void* address;
        std::size_t bytes;
    };

    // Moves the window on where it has passed; called under lock_.
    void followDemand();
    // Moves the oldest kept blocks to `released` until what is kept fits the demand; called under lock_.
    void keepWithinDemand(std::vector<Block>& released);

    // Lock order: a leaf lock; nothing is freed and no trimmer is asked under it.
    mutable std::mutex lock_;
    // Oldest first.
    std::vector<Block> kept_;
    std::size_t keptBytes_ = 0;
    std::size_t bytesInUse_ = 0;
    // The most bytes in use at once in the current window and in the one before it.
    std::size_t peakNow_ = 0;
    std::size_t peakBefore_ = 0;
    std::int64_t windowEnd_ = INT64_MIN;
    std::atomic<Trimmer> trimmer_{nullptr};
    // Whether the trimmer took the job of trimming the blocks kept (asked, and not declined) since none
    // was kept.
    bool trimAsked_ = false;
};

// The process's recycler (never destroyed, so blocks given back while the process exits are safe). A child
// made by fork() starts with a recycler of its own, empty and without a trimmer.
void* takeRecycledBlock(std::size_t bytes);
void giveRecycledBlock(void* block, std::size_t bytes) noexcept;
// trim() and setTrimmer() of the process's recycler, and the bytes it keeps.
TimePointNs trimRecycledBlocks() noexcept;
void setRecycledBlockTrimmer(BlockRecycler::Trimmer trimmer) noexcept;
std::size_t recycledBlockBytesKept() noexcept;

// The allocator of buffers that are written in full before they are read (DefaultInitAllocator) and whose
// blocks come from the process's recycler.
template <typename T>
class RecyclingAllocator : public DefaultInitAllocator<T> {
public:
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks are aligned as operator new aligns");

    template <typename U>
    struct rebind {
        using other = RecyclingAllocator<U>;
    };

    RecyclingAllocator() = default;
    template <typename U>
    RecyclingAllocator(const RecyclingAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(takeRecycledBlock(count * sizeof(T)));
    }

    void deallocate(T* block, std::size_t count) noexcept
    {
        giveRecycledBlock(block, count * sizeof(T));
    }
};

} // namespace core
