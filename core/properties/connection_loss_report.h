#pragma once
// Whether a property set has announced the loss of its current link, or owes the announcement of a
// link it let go of itself. Attaching or detaching a link clears both.

#include <atomic>

namespace core {

class ConnectionLossReport {
public:
    // A loss found at the end of a transaction: raised once per link. Transactions end on several
    // threads at once and each may find the link lost; exactly one of them raises `lost`.
    template <typename Signal>
    void announceOnce(Signal& lost)
    {
        if (!reported_.exchange(true)) {
            lost();
        }
    }
    // A loss the core's status word shows: raised every time a refresh takes such a word.
    template <typename Signal>
    void announce(Signal& lost)
    {
        reported_.store(true);
        lost();
    }
    // A link the set detached itself because it could no longer be trusted: announced by
    // announcePending at the end of the transaction that detached it, once the set's lock is free for
    // whoever the announcement reaches. Called after the detach, which clears.
    void announceAtTransactionEnd() noexcept { pending_.store(true); }
    template <typename Signal>
    void announcePending(Signal& lost)
    {
        if (pending_.exchange(false)) {
            announce(lost);
        }
    }
    void clear() noexcept
    {
        reported_.store(false);
        pending_.store(false);
    }
    bool isReported() const noexcept { return reported_.load(); }

private:
    std::atomic<bool> reported_{false};
    std::atomic<bool> pending_{false};
};

} // namespace core
