#pragma once
// The property set of the Red640A2 core. It binds the core's settings to its registers (the live
// value below 0x1000, the start-up copy at the same offset in flash) through the typed builders of
// the 640-class cores and decides access from the status word's device type. Made only by create()
// and owned through a shared pointer by the target object.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "core/connection/data_link_interface.h"
#include "core/connection/ebus_device.h"
#include "core/connection/protocol_interface_rude.h"
#include "core/connection/rude_flash_device_interface.h"
#include "core/connection/serial_port_info.h"
#include "core/connection/usb_string_descriptors.h"
#include "core/models/common640/reset_640.h"
#include "core/models/common640/register_map_640.h"
#include "core/models/common640/image_capture_640.h"
#include "core/models/common640/adapter_builders_640.h"
#include "core/models/common640/calibration_tables_640.h"
#include "core/models/common640/link_routes_640.h"
#include "core/models/common640/presets_640.h"
#include "core/models/common640/status_refresh_640.h"
#include "core/models/red640a2/memory_space_red640a2.h"
#include "core/properties/connection_loss_report.h"
#include "core/properties/properties.h"
#include "core/properties/trigger_resolution.h"
#include "core/types/image_data.h"
#include "core/types/status_red640a2.h"

namespace core {

using DeviceInterfaceRed640A2 =
    connection::RudeFlashDeviceInterfaceBase<MemorySpaceRed640A2, MemoryDescriptorRed640A2, MemoryTypeRed640A2, 8>;

class PropertiesRed640A2 : public Properties, public ResetOperations640<PropertiesRed640A2> {
public:
    using DeviceFlags = DeviceFlags640;
    using ModeFlags = ModeFlags640;

    // The status register.
    static constexpr AddressRange STATUS_RANGE{0x0000000C, 0x0000000F};

    // Either plug-in may be null (its library was not loaded); neither is owned.
    static std::shared_ptr<PropertiesRed640A2> create(Mode mode,
                                                      std::shared_ptr<IMainThreadIndicator> mainThreadIndicator,
                                                      connection::IEbusPlugin* ebusPlugin = nullptr,
                                                      connection::IDevOradiz* devOradiz = nullptr);

    // The status function of an access pair for the Red640A2's device types: nothing is available
    // without a device type of this model.
    static PropertyAdapterBase::StatusFunction createStatusFunction(DeviceFlags readDevice, ModeFlags readMode,
                                                                    DeviceFlags writeDevice, ModeFlags writeMode);
    // 640 x 480 while the main firmware runs; the empty size for the loader and any other type.
    static Size frameSizeForDeviceType(const DeviceType& deviceType);

    // Reset, factory default, reconnect and the serial rate: ResetOperations640 (reset_640.h).

    // The trigger tables: per item, the register, the word and the device types that may fire it.
    static const TriggerTable& commonTriggerTable();
    static const TriggerTable& resetTriggerTable();
    static bool supportsCommonTrigger(CommonTrigger::Item item);
    static bool supportsResetTrigger(ResetTrigger::Item item);
    // Fires the trigger and waits until the core reports it done (status bit 11 clear, at most 10 s)
    // or `cancel` is cancelled. Cleaning a dead-pixel list drops the list held in the transaction, so
    // the next read fetches it.
    static VoidResult activateCommonTrigger(const ConnectionExclusiveTransaction& transaction,
                                            CommonTrigger::Item item, const ProgressController& cancel = {});
    // Fires the reset; the core restarts, so how the wait ends does not count.
    static VoidResult activateResetTrigger(const ConnectionExclusiveTransaction& transaction,
                                           ResetTrigger::Item item, const ProgressController& cancel = {});

    // The Red640A2 type of a connected core: identifier 0x50 0x06 0x52 0x06, then a ready status word
    // whose bits 3-4 select a device type. A cancel of `progress` ends it between requests.
    static ValueResult<DeviceType> identifyDevice(const ConnectionExclusiveTransaction& transaction,
                                                  ProgressController progress);

