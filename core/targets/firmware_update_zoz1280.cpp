/*
 * Runs the 1280-class firmware update over one exclusive connection transaction: enter update
 * mode, upload the package to the core's file system, apply it, and only after the transaction's
 * scope has closed call the restart. Each request goes through runUpdateTriggerZoz1280, which
 * writes the trigger word, waits for the trigger to finish, then polls the status until update
 * mode matches what the request implies. APPLY_UPDATE takes its own path, through applyUpdate and
 * watchApply, which follow UPDATE_STATUS. Failures before the apply trigger leave update mode
 * again; failures after it do not, since the core may still be applying. Every wait polls on the
 * calling thread.
 */
#include "core/targets/firmware_update_zoz1280.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "core/base/time_source.h"
#include "core/base/timeout.h"
#include "core/connection/result_device_info.h"
#include "core/properties/trigger_resolution.h"
#include "core/types/firmware_update_status.h"

namespace core {

namespace {

using ExclusiveTransaction = Properties::ConnectionExclusiveTransaction;

// Pause between status reads in every poll loop of this file.
constexpr DurationNs POLL_INTERVAL = milliseconds(100);
constexpr DurationNs MODE_CHANGE_TIMEOUT = milliseconds(10'000);
// How long after APPLY_UPDATE the core may take to show a running step, or an outcome that differs
// from the one read before the trigger.
constexpr DurationNs START_TIMEOUT = milliseconds(10'000);
// Allowed time for one running step. The deadline restarts each time UPDATE_STATUS reports a
// different running step.
constexpr DurationNs STEP_TIMEOUT = milliseconds(120'000);

// The exit routine handed to the PropertiesZoz1280 failure helpers. It runs the leave request with
// a new ProgressController rather than the caller's.
VoidResult leaveUpdateMode(const ExclusiveTransaction& transaction)
{
    return runUpdateTriggerZoz1280(transaction, LEAVE_UPDATE_MODE, ProgressController());
}

VoidResult unknownStatus(std::uint32_t value)
{
    return VoidResult::createError("Firmware update failed!", "Unknown UPDATE_STATUS value: " + updateStatusName(value));
}

// The caller gave up waiting; what the core does next is its own affair.
VoidResult updateWaitCancelled(const std::string& message, const std::string& detail)
{
    return VoidResult::createError(message, detail,
                                   connection::ResultDeviceInfo::get(connection::ResultDeviceInfo::CANCELLED));
}

// Writes the trigger word of the request; the write's own error on failure.
VoidResult writeUpdateTrigger(const ExclusiveTransaction& transaction, UpdateRequestZoz1280 request)
{
    return activateTrigger(transaction, request, PropertiesZoz1280::updateTriggerTable());
}

// Watches UPDATE_STATUS after APPLY_UPDATE was written, until the core reports an outcome.
VoidResult watchApply(const ExclusiveTransaction& transaction, std::uint32_t initial, ProgressController progress)
{
    Timeout deadline(START_TIMEOUT);
    // runningSeen records whether any running step was observed; reported holds the last step
    // announced as progress and is still empty before the first one.
    bool runningSeen = false;
    std::optional<std::uint32_t> reported;
    for (;;) {
        // A stalled step would hold the caller for two minutes.
        if (progress.isCancelled()) {
            return updateWaitCancelled("Unable to determine firmware update result.",
                                       "Cancelled while watching APPLY_UPDATE; the update may still be running.");
        }
        const ValueResult<std::uint32_t> read = PropertiesZoz1280::readUpdateStatus(transaction);
        if (!read.isOk()) {
            return VoidResult::createError(
                "Unable to determine firmware update result.",
                "Communication failed after APPLY_UPDATE; the update may still be running. " + read.getMessage());
        }
        const std::uint32_t value = read.value();
        // A value outside the known statuses ends the watch at once instead of being polled until
        // a timeout.
        if (!updateStatusFromValue(value)) {
            return unknownStatus(value);
        }
        if (isUpdateStatusRunning(value)) {
            runningSeen = true;
            // An empty optional compares unequal to any value, so the first running status always
            // counts as a new step.
            if (reported != value) {
                reported = value;
                // Example: the first running step is seen at 3 s; its deadline now ends at 123 s.
                // A later, different step restarts the 120 s.
                deadline = Timeout(STEP_TIMEOUT);
                progress.sendMessage("Firmware update: " + updateStatusName(value));
            } else if (deadline.isExpired()) {
                return VoidResult::createError("Firmware update timed out!",
                                               updateStatusName(value) +
                                                   " did not finish within 120 seconds; the update may still be running.");
            }
        } else if (isUpdateStatusFinished(value) && (runningSeen || value != initial)) {
            // A finished status is taken as this update's result only after a running step was
            // seen, or when it differs from the status read before the trigger. Example: a success
            // left over from the previous update, read again unchanged, is ignored.
            return isUpdateStatusOk(value) ? VoidResult::createOk() : updateStatusMessage(value);
        } else if (!runningSeen) {
            // Idle, or an outcome left over from an earlier update: the core has not started yet.
            if (deadline.isExpired()) {
                return VoidResult::createError("Firmware update failed!",
                                               "APPLY_UPDATE did not start within 10 seconds.");
            }
        } else if (deadline.isExpired()) {
            // Back to idle after a running step without an outcome: waiting on without a bound would
            // hang the caller for ever on a core that lost the update.
            return VoidResult::createError("Firmware update timed out!",
                                           "UPDATE_STATUS returned to IDLE after " + updateStatusName(*reported) +
                                               " and reported no result within 120 seconds; the update may "
                                               "still be running.");
        }
        // The sleep comes after the checks, so the first read follows the trigger write without
        // delay.
        timeSource().sleepFor(POLL_INTERVAL);
    }
}

VoidResult applyUpdate(const ExclusiveTransaction& transaction, ProgressController progress)
{
    // The status before the trigger is the baseline that watchApply compares finished values
    // against.
    const ValueResult<std::uint32_t> initial = PropertiesZoz1280::readUpdateStatus(transaction);
    if (!initial.isOk()) {
        // Nothing has been applied yet, so the failure helper may still leave update mode.
        return PropertiesZoz1280::exitUpdateModeAfterPreApplyFailure(transaction, initial.toVoidResult(),
                                                                     leaveUpdateMode);
    }
    if (!updateStatusFromValue(initial.value())) {
        return PropertiesZoz1280::exitUpdateModeAfterPreApplyFailure(transaction, unknownStatus(initial.value()),
                                                                     leaveUpdateMode);
    }
    // From here on the core may be applying the package: leaving update mode could interrupt it.
    const VoidResult written = writeUpdateTrigger(transaction, APPLY_UPDATE);
    if (!written.isOk()) {
        // Update mode is not left here: a failed write may still have reached the core.
        return VoidResult::createError("Unable to determine whether APPLY_UPDATE started.",
                                       "The update trigger failed and the device may still be applying the update. " +
                                           written.getMessage());
    }
    const VoidResult outcome = watchApply(transaction, initial.value(), progress);
    if (!outcome.isOk()) {
        return outcome;
    }
    // After an outcome, the wait continues until the trigger itself is reported finished, and then
    // until the core is out of update mode.
    const VoidResult finished =
        PropertiesZoz1280::waitForTriggerFinished(transaction, PropertiesZoz1280::STATUS_RANGE, progress);
    if (!finished.isOk()) {
        return finished;
    }
    return waitForUpdateModeZoz1280(transaction, false, progress);
}

} // namespace

VoidResult runUpdateTriggerZoz1280(const ExclusiveTransaction& transaction, UpdateRequestZoz1280 request,
                                   ProgressController progress)
{
    // APPLY_UPDATE is diverted before any write, because applyUpdate must read its baseline before
    // writing its own trigger.
    if (request == APPLY_UPDATE) {
        return applyUpdate(transaction, progress);
    }
    const VoidResult written = writeUpdateTrigger(transaction, request);
    if (!written.isOk()) {
        return written;
    }
    const VoidResult finished =
        PropertiesZoz1280::waitForTriggerFinished(transaction, PropertiesZoz1280::STATUS_RANGE, progress);
    if (!finished.isOk()) {
        return finished;
    }
    // Only ENTER_UPDATE_MODE waits for update mode to be on; every other request waits for it to
    // be off.
    return waitForUpdateModeZoz1280(transaction, request == ENTER_UPDATE_MODE, progress);
}

VoidResult waitForUpdateModeZoz1280(const ExclusiveTransaction& transaction, bool inUpdateMode,
                                    const ProgressController& progress)
{
    const Timeout deadline(MODE_CHANGE_TIMEOUT);
    for (;;) {
        if (progress.isCancelled()) {
            return updateWaitCancelled("Firmware update mode change cancelled!",
                                       inUpdateMode ? "Cancelled while waiting for update mode."
                                                    : "Cancelled while waiting for the end of update mode.");
        }
        const ValueResult<StatusZoz1280> status = PropertiesZoz1280::readStatus(transaction);
        if (!status.isOk()) {
            // A failed read ends the wait with the read's own error; it is not retried.
            return status.toVoidResult();
        }
        if (status.value().isInUpdateMode() == inUpdateMode) {
            return VoidResult::createOk();
        }
        timeSource().sleepFor(POLL_INTERVAL);
        // The deadline is checked after the sleep, so a wait that runs out returns without one
        // more read.
        if (deadline.isExpired()) {
            return VoidResult::createError("Firmware update mode change timed out!",
                                           inUpdateMode ? "Device did not enter update mode within 10 seconds."
                                                        : "Device did not exit update mode within 10 seconds.");
        }
    }
}

VoidResult updateFirmwareZoz1280(PropertiesZoz1280& set, const FirmwareZoz1280& package, ProgressController progress,
                                 const RestartZoz1280& restart)
{
    // An empty package is refused before any transaction is opened or update mode entered.
    if (package.data.empty()) {
        progress.setText("Invalid firmware!");
        return VoidResult::createError("Invalid firmware!", "ZOZ1280 .rerez data is missing.");
    }
    {
        // The block scopes the transaction, so it is released before the restart, which connects
        // again by itself.
        const ExclusiveTransaction transaction = set.createConnectionExclusiveTransaction(false);

        const ProgressController entering = progress.createSubTask("Entering firmware update mode...", false);
        const VoidResult entered = runUpdateTriggerZoz1280(transaction, ENTER_UPDATE_MODE, entering);
        if (!entered.isOk()) {
            // The error is shown on the failed sub-task's text as well as returned.
            entering.setText(entered.getMessage());
            return entered;
        }

        // The sub-task counts bytes; a package beyond the counter's range still uploads, its bar just
        // fills early.
        const int steps = static_cast<int>(std::min<std::size_t>(package.data.size(), INT_MAX));
        const ProgressController uploading = progress.createSubTask(
            "Uploading firmware package, please do not close the application or disconnect the device.", steps,
            false);
        const VoidResult uploaded =
            set.getRudeDeviceInterface()->writeFile(UPDATE_FILE_PATH_ZOZ1280, package.data, uploading);
        if (!uploaded.isOk()) {
            // The upload failed before any apply, so update mode is left again, with the upload's
            // sub-task passed along.
            return PropertiesZoz1280::exitUpdateModeAfterSetupFailure(transaction, uploaded, uploading,
                                                                      leaveUpdateMode);
        }

        const ProgressController applying = progress.createSubTask(
            "Applying firmware update, please do not close the application or disconnect the device.", false);
        // Update mode is not left on an apply failure, since the core may still be applying the
        // package.
        const VoidResult applied = runUpdateTriggerZoz1280(transaction, APPLY_UPDATE, applying);
        if (!applied.isOk()) {
            applying.setText(applied.getMessage());
            return applied;
        }
    }
    // The restart runs under the caller's whole progress, not under a sub-task.
    return restart(ResetTrigger::SOFTWARE_RESET, "Restarting updated core...", progress);
}

} // namespace core
