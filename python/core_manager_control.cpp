// CoreManager's connection and device control: connects, disconnect, resets, triggers, status bits
// and the firmware update, each forwarded to the target or the active model and raised on failure.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/base/progress_notifier.h"
#include "core/connection/link_access.h"
#include "core/targets/vuvarez_evoz_target_properties.h"
#include "core/types/property_ids.h"
#include "logging/logging.h"
#include "python/core_manager.h"
#include "python/core_manager_lost_link.h"
#include "python/core_manager_map_rebuild.h"
#include "python/enum_tables.h"
#include "python/interruptible_progress.h"
#include "python/registration.h"

namespace python {

using core::PropertyIds;

namespace {

// Where each model keeps its status word and which bits tell what.
struct StatusBits {
    // The register address that readStatusWord reads one 32-bit word from.
    std::uint32_t address;
    unsigned notReady;
    unsigned nucActive;
    unsigned triggerActive;
};

// These are bit positions within that word. For example, on a 640-class core the word 0x0802 has
// bit 1 set, so it reads as not ready, and bit 11 set, so a trigger is active. Bit 0 is clear, so
// no NUC is running.
constexpr StatusBits STATUS_640{.address = 0x0C, .notReady = 1, .nucActive = 0, .triggerActive = 11};
constexpr StatusBits STATUS_ZOZ1280{.address = 0x08, .notReady = 0, .nucActive = 4, .triggerActive = 2};

const StatusBits& statusBitsOf(const VuvarezEvozTargetProperties& target)
{
    // Any active index other than the 1280 one uses the 640-class table.
    return target.activeTargetIndex == VuvarezEvozTargetProperties::ZOZ1280_INDEX ? STATUS_ZOZ1280 : STATUS_640;
}

bool bitOf(std::uint32_t word, unsigned bit)
{
    // For example, bitOf(0x0810, 4) shifts the word to 0x81; the low bit is 1, so the result is
    // true.
    return ((word >> bit) & 1u) != 0;
}

// The 640-class device type in bits 3-4: 1 main firmware, 3 loader.
unsigned deviceTypeBits640(std::uint32_t word)
{
    // For example, the word 0x18 gives (0x18 >> 3) & 3 = 3, the loader. The word 0x08 gives 1,
    // main firmware.
    return (word >> 3) & 3u;
}

// The 1280-class model holds its link as a member; the other models are reached through
// getDataLink. This non-template overload is the better match for the 1280 model.
std::shared_ptr<core::connection::IDataLinkInterface> dataLinkOf(const core::PropertiesZoz1280& model)
{
    return model.dataLink;
}

template <typename Model>
std::shared_ptr<core::connection::IDataLinkInterface> dataLinkOf(const Model& model)
{
    return model.getDataLink();
}

} // namespace

std::vector<EbusDevice> CoreManager::findEbusDevices()
{
    // Without the eBUS plug-in, its not-accessible result goes through checkResult before any
    // search is made.
    if (!m_ebusPlugin) {
        checkResult(core::connection::gigeNotAccessible());
    }
    std::vector<EbusDevice> devices;
    for (const auto& device : m_ebusPlugin->findDevices()) {
        // Devices not marked available are left out of the list.
        if (device.available) {
            devices.emplace_back(device);
        }
    }
    return devices;
}

void CoreManager::disconnect()
{
    // The stream is stopped inside withMapRebuild, so the name map is rebuilt even when stopping
    // raises.
    withMapRebuild([this] {
        stopStreamIfRunning();
        disconnectTarget();
    });
}

std::string CoreManager::getPortName()
{
    return std::visit(
        [](const auto& model) -> std::string {
            // The transaction is held while the link's port is looked up. When no serial port is
            // found, an empty string is returned.
            const auto transaction = model->createTransaction();
            const auto port = core::connection::getLinkPort(dataLinkOf(*model));
            return port ? port->portName : std::string();
        },
        m_target->activeTarget);
}

void CoreManager::savePersistanceGroup(core::PersistenceGroup::Item group)
{
    const auto save = [&] {
        std::visit(
            [group](const auto& model) {
                using Model = std::decay_t<decltype(*model)>;
                // Only the 1280-class model can save. Any other model raises "Unsupported
                // operation." inside onConnectedCore.
                if constexpr (std::is_same_v<Model, core::PropertiesZoz1280>) {
                    const ExclusiveTransaction exclusive = model->createConnectionExclusiveTransaction(false);
                    const Transaction& transaction = exclusive.getPropertiesTransaction();
                    checkResult(
                        transaction.setValue<core::PersistenceGroup::Item>(PropertyIds::GROUP_SAVE_TRIGGER, group));
                    // The write's own outcome: the value may be taken while the core refuses to save.
                    checkResult(transaction.getLastWriteResult(PropertyIds::GROUP_SAVE_TRIGGER));
                } else {
                    checkResult(core::VoidResult::createError(
                        "Unsupported operation.", "Persistence group saving is only supported for ZOZ1280."));
                }
            },
            m_target->activeTarget);
    };
    // The save waits for the core on the set's own progress sequence.
    InterruptibleProgress progress(activeProperties().getProgressNotifier());
    // Passing true marks the call as a write, so a target detached after a lost link raises the
    // write form of the not-connected error.
    progress.run([&] { onConnectedCore(true, save); });
}

void CoreManager::activateCommonTrigger(core::CommonTrigger::Item trigger)
{
    InterruptibleProgress progress;
    const auto fire = [&] { checkResult(m_target->activateCommonTrigger(trigger, false, progress.controller())); };
    progress.run([&] { onConnectedCore(true, fire); });
}

void CoreManager::activateCommonTriggerString(const std::string& trigger)
{
    activateCommonTrigger(enumFromString<core::CommonTrigger>(trigger));
}

bool CoreManager::supportsCommonTrigger(core::CommonTrigger::Item trigger)
{
    return m_target->supportsCommonTrigger(trigger);
}

bool CoreManager::supportsCommonTriggerString(const std::string& trigger)
{
    return supportsCommonTrigger(enumFromString<core::CommonTrigger>(trigger));
}

void CoreManager::runNucOffsetUpdate()
{
    // This takes the common-trigger route, so the same connected-core checks apply.
    activateCommonTrigger(core::CommonTrigger::NUC_OFFSET_UPDATE);
}

bool CoreManager::supportsResetTrigger(core::ResetTrigger::Item trigger)
{
    return m_target->supportsResetTrigger(trigger);
}

bool CoreManager::supportsResetTriggerString(const std::string& trigger)
{
    return supportsResetTrigger(enumFromString<core::ResetTrigger>(trigger));
}

std::uint32_t CoreManager::readStatusWord()
{
    // Passing false marks this as a read, so a target detached after a lost link raises "Unable to
    // read - no connection!". One word is read from the model's status address.
    return onConnectedCore(false, [this] {
        const ExclusiveTransaction exclusive = activeProperties().createConnectionExclusiveTransaction(false);
        const auto words = exclusive.readDataSimpleAndWait<std::uint32_t>(statusBitsOf(*m_target).address, 1);
        checkResult(words.toVoidResult());
        // at(0) throws when the read gave back no words.
        return words.value().at(0);
    });
}

bool CoreManager::isNucActive()
{
    // Each status query reads the word afresh, so two queries in a row may see different words.
    return bitOf(readStatusWord(), statusBitsOf(*m_target).nucActive);
}

bool CoreManager::isCameraNotReady()
{
    return bitOf(readStatusWord(), statusBitsOf(*m_target).notReady);
}

bool CoreManager::isAnyTriggerActive()
{
    return bitOf(readStatusWord(), statusBitsOf(*m_target).triggerActive);
}

bool CoreManager::isCameraInMain()
{
    const std::uint32_t word = readStatusWord();
    // Both device types the 1280-class word can name are main firmware.
    return m_target->activeTargetIndex == VuvarezEvozTargetProperties::ZOZ1280_INDEX || deviceTypeBits640(word) == 1;
}

bool CoreManager::isCameraInLoader()
{
    // The 1280-class answer comes without reading the core, so it never raises the not-connected
    // error.
    if (m_target->activeTargetIndex == VuvarezEvozTargetProperties::ZOZ1280_INDEX) {
        return false;
    }
    return deviceTypeBits640(readStatusWord()) == 3;
}

} // namespace python
