// CoreManager's construction and lifetime: plug-in loading, the target, the name map and the two
// slots on the target's signals.

#include <exception>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/connection/plugin_library.h"
#include "core/targets/vuvarez_evoz_target_properties.h"
#include "logging/logging.h"
#include "python/core_manager.h"
#include "python/core_manager_map_rebuild.h"
#include "python/python_gui_thread_indicator.h"
#include "python/registration.h"

namespace python {

namespace py = pybind11;

namespace {

// The plug-in libraries live beside the module file.
std::filesystem::path moduleDirectory()
{
    // The module "zirude" is imported on each call; if it has no __file__, the pybind11 error it
    // raises is a std::exception and the caller catches it.
    const std::string file = py::str(py::module_::import("zirude").attr("__file__"));
    return std::filesystem::path(file).parent_path();
}

// On any failure the loader logs at FATAL and returns nullptr; construction goes on and the target
// receives a null plug-in pointer.
template <typename Plugin, typename Load>
std::shared_ptr<Plugin> loadPluginBesideModule(boost::dll::shared_library& library, const char* name, Load load)
{
    try {
        // The library is passed by reference, so the loaded library lives in the CoreManager
        // member that holds it for as long as the plug-in pointer is used.
        auto loaded = load(library, moduleDirectory(), logging::currentSettings());
        if (loaded.isOk()) {
            return loaded.value();
        }
        LOG_PROPERTIES(FATAL) << "Failed to load " << name << ": " << loaded.getMessage();
    } catch (const std::exception& error) {
        LOG_PROPERTIES(FATAL) << "Failed to load " << name << ": " << error.what();
    }
    return nullptr;
}

} // namespace

CoreManager::CoreManager()
{
    // Logging is set up first, because the plug-in loader reads logging::currentSettings and
    // reports failures through the log.
    logging::initLogging(nullptr);
    m_ebusPlugin = loadPluginBesideModule<core::connection::IEbusPlugin>(
        m_ebusLibrary, core::connection::ebusPluginLibraryName, core::connection::loadEbusPlugin);
    m_vezPlugin = loadPluginBesideModule<core::connection::IDevOradiz>(
        m_vezLibrary, core::connection::devOradizLibraryName, core::connection::loadDevOradiz);
    // Both plug-ins are loaded before the target is created, and their raw pointers (possibly
    // null) stay valid while the members holding them exist.
    m_target = VuvarezEvozTargetProperties::create(core::Properties::Mode::DIRECT,
                                                   std::make_shared<PythonGuiThreadIndicator>(), m_ebusPlugin.get(),
                                                   m_vezPlugin.get());
    // The name map is filled before the slots are connected, so it is complete before any signal
    // can rebuild it.
    updatePropertyMap();
    m_connectionLostSlot = m_target->connectionLost.connect([this] { targetSlotDisconnect(); });
    m_changedSlot =
        m_target->changed.connect([this](const core::TransactionSummary& summary) { targetSlotStopStream(summary); });
}

CoreManager::~CoreManager() = default;

core::Properties& CoreManager::activeProperties() const
{
    return m_target->getActiveProperties();
}

// Both maps are cleared first, so properties of an earlier target do not remain after a switch.
void CoreManager::updatePropertyMap()
{
    m_propertyNames.clear();
    m_propertyIds.clear();
    std::visit([this](const auto& model) { collectVisibleProperties(*model, m_propertyNames, m_propertyIds); },
               m_target->activeTarget);
}

void CoreManager::targetSlotDisconnect()
{
    // Inside withMapRebuild the stream is stopped before the target disconnects.
    withMapRebuild([this] {
        stopStreamIfRunning();
        disconnectTarget();
    });
    // The counter lets raiseIfLinkLostSince notice a loss that happened during a call; the flag
    // makes later reads and writes refuse at once.
    ++m_linksLost;
    m_detachedAfterLoss = true;
}

void CoreManager::refuseWhenDetachedAfterLoss(bool writes) const
{
    if (m_detachedAfterLoss) {
        // The message depends on whether the caller is writing or reading.
        checkResult(core::VoidResult::createError(
            writes ? "Unable to write - no connection!" : "Unable to read - no connection!",
            "the link to the core was lost"));
    }
}

void CoreManager::raiseIfLinkLostSince(std::uint64_t lostBefore) const
{
    // A caller that recorded 2 before its work and finds 3 afterwards gets "Connection lost!"
    // raised.
    if (m_linksLost != lostBefore) {
        checkResult(core::VoidResult::createError("Connection lost!", "the link was found lost during the call"));
    }
}

void CoreManager::targetSlotStopStream(const core::TransactionSummary& summary)
{
    // Only a change of device type stops the stream; other transactions leave it running.
    if (summary.isDeviceTypeChanged()) {
        stopStreamIfRunning();
    }
}

void CoreManager::stopStreamIfRunning()
{
    stopStream();
}

void CoreManager::disconnectTarget()
{
    m_target->disconnectAll();
}

} // namespace python
