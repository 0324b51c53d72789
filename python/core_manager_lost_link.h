#pragma once
// CoreManager::onConnectedCore, shared by the sources of the members that reach the connected core.

#include <cstdint>
#include <type_traits>

#include "python/core_manager.h"

namespace python {

template <typename Call>
auto CoreManager::onConnectedCore(bool writes, Call&& call) -> std::invoke_result_t<Call&>
{
    using Result = std::invoke_result_t<Call&>;
    refuseWhenDetachedAfterLoss(writes);
    const std::uint64_t lostBefore = m_linksLost;
    if constexpr (std::is_void_v<Result>) {
        // A call that failed keeps its own error ("Too many errors!", "Read error!"): only a success
        // that was reached while the link was found lost is turned into the loss.
        call();
        raiseIfLinkLostSince(lostBefore);
    } else {
        Result result = call();
        raiseIfLinkLostSince(lostBefore);
        return result;
    }
}

} // namespace python
