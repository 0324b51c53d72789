// Connecting the target object to a core whose model is not known in advance: each model's set is
// made active and asked to open the link and identify the core; each identification refuses a core of
// another model, so the first that succeeds is the model on the line.

#include <string>
#include <vector>

#include "core/targets/connect_attempts.h"
#include "core/targets/vuvarez_evoz_target_properties.h"

using core::VoidResult;

namespace {

// Opens the link on a freshly detached target; the detach and the connect share one connection-state
// transaction, released before the next model is tried.
template <typename Target, typename Connect>
VoidResult connectDetached(Target& target, const Connect& connect)
{
    const auto state = target.disconnectInNewTransaction();
    return connect(target, state);
}

} // namespace

void VuvarezEvozTargetProperties::disconnectAll()
{
    dod640_->disconnectInNewTransaction();
    red640A2_->disconnectInNewTransaction();
    zoz1280_->disconnectInNewTransaction();
}

void VuvarezEvozTargetProperties::disconnectInactiveTargets()
{
    if (activeTargetIndex != DOD640_INDEX) {
        dod640_->disconnectInNewTransaction();
    }
    if (activeTargetIndex != RED640A2_INDEX) {
        red640A2_->disconnectInNewTransaction();
    }
    if (activeTargetIndex != ZOZ1280_INDEX) {
        zoz1280_->disconnectInNewTransaction();
    }
}

VoidResult VuvarezEvozTargetProperties::connectUartTargets(const core::connection::SerialPortInfo& port,
                                                           core::Baudrate::Item baudrate,
                                                           core::ProgressController progress,
                                                           std::vector<std::string>* messages)
{
    const auto overUart = [&](auto& target) {
        return [&target, &port, baudrate, progress] {
            return connectDetached(target, [&](auto& set, const auto& state) {
                return set.connectUart(state, port, baudrate, progress);
            });
        };
    };
    const VoidResult connected = core::connectFirstTarget(
        {{ZOZ1280_INDEX, overUart(*zoz1280_)}, {DOD640_INDEX, overUart(*dod640_)}, {RED640A2_INDEX, overUart(*red640A2_)}},
        [this](int index) { activateTargetByIndex(index); }, activeTargetIndex, messages);
    if (connected.isOk()) {
        disconnectInactiveTargets();
    }
    return connected;
}

VoidResult VuvarezEvozTargetProperties::connectEbusTargets(const core::connection::EbusDevice& device,
                                                           std::vector<std::string>* messages)
{
    const auto overEbus = [&](auto& target) {
        return [&target, &device] {
            return connectDetached(target, [&](auto& set, const auto& state) { return set.connectEbus(state, device); });
        };
    };
    // The 1280-class core has no GigE interface: its step fails without touching its link.
    const auto zoz1280Refuses = [] {
        return VoidResult::createError("Connect failed.", "ZOZ1280 does not support Ebus connection.");
    };
    const VoidResult connected = core::connectFirstTarget(
        {{ZOZ1280_INDEX, zoz1280Refuses}, {DOD640_INDEX, overEbus(*dod640_)}, {RED640A2_INDEX, overEbus(*red640A2_)}},
        [this](int index) { activateTargetByIndex(index); }, activeTargetIndex, messages);
    if (connected.isOk()) {
        disconnectInactiveTargets();
    }
    return connected;
}

VoidResult VuvarezEvozTargetProperties::connectUart(const core::connection::SerialPortInfo& port,
                                                    core::Baudrate::Item baudrate, core::ProgressController progress)
{
    std::vector<std::string> messages;
    return connectUartTargets(port, baudrate, progress.createSubTask("Connecting to UART port.", true), &messages);
}

VoidResult VuvarezEvozTargetProperties::scanUartPorts(const std::vector<core::connection::SerialPortInfo>& ports,
                                                      core::ProgressController progress)
{
    return core::scanPortsForTargets(ports, std::move(progress),
                                     [this](const core::connection::SerialPortInfo& port, core::Baudrate::Item baudrate,
                                            core::ProgressController task, std::vector<std::string>* messages) {
                                         return connectUartTargets(port, baudrate, std::move(task), messages);
                                     });
}

VoidResult VuvarezEvozTargetProperties::connectEbus(const core::connection::EbusDevice& device)
{
    return connectEbusTargets(device, nullptr);
}
