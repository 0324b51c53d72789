// CoreManager's connects, resets, reset triggers and firmware update: the members that change what
// the target is connected to, so each rebuilds the name map on leaving. The target and the models
// carry these operations as their own work lands; an operation the linked core does not carry is
// refused as unsupported rather than half done.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/progress_notifier.h"
#include "core/base/standard_errors.h"
#include "core/connection/data_link_interface.h"
#include "core/targets/vuvarez_evoz_target_properties.h"
#include "core/types/property_ids.h"
#include "logging/logging.h"
#include "python/core_manager.h"
#include "python/core_manager_map_rebuild.h"
#include "python/enum_tables.h"
#include "python/registration.h"

namespace python {

using core::connection::SerialPortInfo;

namespace {

core::VoidResult notAvailable(const char* operation)
{
    return core::VoidResult::createError("Unsupported operation.",
                                         std::string(operation) + " is not available for this core.");
}

core::ProgressController freshProgress()
{
    return core::ProgressController(core::ProgressSequenceImpl::create());
}

template <typename Target>
core::VoidResult scanPorts(Target& target, const std::vector<SerialPortInfo>& ports)
{
    if constexpr (requires { &Target::scanUartPorts; }) {
        return target.scanUartPorts(ports, freshProgress());
    } else {
        return notAvailable("Serial port scanning");
    }
}

template <typename Target>
core::VoidResult connectSerial(Target& target, const SerialPortInfo& port, core::Baudrate::Item baudrate)
{
    if constexpr (requires { &Target::connectUart; }) {
        return target.connectUart(port, baudrate, core::ProgressController());
    } else {
        return notAvailable("Serial connect");
    }
}

template <typename Target>
core::VoidResult connectGige(Target& target, const core::connection::EbusDevice& device)
{
    if constexpr (requires { &Target::connectEbus; }) {
        return target.connectEbus(device);
    } else {
        return notAvailable("GigE connect");
    }
}

template <typename Model>
core::VoidResult resetModel(Model& model)
{
    if constexpr (requires { &Model::resetCore; }) {
        return model.resetCore(freshProgress());
    } else {
        return notAvailable("Reset");
    }
}

template <typename Model>
core::VoidResult factoryDefaultModel(Model& model)
{
    if constexpr (requires { &Model::resetToFactoryDefault; }) {
        return model.resetToFactoryDefault(freshProgress());
    } else {
        return notAvailable("Factory default");
    }
}

constexpr const char* RESET_TRIGGER_TEXT = "Activating trigger...";

// The 640-class cores fire the reset inside an exclusive transaction and need the link's rate to find
// the core again after a reset into the loader.
template <typename Model>
core::VoidResult resetTrigger640(Model& model, core::ResetTrigger::Item trigger,
                                 const std::optional<core::Baudrate::Item>& baudrate)
{
    const auto exclusive = model.createConnectionExclusiveTransaction(false);
    if constexpr (requires { &Model::activateResetTriggerAndReconnect; }) {
        return model.activateResetTriggerAndReconnect(trigger, RESET_TRIGGER_TEXT, baudrate, freshProgress(),
                                                      exclusive);
    } else {
        return notAvailable("Reset trigger");
    }
}

// The 1280-class core fires only the triggers of its own table, without a transaction of the caller.
template <typename Model>
core::VoidResult resetTriggerZoz1280(Model& model, core::ResetTrigger::Item trigger)
{
    if (!Model::supportsResetTrigger(trigger)) {
        return core::VoidResult::createError("Unsupported reset trigger.", "");
    }
    if constexpr (requires { &Model::activateResetTriggerAndReconnect; }) {
        return model.activateResetTriggerAndReconnect(trigger, RESET_TRIGGER_TEXT, freshProgress());
    } else {
        return notAvailable("Reset trigger");
    }
}

// The rate of the active model's serial link; none over a plug-in or without a link.
std::optional<core::Baudrate::Item> currentBaudrate(core::Properties& properties,
                                                    const std::shared_ptr<core::connection::IDataLinkInterface>& link)
{
    const auto transaction = properties.createTransaction();
    auto* serial = dynamic_cast<core::connection::IDataLinkWithBaudrate*>(link.get());
    if (serial == nullptr) {
        return std::nullopt;
    }
    const auto rate = serial->getBaudrate();
    return rate.isOk() ? std::optional<core::Baudrate::Item>(rate.value()) : std::nullopt;
}

std::shared_ptr<core::connection::IDataLinkInterface> linkOf(const core::PropertiesZoz1280& model)
{
    return model.dataLink;
}

template <typename Model>
std::shared_ptr<core::connection::IDataLinkInterface> linkOf(const Model& model)
{
    return model.getDataLink();
}

// A typed read of the property inside the transaction; a missing or failed value raises.
template <typename T>
T readValue(const core::Properties::PropertiesTransaction& transaction, core::PropertyId id)
{
    const core::OptionalResult<T> value = transaction.getValue<T>(id);
    if (!value) {
        core::throwBadOptionalAccess();
    }
    return valueOrThrow(*value);
}

} // namespace

void CoreManager::scanUartPorts(const std::vector<SerialPortInfo>& ports)
{
    stopStreamIfRunning();
    withMapRebuild([&] { checkResult(scanPorts(*m_target, ports)); });
}

void CoreManager::connectUartAuto()
{
    scanUartPorts(core::connection::listSerialPorts());
}

void CoreManager::connectUartPort(const std::string& port)
{
    scanUartPorts({core::connection::getSerialPortInfo(port)});
}

void CoreManager::connectUart(const std::string& port, core::Baudrate::Item baudrate)
{
    stopStreamIfRunning();
    withMapRebuild(
        [&] { checkResult(connectSerial(*m_target, core::connection::getSerialPortInfo(port), baudrate)); });
}

void CoreManager::connectUartString(const std::string& port, const std::string& baudrate)
{
    connectUart(port, enumFromString<core::BaudrateCommon>(baudrate));
}

void CoreManager::connectEbusWithID(const std::string& connectionID)
{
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
    stopStreamIfRunning();
    withMapRebuild([&] { checkResult(connectGige(*m_target, device)); });
}

void CoreManager::resetCore()
{
    withMapRebuild([this] {
        LOG_CONNECTION(CRITICAL) << "running reset";
        checkResult(std::visit([](const auto& model) { return resetModel(*model); }, m_target->activeTarget));
        LOG_CONNECTION(CRITICAL) << "finished reset";
    });
}

void CoreManager::resetToFactoryDefault()
{
    withMapRebuild([this] {
        checkResult(std::visit([](const auto& model) { return factoryDefaultModel(*model); }, m_target->activeTarget));
    });
}

void CoreManager::activateResetTriggerAndReconnect(core::ResetTrigger::Item trigger)
{
    withMapRebuild([this, trigger] {
        std::optional<core::Baudrate::Item> baudrate;
        if (trigger == core::ResetTrigger::RESET_TO_LOADER) {
            baudrate = std::visit([](const auto& model) { return currentBaudrate(*model, linkOf(*model)); },
                                  m_target->activeTarget);
        }
        const core::VoidResult result = std::visit(
            [trigger, &baudrate](const auto& model) {
                using Model = std::decay_t<decltype(*model)>;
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
    updateFirmwareOn(*m_target, firmwarePath);
}

template <typename Target>
void CoreManager::updateFirmwareOn(Target& target, const std::string& firmwarePath)
{
    if constexpr (requires { &Target::loadFirmwareUpdate; }) {
        const auto loaded = target.loadFirmwareUpdate(firmwarePath);
        checkResult(loaded.toVoidResult());
        const auto package = loaded.value();
        withMapRebuild([&] {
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
            checkResult(checkFirmwareCompatibility(package, loader, main, plugin));
            checkResult(target.updateFirmware(package, freshProgress()));
        });
    } else {
        checkResult(notAvailable("Firmware update"));
    }
}

} // namespace python
