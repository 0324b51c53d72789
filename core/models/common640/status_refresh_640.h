#pragma once
// The status-driven refresh of the 640-class property sets. Before the properties of a read are
// fetched, the set reads its status word again; the status word the device interface collected since
// the last refresh (the OR of every read that covered it) tells whether the core is still the device
// that was identified, and which groups of properties the core has changed by itself.

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "core/base/standard_errors.h"
#include "core/connection/rude_device_interface.h"
#include "core/properties/properties.h"
#include "core/types/property_ids.h"

namespace core {

// The properties a refresh reads again: those the core changes at any time, and the groups that the
// change bits of the status word announce (0 shutter counter, bit 27; 1 bolometer set-up, bit 28;
// 2 lens, bit 30; 3 preset, bit 31).
struct StatusRefreshIds640 {
    std::set<PropertyId> volatileIds;
    std::map<int, std::vector<PropertyId>> groups;
};

enum class RefreshOutcome640 {
    DONE,
    // The collected word reports a core that is not ready or another device type: the transaction
    // was released and nothing was read; the caller announces the lost connection.
    DEVICE_LOST,
};

// StatusWord is the model's status word class. A missing transaction, or one of another property set,
// is released; without a device type nothing is read, not even the status word.
template <typename StatusWord>
RefreshOutcome640 refreshFromStatusWord640(Properties& properties, connection::RudeDeviceInterfaceCommon& device,
                                           const StatusRefreshIds640& refresh, const std::set<PropertyId>& ids,
                                           std::optional<Properties::PropertiesTransaction>& transaction)
{
    if (!transaction || &transaction->getProperties() != &properties) {
        transaction.reset();
        return RefreshOutcome640::DONE;
    }
    const std::optional<DeviceType> deviceType = properties.getDeviceType(*transaction);
    if (!deviceType) {
        return RefreshOutcome640::DONE;
    }
    // With direct tasks this read has completed here, so its word is part of the one taken below.
    transaction->forceReadProperty(PropertyIds::STATUS);
    std::set<PropertyId> again = refresh.volatileIds;
    if (const std::optional<std::uint32_t> word = device.takeStatusWord()) {
        const StatusWord status(*word);
        if (status.isNotReady() || status.getDeviceType() != deviceType) {
            transaction.reset();
            return RefreshOutcome640::DEVICE_LOST;
        }
        const bool changed[] = {status.isShutterCounterChanged(), status.isBolometerSetupChanged(),
                                status.isLensChanged(), status.isPresetChanged()};
        for (int group = 0; group < 4; ++group) {
            if (!changed[group]) {
                continue;
            }
            const auto entry = refresh.groups.find(group);
            if (entry == refresh.groups.end()) {
                throwInvalidMapKey();
            }
            for (const PropertyId id : entry->second) {
                transaction->invalidateProperty(id);
                again.insert(id);
            }
        }
    }
    for (const PropertyId id : ids) {
        PropertyAdapterBase* adapter = transaction->getAdapter(id);
        if (!adapter) {
            continue;
        }
        if (again.contains(id)) {
            transaction->rereadPropertyIfPresent(id);
            continue;
        }
        for (const PropertyId source : adapter->getSourcePropertyIds()) {
            if (again.contains(source)) {
                transaction->rereadPropertyIfPresent(source);
            }
        }
    }
    for (const PropertyId id : ids) {
        transaction->readPropertyIfNeeded(id);
    }
    return RefreshOutcome640::DONE;
}

} // namespace core
