#pragma once
// CoreManager::onConnectedCore, shared by the sources of the members that reach the connected core.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "python/core_manager.h"

namespace python {

template <typename Call>
auto CoreManager::onConnectedCore(bool writes, Call&& call) -> std::invoke_result_t<Call&>
{
    using Result = std::invoke_result_t<Call&>;
    refuseWhenDetachedAfterLoss(writes);
    const std::uint64_t lostBefore = m_linksLost;
    if constexpr (std::is_void_v<Result>) {
        try {
            call();
        } catch (...) {
            // The loss is what went wrong, whatever error the call ran into because of it.
            raiseIfLinkLostSince(lostBefore);
            throw;
        }
        raiseIfLinkLostSince(lostBefore);
    } else {
        std::optional<Result> result;
        try {
            result.emplace(call());
        } catch (...) {
            raiseIfLinkLostSince(lostBefore);
            throw;
        }
        raiseIfLinkLostSince(lostBefore);
        return std::move(*result);
    }
}

} // namespace python
