#pragma once
// Reset and reconnect of the 640-class cores, one body for both models. A core drops its link while it
// restarts; the set then reopens the link it last used (a serial port at each of its rates, fastest
// first, or a plug-in device after the plug-in's start-up time), up to three times two seconds apart,
// and puts the serial rate back when asked. A cancel of the caller's progress ends the waits and the
// tries between two requests; the set then stays detached.
//
// `Set` is the model's property set. It offers disconnect, connectUart, connectEbus, connectVez,
// activateResetTrigger, getDataLink and getLinkRoutes (the record of the last link).

#include <functional>
#include <optional>
#include <string>

#include "core/base/cancellable_sleep.h"
#include "core/base/format.h"
#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/base/time_source.h"
#include "core/connection/ebus_device.h"
#include "core/connection/hardware_plugins.h"
#include "core/connection/link_access.h"
#include "core/connection/result_device_info.h"
#include "core/connection/serial_port_info.h"
#include "core/models/common640/link_routes_640.h"
#include "core/models/common640/model_holders_640.h"
#include "core/properties/properties.h"
#include "core/properties/reset_stream.h"
#include "core/types/baudrate_order.h"
#include "core/types/enumerations.h"

namespace core::reset640 {

using ConnectionState = std::shared_ptr<Properties::ConnectionStateTransactionData>;
// The model's baud-rate change inside a connection-exclusive transaction.
using BaudrateChange = std::function<VoidResult(const Properties::ConnectionExclusiveTransaction&, Baudrate::Item)>;

inline constexpr int RECONNECT_ATTEMPTS = 3;
inline constexpr DurationNs PAUSE_BETWEEN_ATTEMPTS = milliseconds(2000);
inline constexpr DurationNs PLUGIN_OPEN_WAIT = milliseconds(5000);
inline constexpr DurationNs EBUS_RESTART_WAIT = milliseconds(3000);
inline constexpr DurationNs VEZ_RESTART_WAIT = milliseconds(5000);

inline VoidResult unableToReconnect()
{
    return VoidResult::createError("Unable to reconnect!", "");
}

inline VoidResult reconnectCancelled()
{
    return VoidResult::createError("Unable to reconnect!", "User cancelled",
                                   connection::ResultDeviceInfo::get(connection::ResultDeviceInfo::CANCELLED));
}

// Detaches and reopens the last link once. The errors of the tries are not kept.
template <typename Set>
VoidResult tryReconnect(Set& set, const ConnectionState& transaction, const ProgressController& progress = {})
{
    set.disconnect(transaction);
    // Copied: a successful connect records the route again.
    const LinkRoutes640 routes = set.getLinkRoutes();
    if (const std::optional<connection::SerialPortInfo>& port = routes.lastUartPort) {
        for (const Baudrate::Item baudrate : baudratesFastestFirst(Baudrate640::nameTable)) {
            if (progress.isCancelled()) {
                return reconnectCancelled();
            }
            if (set.connectUart(transaction, *port, baudrate, progress).isOk()) {
                return VoidResult::createOk();
            }
        }
        return progress.isCancelled() ? reconnectCancelled() : unableToReconnect();
    }
    if (const std::optional<connection::EbusDevice>& device = routes.lastEbusDevice) {
        if (sleepUnlessCancelled(PLUGIN_OPEN_WAIT, progress)) {
            return reconnectCancelled();
        }
        return set.connectEbus(transaction, *device).isOk() ? VoidResult::createOk() : unableToReconnect();
    }
    if (const std::optional<connection::VezDevice>& device = routes.lastVezDevice) {
        if (sleepUnlessCancelled(PLUGIN_OPEN_WAIT, progress)) {
            return reconnectCancelled();
        }
        return set.connectVez(transaction, *device).isOk() ? VoidResult::createOk() : unableToReconnect();
    }
    return unableToReconnect();
}

// Up to three tries; then, when asked, the serial rate is put back. A failed rate change is returned
// as it is, the set attached or detached as the change left it (changeUartBaudrate decides).
template <typename Set>
VoidResult reconnect(Set& set, const ConnectionState& transaction, std::optional<Baudrate::Item> baudrate,
                     const BaudrateChange& changeBaudrate, const ProgressController& progress = {})
{
    for (int attempt = 0; attempt < RECONNECT_ATTEMPTS; ++attempt) {
        if (attempt > 0 && sleepUnlessCancelled(PAUSE_BETWEEN_ATTEMPTS, progress)) {
            return reconnectCancelled();
        }
        const VoidResult tried = tryReconnect(set, transaction, progress);
        if (connection::deviceCodeOf(tried) == connection::ResultDeviceInfo::CANCELLED) {
            return tried;
        }
        if (!tried.isOk()) {
            continue;
        }
        if (!baudrate) {
            return VoidResult::createOk();
        }
        const Properties::ConnectionExclusiveTransaction exclusive = transaction->getConnectionExclusiveTransaction();
        return changeBaudrate(exclusive, *baudrate);
    }
    return VoidResult::createError("Unable to reconnect!",
                                   format("all attempts failed - attempts count: {}", RECONNECT_ATTEMPTS));
}

// Fires the reset inside the caller's connection-exclusive transaction, detaches and reconnects. A
// refused trigger leaves the set attached and the core untouched.
template <typename Set>
VoidResult activateResetTriggerAndReconnect(Set& set, ResetTrigger::Item item, const std::string& text,
                                            std::optional<Baudrate::Item> baudrate, ProgressController progress,
                                            const Properties::ConnectionExclusiveTransaction& exclusive,
                                            const BaudrateChange& changeBaudrate)
{
    closeStreamBeforeReset(set.getDataLink());
    std::optional<ProgressController> firstTask = progress.createSubTask(text, false);
    const VoidResult fired = set.activateResetTrigger(exclusive, item, *firstTask);
    if (!fired.isOk()) {
        return fired;
    }
    const ConnectionState state = set.getConnectionStateTransaction(exclusive);
    set.disconnect(state);
    firstTask.reset();
    const ProgressController secondTask = progress.createSubTask("Resetting core...", false);

    const DurationNs restartWait = set.getLinkRoutes().lastEbusDevice  ? EBUS_RESTART_WAIT
                                   : set.getLinkRoutes().lastVezDevice ? VEZ_RESTART_WAIT
                                                                       : 0;
    if (sleepUnlessCancelled(restartWait, secondTask)) {
        return reconnectCancelled();
    }
    const VoidResult reconnected = reconnect(set, state, baudrate, changeBaudrate, secondTask);
    if (reconnected.isOk()) {
        secondTask.sendMessage("Successful reset.");
    }
    return reconnected;
}

// A reset the user asked for: no rate to put back.
template <typename Set>
VoidResult resetWithTrigger(Set& set, ResetTrigger::Item item, const std::string& text, ProgressController progress,
                            const BaudrateChange& changeBaudrate)
{
    const Properties::ConnectionExclusiveTransaction exclusive = set.createConnectionExclusiveTransaction(false);
    return activateResetTriggerAndReconnect(set, item, text, std::nullopt, std::move(progress), exclusive,
                                            changeBaudrate);
}

} // namespace core::reset640