    // Moves the core and the host's serial port to the rate and finds the core again there (for 5 s);
    // the same rate writes nothing. Only over a serial link. A failure that may leave the two at
    // different rates detaches the set and announces the link lost (changeUartBaudrate).
    static VoidResult setBaudrate(const ConnectionExclusiveTransaction& transaction, Baudrate::Item baudrate);
    // Attaches the link and identifies the core, or detaches with an empty link. Every attach passes
    // through the detached state; a failed identification leaves the set detached and is returned.
    VoidResult setDeviceInterface(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                                  std::shared_ptr<connection::IDataLinkInterface> link,
                                  ProgressController progress);
    // Open a link by one route and attach it. On success the route becomes the last one, to be
    // reopened after a reset; a failure changes no route record. Without the plug-in "Gige not
    // accessible!" / "Vez not accessible!".
    VoidResult connectUart(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                           const connection::SerialPortInfo& port, Baudrate::Item baudrate,
                           ProgressController progress);
    VoidResult connectEbus(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                           const connection::EbusDevice& device);
    VoidResult connectVez(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                          const connection::VezDevice& device);
    // Detaches; errors of the old link are ignored.
    void disconnect(const std::shared_ptr<ConnectionStateTransactionData>& transaction);
    // A new connection-state transaction in which the set has been detached.
    std::shared_ptr<ConnectionStateTransactionData> disconnectInNewTransaction();
    // The connection-state transaction of the exclusive transaction, after the set was detached in it.
    std::shared_ptr<ConnectionStateTransactionData> disconnectInTransaction(
        const ConnectionExclusiveTransaction& transaction);
    // The port record of the last successful UART connect.
    const std::optional<connection::SerialPortInfo>& getLastUartPort() const { return routes_.lastUartPort; }
    // The plug-ins and the route of the last successful connect.
    const LinkRoutes640& getLinkRoutes() const { return routes_; }
    // Where the USB plug-in's string descriptors are read; applies from the next attach.
    void setUsbStringDescriptorProvider(std::shared_ptr<const connection::IUsbStringDescriptorProvider> provider)
    {
        usbDescriptorProvider_ = std::move(provider);
    }

    // Announces that the attached core is gone (raised by the connection paths).
    boost::signals2::signal<void()> connectionLost;

    // The status-driven refresh, then the reads of the requested properties.
    void readPropertiesIfNeeded(const std::set<PropertyId>& ids,
                                std::optional<PropertiesTransaction>& transaction) override;
    std::vector<connection::GenericMemoryDescriptor> getMemoryDescriptors(const PropertiesTransaction& transaction) override;
    // Keeps the frame size of the new device type.
    void onDeviceTypeChanged(const std::optional<DeviceType>& deviceType, PropertyValues::Transaction& transaction) override;
    // Raises `changed`, then `connectionLost` once per attached link when the link or the protocol
    // reports the connection broken, or when the transaction detached the set with detachAsLost.
    void emitChanges(const TransactionSummary& summary) override;
    const std::map<PropertyId, Version>& getMinimumVersions() const override;

    // The identifier under which the set serves a requested property: the property itself, else the
    // first of its aliases that has an adapter; none when neither has one.
    std::optional<PropertyId> resolveRequestedProperty(PropertyId id) const;

    // The live or a new video stream of the attached link; "No stream is present!" without one.
    ValueResult<std::shared_ptr<IStream>> getVideoStream();

    // The per-preset properties (PRESET_<n>_*): the attach removes them, and for the main firmware
    // reads the core's preset table and registers them again; problems are logged.
    void removeDynamicPresetAdapters();
    void addDynamicPresetAdapters(const ConnectionExclusiveTransaction& transaction);
    // Hands the lens-range properties the PRESET_ID adapters of the presets that exist.
    void updateLensRangeAdapters();
    std::uint8_t getPresetCount() const { return presets_.getPresetCount(); }
    // Makes the core switch to the preset: nothing when `active` already holds it, else the identifier
    // is written to `selected` and the core's set-selected-preset trigger is fired.
    VoidResult setPreset(PropertyId selected, PropertyId active, const PresetId& presetId, ProgressController progress);
    // setPreset over SELECTED_LENS_RANGE_CURRENT and ACTIVE_LENS_RANGE.
    VoidResult setActiveLensRange(const PresetId& presetId, ProgressController progress);
    // Records `count` frames (1 to 255) in the core and reads them back with the parameters of the
    // moment, in frame order. With IMAGE_FREEZE on only one frame may be taken.
    ValueResult<CoreImages> captureImages(const ConnectionExclusiveTransaction& transaction, int count,
                                          ProgressController progress);

