// Reset, factory default and reconnect of the 1280-class core, and its link through the second
// plug-in. The core drops its link while it restarts; the set then looks for it again on the link it
// last used, within a deadline, since it comes back at a speed the host cannot know.

#include "core/base/cancellable_sleep.h"
#include "core/base/time_source.h"
#include "core/base/timeout.h"
#include "core/connection/link_access.h"
#include "core/connection/result_device_info.h"
#include "core/models/common640/link_routes_640.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/properties/reset_stream.h"
#include "core/properties/trigger_resolution.h"
#include "core/types/baudrate_order.h"
#include "core/types/trigger_info.h"

namespace core {

namespace {

// The restart wait adds together the waits for whichever last links are recorded: 5 s when only a
// VEZ device is recorded, 3 s when only a UART port is, and 8 s when both are.
constexpr DurationNs VEZ_RESTART_WAIT = milliseconds(5000);
constexpr DurationNs UART_RESTART_WAIT = milliseconds(3000);
// Counted from the end of the restart wait; a reconnect attempt that starts before it expires may
// still run past it.
constexpr DurationNs RECONNECT_DEADLINE = milliseconds(10'000);
constexpr DurationNs RECONNECT_PAUSE = milliseconds(250);

} // namespace

// Opens the device at the fixed frame size and rate and attaches it through the shared 640 route.
// Only after that succeeds does it forget the UART port and record the device, so a failed attempt
// leaves the last link as it was.
VoidResult PropertiesZoz1280::connectVez(const ConnectionState& transaction, const connection::VezDevice& device)
{
    if (devOradiz == nullptr) {
        return connection::vezNotAccessible();
    }
    const VoidResult attached =
        attachPluginLink640(*this, transaction, devOradiz->open(device, FRAME_SIZE, FRAME_RATE));
    if (!attached.isOk()) {
        return attached;
    }
    // tryReconnect checks the UART port first, so it has to be cleared for the VEZ device to be
    // used next time.
    lastUartPort.reset();
    lastVezDevice = device;
    return VoidResult::createOk();
}

// Disconnects first, then retries only the last link. A recorded UART port is tried at every rate,
// and otherwise the recorded VEZ device is tried once. Cancelling, finding no link recorded, or
// having every attempt fail all end with "Unable to reconnect!".
VoidResult PropertiesZoz1280::tryReconnect(const ConnectionState& transaction, const ProgressController& cancel)
{
    disconnect(transaction);
    if (lastUartPort) {
        // Copied: each attempt records the port again.
        const connection::SerialPortInfo port = *lastUartPort;
        // The core comes back at an unknown rate, so each rate in the name table is tried from
        // fastest to slowest, and the first that connects ends the search.
        for (const Baudrate::Item baudrate : baudratesFastestFirst(BaudrateZoz1280::nameTable)) {
            if (cancel.isCancelled()) {
                break;
            }
            if (connectUart(transaction, port, baudrate, cancel).isOk()) {
                return VoidResult::createOk();
            }
        }
    } else if (lastVezDevice) {
        // Copied too, because connectVez assigns lastVezDevice while it runs.
        const connection::VezDevice device = *lastVezDevice;
        if (connectVez(transaction, device).isOk()) {
            return VoidResult::createOk();
        }
    }
    return VoidResult::createError("Unable to reconnect!", "");
}

// Holds one connection-exclusive transaction through the whole sequence: it checks for a known
// link, closes the stream, resolves and writes the trigger, waits, disconnects, waits out the
// restart, then reconnects. Every early return before the write leaves the core untouched.
VoidResult PropertiesZoz1280::activateResetTriggerAndReconnect(ResetTrigger::Item item, const std::string& text,
                                                               ProgressController progress)
{
    const ConnectionExclusiveTransaction exclusive = createConnectionExclusiveTransaction(false);
    // Without a recorded link there is nothing to reconnect to, so it refuses before the core is
    // reset.
    if (!lastUartPort && !lastVezDevice) {
        return VoidResult::createError("Reset failed!", "Unable to determine current connection.");
    }
    closeStreamBeforeReset(dataLink);

    // The first subtask covers writing the trigger and waiting for it. It is released before the
    // second subtask is created, so only one of them is shown at a time.
    std::optional<ProgressController> firstTask = progress.createSubTask(text, false);
    const PropertiesTransaction& properties = exclusive.getPropertiesTransaction();
    const ValueResult<TriggerInfo> trigger = resolveTrigger(resetTriggerTable(), item, getDeviceType(properties));
    if (!trigger.isOk()) {
        return trigger.toVoidResult();
    }
    const VoidResult fired = writeTrigger(exclusive, trigger.value());
    if (!fired.isOk()) {
        return fired;
    }
    // The core may already be restarting: how the wait ends does not matter.
    (void)waitForTriggerFinished(exclusive, STATUS_RANGE, *firstTask);

    // This state is used for the disconnect and for every reconnect attempt below.
    const ConnectionState state = getConnectionStateTransaction(exclusive);
    disconnect(state);
    firstTask.reset();
    const ProgressController secondTask = progress.createSubTask("Resetting core...", false);

    const DurationNs restartWait = (lastVezDevice ? VEZ_RESTART_WAIT : 0) + (lastUartPort ? UART_RESTART_WAIT : 0);
    // A true result means the wait was cancelled. The core is then left disconnected and the error
    // reports the reset as failed.
    if (sleepUnlessCancelled(restartWait, secondTask)) {
        return connection::cancelledError("Reset failed!");
    }
    const Timeout deadline(RECONNECT_DEADLINE);
    // Each failed attempt is followed by a 250 ms pause. With the 10 s deadline, that allows a few
    // dozen attempts at most, fewer when UART attempts cycle through every rate.
    while (!deadline.isExpired()) {
        if (tryReconnect(state, secondTask).isOk()) {
            secondTask.sendMessage("Successful reset.");
            return VoidResult::createOk();
        }
        if (sleepUnlessCancelled(RECONNECT_PAUSE, secondTask)) {
            return connection::cancelledError("Reset failed!");
        }
    }
    return VoidResult::createError("Reset failed!", "Unable to reconnect to ZOZ1280 after reset.");
}

VoidResult PropertiesZoz1280::resetCore(ProgressController progress)
{
    return activateResetTriggerAndReconnect(ResetTrigger::SOFTWARE_RESET, "Resetting core...", std::move(progress));
}

VoidResult PropertiesZoz1280::resetToFactoryDefault(ProgressController progress)
{
    return activateResetTriggerAndReconnect(ResetTrigger::RESET_TO_FACTORY_DEFAULT, "Resetting to factory default...",
                                            std::move(progress));
}

std::optional<Baudrate::Item> PropertiesZoz1280::getUartBaudrate() const
{
    return connection::getLinkUartBaudrate(dataLink);
}

} // namespace core
