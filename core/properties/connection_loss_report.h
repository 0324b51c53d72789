#pragma once
// Whether a property set has announced the loss of its current link. Attaching a link clears it.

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
    void clear() noexcept { reported_.store(false); }
    bool isReported() const noexcept { return reported_.load(); }

private:
    std::atomic<bool> reported_{false};
};

} // namespace core