    // Empty until the first device-type change.
    const std::optional<Size>& getFrameSize() const { return frameSize_; }
    std::shared_ptr<connection::IDataLinkInterface> getDataLink() const;
    bool isConnectionLostReported() const { return connectionLostReported_.isReported(); }
    ConnectionLossReport& connectionLossReport() { return connectionLostReported_; }
    const StatusRefreshIds640& getRefreshIds() const { return refresh_; }
    // While true the framerate-lock check lets every combination pass; nothing in this set raises it.
    const bool& isFpsLockValidationSuspended() const { return fpsLockValidationSuspended_; }

protected:
    PropertiesRed640A2(std::shared_ptr<DeviceInterfaceRed640A2> device, std::shared_ptr<connection::Status> status,
                       std::shared_ptr<connection::ProtocolInterfaceRUDE> protocol, Mode mode,
                       std::shared_ptr<IMainThreadIndicator> mainThreadIndicator);

    // Registers every static adapter, in the order the derived properties and constraints rely on.
    void createAdapters();
    void addControlAdapters();
    // The rows of one group of the register table (register_map_red640a2.cpp).
    void addRegisterRows(RegisterGroup640 group);
    void addConstraints();
    void addBolometerSerialNumberAdapter();
    // The sixteen palette slots in RAM and in flash, after the video group.
    void addPaletteSlotAdapters();
    // The frame-rate lock against the flash maximum.
    void addVideoRules();
    // The factory and user dead-pixel lists, in working memory and in flash.
    void addDeadPixelsAdapters();

    // The range must lie in flash and overlap no property of the admin or user firmware but one over
    // exactly this range.
    VoidResult checkAddressRangeConflicts(const AddressRange& range, PropertyId id) const;

    // The builders the register table asks this model for (addRegisterProperty640).
    template <typename Set>
    friend void addRegisterProperty640(Set& set, const RegisterRow640& row, PropertyId id, const AddressRange& range,
                                       const AccessPairs640& access,
                                       const std::array<std::optional<PropertyId>, 2>& partners);
    // A C_INT register: items this core does not offer become CINT_6_5_GAIN_1_00, both on read and
    // before a write. Writable with an admin login when `writable`, else never.
    void addCintAdapter(PropertyId id, const AddressRange& range, bool writable);
    // A framerate, checked against its maximum (a field of the article number).
    void addFramerateAdapter(PropertyId framerate, const AddressRange& range, std::optional<PropertyId> maximum);
    // The video format, following the USB plug-in's stream and checked against the plug-in type.
    void addVideoFormatAdapter(PropertyId videoFormat, const AddressRange& range, const AccessPairs640& access);
    // This core may hand back its serial number with stray bytes or in lower case.
    static RegisterTransform<std::string> serialNumberTransform();

    BuilderContext640 builderContext() const;
    void registerPair(const ValueAdapterPair& pair);

    const std::shared_ptr<DeviceInterfaceRed640A2>& getRed640A2DeviceInterface() const { return device_; }
    const std::shared_ptr<connection::ProtocolInterfaceRUDE>& getProtocol() const { return protocol_; }
    void setDataLink(std::shared_ptr<connection::IDataLinkInterface> link);
    // Drops the USB descriptor properties and, for a link, makes them anew for it.
    void updateUsbDescriptorAdapters(const std::shared_ptr<connection::IDataLinkInterface>& link);

private:
    const std::shared_ptr<DeviceInterfaceRed640A2> device_;
    const std::shared_ptr<connection::Status> status_;
    const std::shared_ptr<connection::ProtocolInterfaceRUDE> protocol_;
    // Changed only inside connection-state transactions, but read by constraints and at the end of any
    // transaction: hence a lock of its own, taken alone and never held while calling out.
    mutable std::mutex linkMutex_;
    std::shared_ptr<connection::IDataLinkInterface> dataLink_;
    ConnectionLossReport connectionLostReported_;
    // The plug-ins, and the last successful connection, reopened by a reconnect.
    LinkRoutes640 routes_;
    std::optional<Size> frameSize_;
    PresetBuilders640 presetBuilders();

    // The per-preset properties of the attached core.
    PresetTable640 presets_;
    StatusRefreshIds640 refresh_;
    bool fpsLockValidationSuspended_ = false;
    std::shared_ptr<const connection::IUsbStringDescriptorProvider> usbDescriptorProvider_ =
        std::make_shared<connection::SysfsUsbStringDescriptorProvider>();
};

} // namespace core
