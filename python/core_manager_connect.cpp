// CoreManager's connects, resets, reset triggers and firmware update: the members that change what
// the target is connected to, so each rebuilds the name map on leaving.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/progress_notifier.h"
#include "core/base/standard_errors.h"
#include "core/connection/data_link_interface.h"
#include "core/targets/firmware_update_dispatch.h"
#include "core/targets/vuvarez_evoz_target_properties.h"
#include "core/types/property_ids.h"
#include "logging/logging.h"
#include "python/core_manager.h"
#include "python/core_manager_map_rebuild.h"
#include "python/enum_tables.h"
#include "python/interruptible_progress.h"
#include "python/path_argument.h"
#include "python/registration.h"

namespace python {

using core::connection::SerialPortInfo;

namespace {

// Each call builds a new controller over a new sequence, so every reset or trigger call reports on
// its own progress.
core::ProgressController freshProgress()
{
    return core::ProgressController(core::ProgressSequenceImpl::create());
}

constexpr const char* RESET_TRIGGER_TEXT = "Activating trigger...";

// The 640-class cores fire the reset inside an exclusive transaction and need the link's rate to find
// the core again after a reset into the loader.
template <typename Model>
core::VoidResult resetTrigger640(Model& model, core::ResetTrigger::Item trigger,
                                 const std::optional<core::Baudrate::Item>& baudrate)
{
    // The exclusive transaction lives until the function returns, so the trigger and the reconnect
    // both run while it is held.
    const auto exclusive = model.createConnectionExclusiveTransaction(false);
    return model.activateResetTriggerAndReconnect(trigger, RESET_TRIGGER_TEXT, baudrate, freshProgress(), exclusive);
}

// The 1280-class core fires only the triggers of its own table, without a transaction of the caller.
core::VoidResult resetTriggerZoz1280(core::PropertiesZoz1280& model, core::ResetTrigger::Item trigger)
{
    // An unsupported trigger gives back an error result without touching the model. The caller's
    // checkResult raises it as "Unsupported reset trigger.".
    if (!core::PropertiesZoz1280::supportsResetTrigger(trigger)) {
        return core::VoidResult::createError("Unsupported reset trigger.", "");
    }
    return model.activateResetTriggerAndReconnect(trigger, RESET_TRIGGER_TEXT, freshProgress());
}

// The rate of the model's serial link, taken inside a transaction of its own; none over a plug-in.
template <typename Model>
std::optional<core::Baudrate::Item> currentBaudrate(Model& model)
{
    // The transaction is held only while the rate is read and ends on return.
    const auto transaction = model.createTransaction();
    return model.getUartBaudrate();
}

// A typed read of the property inside the transaction; a missing or failed value raises.
template <typename T>
T readValue(const core::Properties::PropertiesTransaction& transaction, core::PropertyId id)
{
    // getValue gives an optional result. When the optional is empty, the bad-optional error is
    // raised. When it holds a failed result, valueOrThrow raises that failure.
    const core::OptionalResult<T> value = transaction.getValue<T>(id);
    if (!value) {
        core::throwBadOptionalAccess();
    }
    return valueOrThrow(*value);
}

} // namespace

void CoreManager::scanUartPorts(const std::vector<SerialPortInfo>& ports)
{
    // The stream is stopped before the progress run starts. The progress run wraps withMapRebuild,
    // so the name map is rebuilt even when the scan raises or is interrupted.
    stopStreamIfRunning();
    InterruptibleProgress progress;
    progress.run(
        [&] { withMapRebuild([&] { checkResult(m_target->scanUartPorts(ports, progress.controller())); }); });
}

void CoreManager::connectUartAuto()
{
    scanUartPorts(core::connection::listSerialPorts());
}

void CoreManager::connectUartPort(const std::string& port)
{
    // checkedPath checks the port text before the port is looked up. The scan then gets a
    // one-entry list, so only this port is tried at each baud rate.
    scanUartPorts({core::connection::getSerialPortInfo(checkedPath(port))});
}

void CoreManager::connectUart(const std::string& port, core::Baudrate::Item baudrate)
{
    // The path is checked before anything else, so a bad port raises while a running stream is
    // left untouched.
    checkedPath(port);
    stopStreamIfRunning();
    InterruptibleProgress progress;
    const auto connect = [&] {
        // The port info is looked up inside the call, so the lookup runs inside the map rebuild
        // and the progress run.
        checkResult(m_target->connectUart(core::connection::getSerialPortInfo(port), baudrate, progress.controller()));
    };
    progress.run([&] { withMapRebuild(connect); });
}

void CoreManager::connectUartString(const std::string& port, const std::string& baudrate)
{
    // The text is converted through the common baud-rate table, then takes the same route as
    // connectUart.
    connectUart(port, enumFromString<core::BaudrateCommon>(baudrate));
}

void CoreManager::connectEbusWithID(const std::string& connectionID)
{
    // Only connectionID is set; every other field of the device keeps its default.
    core::connection::EbusDevice device;
    device.connectionID = connectionID;
    connectEbusDevice(device);
}

void CoreManager::connectEbusWithDevice(const EbusDevice& device)
{
    connectEbusDevice(device.getEbusDevice());
}

void CoreManager::connectEbusDevice(const core::connection::EbusDevice& device)
{
    // There is no progress run here, unlike the serial connects. The stream is still stopped
    // first.
    stopStreamIfRunning();
    withMapRebuild([&] { checkResult(m_target->connectEbus(device)); });
}

void CoreManager::resetCore()
{
    withMapRebuild([this] {
        // The reset runs on whichever model the target has active, bracketed by two CRITICAL log
        // lines.
        LOG_CONNECTION(CRITICAL) << "running reset";
        checkResult(
            std::visit([](const auto& model) { return model->resetCore(freshProgress()); }, m_target->activeTarget));
        LOG_CONNECTION(CRITICAL) << "finished reset";
    });
}

void CoreManager::resetToFactoryDefault()
{
    withMapRebuild([this] {
        checkResult(std::visit([](const auto& model) { return model->resetToFactoryDefault(freshProgress()); },
                               m_target->activeTarget));
    });
}

void CoreManager::activateResetTriggerAndReconnect(core::ResetTrigger::Item trigger)
{
    withMapRebuild([this, trigger] {
        std::optional<core::Baudrate::Item> baudrate;
        // Only a reset into the loader reads the current rate. Every other trigger passes an empty
        // optional.
        if (trigger == core::ResetTrigger::RESET_TO_LOADER) {
            baudrate = std::visit([](const auto& model) { return currentBaudrate(*model); }, m_target->activeTarget);
        }
        const core::VoidResult result = std::visit(
            [trigger, &baudrate](const auto& model) {
                using Model = std::decay_t<decltype(*model)>;
                // The 1280-class route ignores the rate read above.
                if constexpr (std::is_same_v<Model, core::PropertiesZoz1280>) {
                    return resetTriggerZoz1280(*model, trigger);
                } else {
                    return resetTrigger640(*model, trigger, baudrate);
                }
            },
            m_target->activeTarget);
        checkResult(result);
    });
}

void CoreManager::activateResetTriggerAndReconnectString(const std::string& trigger)
{
    activateResetTriggerAndReconnect(enumFromString<core::ResetTrigger>(trigger));
}

void CoreManager::updateFirmware(const std::string& firmwarePath)
{
    // A failed load raises here, before the progress run and outside withMapRebuild, so the name
    // map is not rebuilt.
    const core::ValueResult<core::FirmwarePackage> loaded = m_target->loadFirmwareUpdate(checkedPath(firmwarePath));
    checkResult(loaded.toVoidResult());
    const core::FirmwarePackage& package = loaded.value();
    InterruptibleProgress progress;
    const auto update = [&] {
        // The loader version stays 0.0.0 when the core's loader version is not enabled or not
        // readable.
        core::Plugin::Item plugin{};
        core::Version main(0, 0, 0);
        core::Version loader(0, 0, 0);
        {
            const auto transaction = activeProperties().createTransaction();
            plugin = readValue<core::Plugin::Item>(transaction, core::PropertyIds::PLUGIN_TYPE);
            main = readValue<core::Version>(transaction, core::PropertyIds::MAIN_FIRMWARE_VERSION);
            if (transaction.isPropertyEnabled(core::PropertyIds::LOADER_FIRMWARE_VERSION) &&
                transaction.isPropertyReadable(core::PropertyIds::LOADER_FIRMWARE_VERSION)) {
                loader = readValue<core::Version>(transaction, core::PropertyIds::LOADER_FIRMWARE_VERSION);
            }
        }
        // An incompatible package raises before the update starts. The name map is still rebuilt
        // on the way out.
        checkResult(core::checkFirmwareCompatibility(package, loader, main, plugin));
        checkResult(m_target->updateFirmware(package, progress.controller()));
    };
    progress.run([&] { withMapRebuild(update); });
}

} // namespace python
