#include "core/models/common640/trigger_wait.h"

#include "core/base/format.h"
#include "core/types/status_word_640.h"
#include "core/base/time_source.h"
#include "core/base/timeout.h"

namespace core {

namespace {

constexpr DurationNs TRIGGER_TIMEOUT = milliseconds(10'000);
constexpr DurationNs TRIGGER_POLL = milliseconds(100);

} // namespace

VoidResult waitForTriggerEnd(const Properties::ConnectionExclusiveTransaction& transaction, std::uint32_t statusAddress)
{
    return waitForTriggerEnd(transaction, statusAddress,
                             [](std::uint32_t word) { return StatusWord640(word).isTriggerRunning(); });
}

VoidResult waitForTriggerEnd(const Properties::ConnectionExclusiveTransaction& transaction, std::uint32_t statusAddress,
                             const std::function<bool(std::uint32_t)>& isTriggerRunning)
{
    const Timeout timeout(TRIGGER_TIMEOUT);
    while (!timeout.isExpired()) {
        const ValueResult<std::vector<std::uint32_t>> status =
            transaction.readDataSimpleAndWait<std::uint32_t>(statusAddress, 1);
        if (!status.isOk()) {
            return status.toVoidResult();
        }
        if (!isTriggerRunning(status.value().at(0))) {
            return VoidResult::createOk();
        }
        timeSource().sleepFor(TRIGGER_POLL);
    }
    return VoidResult::createError("Trigger unfinished!", format("timedout: {}[ms]", timeout.elapsedMilliseconds()));
}

} // namespace core