namespace core {

// The reset operations of a 640-class property set, written once for both models: Set derives from
// ResetOperations640<Set> and offers, besides what the procedures above need, the static
// setBaudrate(transaction, rate) with which a reconnect puts the serial rate back.
template <typename Set>
class ResetOperations640 {
public:
    using ConnectionState = reset640::ConnectionState;

    // Reset and reconnect (the shared 640-class procedure): the last link is reopened up to three
    // times, 2 s apart; a serial port at each rate, fastest first; a plug-in device after 5 s. When a
    // rate is given it is put back afterwards; a failure to do so leaves the set as the rate change
    // left it.
    VoidResult tryReconnect(const ConnectionState& transaction) { return reset640::tryReconnect(self(), transaction); }
    VoidResult reconnect(const ConnectionState& transaction, std::optional<Baudrate::Item> baudrate)
    {
        return reset640::reconnect(self(), transaction, baudrate, &Set::setBaudrate);
    }
    // Fires the reset in the caller's connection-exclusive transaction, detaches, waits as the last
    // link needs and reconnects. A refused trigger leaves the set attached.
    VoidResult activateResetTriggerAndReconnect(ResetTrigger::Item item, const std::string& text,
                                                std::optional<Baudrate::Item> baudrate, ProgressController progress,
                                                const Properties::ConnectionExclusiveTransaction& transaction)
    {
        return reset640::activateResetTriggerAndReconnect(self(), item, text, baudrate, std::move(progress),
                                                          transaction, &Set::setBaudrate);
    }
    VoidResult resetCore(ProgressController progress)
    {
        return reset640::resetWithTrigger(self(), ResetTrigger::SOFTWARE_RESET, "Resetting core...",
                                          std::move(progress), &Set::setBaudrate);
    }
    VoidResult resetToFactoryDefault(ProgressController progress)
    {
        return reset640::resetWithTrigger(self(), ResetTrigger::RESET_TO_FACTORY_DEFAULT,
                                          "Resetting to factory default...", std::move(progress), &Set::setBaudrate);
    }
    // The rate of the attached serial link; empty over a plug-in link or without one.
    std::optional<Baudrate::Item> getUartBaudrate() const
    {
        return connection::getLinkUartBaudrate(static_cast<const Set&>(*this).getDataLink());
    }

protected:
    ResetOperations640() = default;

private:
    Set& self() { return static_cast<Set&>(*this); }
};

} // namespace core
