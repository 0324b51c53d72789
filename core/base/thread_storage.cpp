#include "core/base/thread_storage.h"

#include <exception>

namespace core {

namespace {

// Any variable of the library's own thread-local block: using one gives the thread the whole block.
// Also keeps the runtime's answer below, which is declared pure and would otherwise be dropped unasked.
thread_local volatile int threadStorageClaimed = 0;

} // namespace

void claimThreadStorage() noexcept
{
    // Reads the runtime's per-thread exception state, the storage a throw would otherwise claim.
    threadStorageClaimed = std::uncaught_exceptions();
}

} // namespace core
