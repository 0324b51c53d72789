/*
 * Polls a 640-class core's status word, through the caller's connection-exclusive transaction,
 * until its trigger ends. The short form tests the StatusWord640 trigger-running bit; the long
 * form takes that test as a function.
 */
#include "core/models/common640/trigger_wait.h"

#include "core/base/cancellable_sleep.h"
#include "core/base/format.h"
#include "core/base/time_source.h"
#include "core/base/timeout.h"
#include "core/connection/result_device_info.h"
#include "core/types/status_word_640.h"

namespace core {

namespace {

constexpr DurationNs TRIGGER_TIMEOUT = milliseconds(10'000);
constexpr DurationNs TRIGGER_POLL = milliseconds(100);

} // namespace

VoidResult waitForTriggerEnd(const Properties::ConnectionExclusiveTransaction& transaction, std::uint32_t statusAddress,
                             const ProgressController& cancel)
{
    return waitForTriggerEnd(
        transaction, statusAddress, [](std::uint32_t word) { return StatusWord640(word).isTriggerRunning(); }, cancel);
}

VoidResult waitForTriggerEnd(const Properties::ConnectionExclusiveTransaction& transaction, std::uint32_t statusAddress,
                             const std::function<bool(std::uint32_t)>& isTriggerRunning,
                             const ProgressController& cancel)
{
    // The deadline is checked only before each read. A slow read or the last pause can therefore
    // carry the wait past 10 s, and the error reports the elapsed time actually measured.
    const Timeout timeout(TRIGGER_TIMEOUT);
    while (!timeout.isExpired()) {
        const ValueResult<std::vector<std::uint32_t>> status =
            transaction.readDataSimpleAndWait<std::uint32_t>(statusAddress, 1, cancel);
        if (!status.isOk()) {
            return status.toVoidResult();
        }
        // Only the first of the one requested words is tested; at(0) throws if a successful read
        // returned an empty vector.
        if (!isTriggerRunning(status.value().at(0))) {
            return VoidResult::createOk();
        }
        // A true result ends the wait as cancelled, with no further read.
        if (sleepUnlessCancelled(TRIGGER_POLL, cancel)) {
            return connection::cancelledError("Trigger unfinished!");
        }
    }
    return VoidResult::createError("Trigger unfinished!", format("timedout: {}[ms]", timeout.elapsedMilliseconds()));
}

} // namespace core
