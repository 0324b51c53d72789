#pragma once
// The one property set the Python front talks to. It owns one property set per core model, keeps one
// of them active, forwards every property-set operation to the active one (or to the one that owns the
// transaction it is given) and re-emits the change and connection-lost signals of all three. Made only
// by create() and owned through a shared pointer, by one CoreManager.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "core/connection/hardware_plugins.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/properties/properties.h"
#include "core/targets/firmware_update_dispatch.h"
#include "core/targets/firmware_update_restarts.h"
#include "core/types/image_data.h"
#include "qvnlib/dead_pixels.h"

class VuvarezEvozTargetProperties : public core::Properties {
public:
    using ActiveTarget = std::variant<std::shared_ptr<core::PropertiesDod640>, std::shared_ptr<core::PropertiesRed640A2>,
                                      std::shared_ptr<core::PropertiesZoz1280>>;
    // The target indices, equal to the alternatives of ActiveTarget.
    static constexpr int DOD640_INDEX = 0;
    static constexpr int RED640A2_INDEX = 1;
    static constexpr int ZOZ1280_INDEX = 2;

    // Either plug-in may be null (its library was not loaded). The 1280-class core gets no eBUS plug-in.
    static std::shared_ptr<VuvarezEvozTargetProperties> create(
        Mode mode, std::shared_ptr<core::IMainThreadIndicator> mainThreadIndicator,
        core::connection::IEbusPlugin* ebusPlugin, core::connection::IDevOradiz* devOradiz);
    ~VuvarezEvozTargetProperties() override;

    // Raised whenever any target, active or not, reports its connection lost.
    boost::signals2::signal<void()> connectionLost;

    // Forwarded to the active target.
    PropertiesTransaction createTransaction() override;
    std::optional<PropertiesTransaction> tryCreateTransaction(core::DurationNs timeout) override;
    ConnectionExclusiveTransaction createConnectionExclusiveTransaction(bool cancelTasks) override;
    core::VoidResult waitForProperties(const std::set<core::PropertyId>& ids, core::DurationNs timeout) override;
    const std::shared_ptr<core::ProgressNotifier>& getProgressNotifier() override;
    // A transaction of another set is released and replaced by one of the active target, so the caller
    // always gets back a transaction of the active target.
    void readPropertiesIfNeeded(const std::set<core::PropertyId>& ids,
                                std::optional<PropertiesTransaction>& transaction) override;

    // Answered by the target that owns the transaction; empty for a transaction of any other set.
    const std::optional<core::DeviceType>& getDeviceType(const PropertiesTransaction& transaction) override;
    std::vector<core::connection::GenericMemoryDescriptor> getMemoryDescriptors(
        const PropertiesTransaction& transaction) override;
    const std::vector<core::PropertyId>& getConnectionRefreshIds(const PropertiesTransaction& transaction) override;
    // Gives all three targets the same list; a transaction of any other set changes nothing.
    void setConnectionRefreshIds(const std::vector<core::PropertyId>& ids,
                                 const PropertiesTransaction& transaction) override;
    // The facade declares no minimum firmware versions of its own.
    const std::map<core::PropertyId, core::Version>& getMinimumVersions() const override;

    // Fires the trigger on the active model inside a connection-exclusive transaction of its own
    // (cancelTasks: whether queued tasks are cancelled while it holds the link). A cancel of `progress`
    // ends the wait for the core to finish the trigger, not the trigger.
    core::VoidResult activateCommonTrigger(core::CommonTrigger::Item item, bool cancelTasks,
                                           core::ProgressController progress = {});
    // Whether the active model has the trigger at all.
    bool supportsCommonTrigger(core::CommonTrigger::Item item) const;

    // Writes a dead-pixel list (DEAD_PIXELS_CURRENT or DEAD_PIXELS_FACTORY_CURRENT; the 640-class
    // cores hold DeadPixels, the 1280-class core coordinates) on the active model, in one
    // connection-exclusive transaction. When the list is writable and the model has a clean trigger for
    // it, every check that can refuse the list runs first and the trigger empties the core's list only
    // then: a refused list leaves the core's list and the held one as they were. Then the list is
    // written; the result is the write's outcome, or with `confirm` that of the confirmed write.
    core::VoidResult writeDeadPixelList(core::PropertyId id, const core::DeadPixels& list, bool confirm);
    core::VoidResult writeDeadPixelList(core::PropertyId id, const std::vector<core::PixelCoordinates>& list,
                                        bool confirm);
    bool supportsResetTrigger(core::ResetTrigger::Item item) const;

    // Connecting (vuvarez_evoz_target_connect.cpp). The models are tried on the link in the order
    // Zoz1280, Dod640, Red640A2 (over eBUS the 640-class ones only) and the first that identifies its
    // core stays active, and the other models' links are closed; when none does, the target active
    // before is made active again and the result is "Connect failed." with the attempts' messages (over
    // eBUS without them).
    //
    // The port at the one rate; a cancel of `progress` ends each model's identification between two
    // requests.
    core::VoidResult connectUart(const core::connection::SerialPortInfo& port, core::Baudrate::Item baudrate,
                                 core::ProgressController progress);
    // Every port at 3000000, 921600 and 115200 bit/s until one connects; a cancel ends it with success.
    core::VoidResult scanUartPorts(const std::vector<core::connection::SerialPortInfo>& ports,
                                   core::ProgressController progress);
    core::VoidResult connectEbus(const core::connection::EbusDevice& device);
    // The attempts' messages are appended to `messages` when it is given.
    core::VoidResult connectUartTargets(const core::connection::SerialPortInfo& port, core::Baudrate::Item baudrate,
                                        core::ProgressController progress, std::vector<std::string>* messages);
    core::VoidResult connectEbusTargets(const core::connection::EbusDevice& device, std::vector<std::string>* messages);
    // Only one core is connected at a time: every model's link is closed, active or not, so a
    // disconnect leaves no port open.
    void disconnectAll();

    // Firmware update (vuvarez_evoz_target_firmware.cpp). Opens the file by its extension and checks the
    // package against the active model; the opened package is dropped when the check fails.
    core::ValueResult<core::FirmwarePackage> loadFirmwareUpdate(const std::string& path) const;
    core::VoidResult checkFirmwareUpdateForTarget(const core::FirmwarePackage& package) const;
    // Checks the package against the active model again, then runs that model's update with its
    // restarts; nothing is sent to the core when the check fails.
    core::VoidResult updateFirmware(const core::FirmwarePackage& package, core::ProgressController progress);
    core::VoidResult updateFirmware(const core::FirmwarePackage& package, core::ProgressController progress,
                                    const core::FirmwareUpdateRestarts& restarts);

    // Makes the target of the index active; the index and the variant always change together.
    template <std::size_t Index>
    void activateTarget();
    // The same by a run-time index (0 Dod640, 1 Red640A2, 2 Zoz1280); any other index is refused with
    // std::out_of_range.
    void activateTargetByIndex(int index);
    // The active target as a property set.
    core::Properties& getActiveProperties() const;

    const std::shared_ptr<core::PropertiesDod640>& getDod640Target() const { return dod640_; }
    const std::shared_ptr<core::PropertiesRed640A2>& getRed640A2Target() const { return red640A2_; }
    const std::shared_ptr<core::PropertiesZoz1280>& getZoz1280Target() const { return zoz1280_; }

private:
    VuvarezEvozTargetProperties(Mode mode, std::shared_ptr<core::IMainThreadIndicator> mainThreadIndicator,
                                core::connection::IEbusPlugin* ebusPlugin, core::connection::IDevOradiz* devOradiz);

    // A device interface that is never connected: the base needs one, the targets do the work.
    static std::shared_ptr<core::connection::IDeviceInterface> createDefaultDeviceInterface();
    void connectTargetSignals(core::Properties& target, boost::signals2::signal<void()>& targetConnectionLost);
    // The target whose property set the transaction was opened on, searched Dod640, Red640A2, Zoz1280.
    core::Properties* findOwner(const PropertiesTransaction& transaction) const;
    // After a connect succeeded: the models that did not connect keep no link, so a core found on
    // another port never leaves the previous one open.
    void disconnectInactiveTargets();

    std::shared_ptr<core::PropertiesDod640> dod640_;
    std::shared_ptr<core::PropertiesRed640A2> red640A2_;
    std::shared_ptr<core::PropertiesZoz1280> zoz1280_;
    // A caller may keep a target beyond this object's life: the connections to its signals end with
    // this object, so a late signal never reaches freed memory.
    std::vector<boost::signals2::scoped_connection> targetConnections_;

public:
    // 0 Dod640, 1 Red640A2, 2 Zoz1280; always the alternative index of activeTarget.
    int activeTargetIndex = DOD640_INDEX;
    // A second reference to the active target. Written only while no other thread uses the object.
    ActiveTarget activeTarget;
};

template <std::size_t Index>
void VuvarezEvozTargetProperties::activateTarget()
{
    static_assert(Index < std::variant_size_v<ActiveTarget>);
    activeTargetIndex = static_cast<int>(Index);
    if constexpr (Index == DOD640_INDEX) {
        activeTarget.emplace<Index>(dod640_);
    } else if constexpr (Index == RED640A2_INDEX) {
        activeTarget.emplace<Index>(red640A2_);
    } else {
        activeTarget.emplace<Index>(zoz1280_);
    }
}
