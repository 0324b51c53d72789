#pragma once
// The property set of the Dod640 core. It binds the core's properties to its registers through the
// typed builders of the 640-class cores, decides access from the status word's device type, refreshes
// what the core changes by itself, and attaches and detaches the data link (identifying the core on
// attach). Made only by create() and owned through a shared pointer by the target object.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "core/connection/data_link_interface.h"
#include "core/connection/ebus_device.h"
#include "core/connection/protocol_interface_rude.h"
#include "core/connection/rude_flash_device_interface.h"
#include "core/connection/serial_port_info.h"
#include "core/connection/usb_string_descriptors.h"
#include "core/models/common640/reset_640.h"
#include "core/models/common640/image_capture_640.h"
#include "core/models/common640/adapter_builders_640.h"
#include "core/models/common640/constraints_640.h"
#include "core/models/common640/link_routes_640.h"
#include "core/models/common640/presets_640.h"
#include "core/models/common640/status_refresh_640.h"
#include "core/models/dod640/memory_space_dod640.h"
#include "core/models/dod640/register_map_dod640.h"
#include "core/properties/trigger_resolution.h"
#include "core/properties/connection_loss_report.h"
#include "core/properties/properties.h"
#include "core/types/image_data.h"
#include "core/types/status_dod640.h"

namespace core {

using DeviceInterfaceDod640 =
    connection::RudeFlashDeviceInterfaceBase<MemorySpaceDod640, MemoryDescriptorDod640, MemoryTypeDod640, 8>;

// The Dod640's CINT property: this core's CINT enumeration, writable with an admin login when
// `writable`.
ValueAdapterPair makeCintAdapterDod640(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                       bool writable);
// The Dod640's check of a calibration table's place in `set` over the memory map: in flash, and no
// overlap with another property the admin or the user firmware reaches.
VoidResult checkAddressRangeConflictsDod640(const Properties& set, const MemorySpace640& memory,
                                            const AddressRange& range, PropertyId id);
// The Dod640's preset builders for a set that registers through `registerPair` and checks a table's
// place through `checkAddressRange`: a writable CINT, unsigned SNUC weights, time stamps that wrap.
PresetBuilders640 presetBuildersDod640(const BuilderContext640& context,
                                       std::function<void(const ValueAdapterPair&)> registerPair,
                                       std::function<VoidResult(const AddressRange&, PropertyId)> checkAddressRange);

class PropertiesDod640 : public Properties, public ResetOperations640<PropertiesDod640> {
public:
    using DeviceFlags = DeviceFlags640;
    using ModeFlags = ModeFlags640;

    // The status register, and where the persistent copy of a register lives.
    static constexpr AddressRange STATUS_RANGE{0x0000000C, 0x0000000F};
    static constexpr std::uint32_t FLASH_TWIN_OFFSET = RegisterRow640::FLASH_TWIN_OFFSET;

    // Either plug-in may be null (its library was not loaded); neither is owned.
    static std::shared_ptr<PropertiesDod640> create(Mode mode, std::shared_ptr<IMainThreadIndicator> mainThreadIndicator,
                                                    connection::IEbusPlugin* ebusPlugin = nullptr,
                                                    connection::IDevOradiz* devOradiz = nullptr);

    // The status function of an access pair for the Dod640's device types.
    static PropertyAdapterBase::StatusFunction createStatusFunction(DeviceFlags readDevice, ModeFlags readMode,
                                                                    DeviceFlags writeDevice, ModeFlags writeMode);
    // The Dod640 type of a connected core: identifier 0x50 0x06 0x4C or 0x4D with last byte 0x06, then a
    // ready status word whose bits 3-4 select a device type. A cancel of `progress` ends it between requests.
    static ValueResult<DeviceType> identifyDevice(const ConnectionExclusiveTransaction& transaction,
                                                  ProgressController progress);
    // Moves the core and the host's serial port to the rate and finds the core again there (for 5 s);
    // the same rate writes nothing. Only over a serial link. A failure that may leave the two at
    // different rates detaches the set and announces the link lost (changeUartBaudrate).
    static VoidResult setBaudrate(const ConnectionExclusiveTransaction& transaction, Baudrate::Item baudrate);
    // 640 x 480 while the main firmware runs; none for the loader and any other type.
    static std::optional<Size> frameSizeForDeviceType(const DeviceType& deviceType);
    // One "name OK" or "name Err" line per component result, joined by newlines.
    static std::string formatComponentResults(const std::vector<std::pair<std::string, VoidResult>>& results);

    // Announces that the attached core is gone: once per attachment from the end of a transaction
    // (also one that let go of a link it could no longer trust, detachAsLost), and from every refresh
    // that finds a core that is not ready or of another device type.
    boost::signals2::signal<void()> connectionLost;

    // The status-driven refresh, then the reads of the requested properties.
    void readPropertiesIfNeeded(const std::set<PropertyId>& ids,
                                std::optional<PropertiesTransaction>& transaction) override;
    std::vector<connection::GenericMemoryDescriptor> getMemoryDescriptors(const PropertiesTransaction& transaction) override;
    void onDeviceTypeChanged(const std::optional<DeviceType>& deviceType, PropertyValues::Transaction& transaction) override;
    // Raises `changed`, then `connectionLost` when the link reports a loss not announced yet, or the
    // transaction detached the set with detachAsLost.
    void emitChanges(const TransactionSummary& summary) override;
    const std::map<PropertyId, Version>& getMinimumVersions() const override;

    // Attaches the link and identifies the core, or detaches with an empty link. A failed
    // identification leaves the set detached and is returned unchanged.
    VoidResult setDeviceInterface(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                                  std::shared_ptr<connection::IDataLinkInterface> link,
                                  ProgressController progress);
    // Opens the serial port (640 x 480 at 60 frames/s for the video stream) and attaches it. On success
    // the port becomes the last link, to be reopened after a reset; otherwise the error is returned.
    VoidResult connectUart(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                           const connection::SerialPortInfo& port, Baudrate::Item baudrate,
                           ProgressController progress);
    // Opens a link through the eBUS or the Vez plug-in and attaches it, like connectUart; without the
    // plug-in "Gige not accessible!" / "Vez not accessible!" and nothing changes.
    VoidResult connectEbus(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                           const connection::EbusDevice& device);
    VoidResult connectVez(const std::shared_ptr<ConnectionStateTransactionData>& transaction,
                          const connection::VezDevice& device);
    void disconnect(const std::shared_ptr<ConnectionStateTransactionData>& transaction);
    // A new connection-state transaction in which the set has been detached.
    std::shared_ptr<ConnectionStateTransactionData> disconnectInNewTransaction();
    void removeDynamicPresetAdapters();
    // Reads the attached core's preset table and registers the per-preset properties (PRESET_<n>_*);
    // problems are logged. Called on attach for the main firmware, after the previous ones were removed.
    void addDynamicPresetAdapters(const ConnectionExclusiveTransaction& transaction);
    // Hands the lens-range properties the PRESET_ID adapters of the presets that exist.
    void updateLensRangeAdapters();
    std::uint8_t getPresetCount() const { return presets_.getPresetCount(); }
    // Makes the core switch to the preset: nothing when `active` already holds it, else the identifier
    // is written to `selected` and SET_SELECTED_PRESET is fired.
    VoidResult setPreset(PropertyId selected, PropertyId active, const PresetId& presetId, ProgressController progress);
    // setPreset over SELECTED_LENS_RANGE_CURRENT and ACTIVE_LENS_RANGE.
    VoidResult setActiveLensRange(const PresetId& presetId, ProgressController progress);

    // The port record of the attached serial link; empty without one or over another kind of link.
    std::optional<connection::SerialPortInfo> getPortName() const;
    // The live or a new video stream of the attached link; "Stream source not available!" when the link
    // has no stream. Nothing is opened here.
    ValueResult<std::shared_ptr<IStream>> startStream();
    // The live stream of the attached link (the link's error when none is live). Nothing is closed here.
    ValueResult<std::shared_ptr<IStream>> stopStream();
    // The stream the video-format adapter closes when the USB plug-in's format changes.
    ValueResult<std::shared_ptr<IStream>> getVideoStream() { return startStream(); }
    // The connection-state transaction of the exclusive transaction, after the set was detached in it.
    std::shared_ptr<ConnectionStateTransactionData> disconnectInTransaction(
        const ConnectionExclusiveTransaction& transaction);

    // Reset, factory default, reconnect and the serial rate: ResetOperations640 (reset_640.h).

    // The trigger tables: per item, the register, the word and the device types that may fire it.
    static const TriggerTable& commonTriggerTable();
    static const TriggerTable& resetTriggerTable();
    static bool supportsCommonTrigger(CommonTrigger::Item item);
    static bool supportsResetTrigger(ResetTrigger::Item item);
    // Fires the trigger and waits until the core reports it done (status bit 11 clear, at most 10 s)
    // or `cancel` is cancelled. Cleaning a dead-pixel list drops the list held in the transaction, so
    // the next read fetches it.
    VoidResult activateCommonTrigger(const ConnectionExclusiveTransaction& transaction, CommonTrigger::Item item,
                                     const ProgressController& cancel = {});
    // Fires the reset; the core restarts, so how the wait ends does not count.
    VoidResult activateResetTrigger(const ConnectionExclusiveTransaction& transaction, ResetTrigger::Item item,
                                    const ProgressController& cancel = {});

    // Records `count` frames (1 to 255) in the core and reads them back with the parameters of the
    // moment, in frame order. With IMAGE_FREEZE on only one frame may be taken.
    ValueResult<CoreImages> captureImages(const ConnectionExclusiveTransaction& transaction, int count,
                                          ProgressController progress);

    // A calibration property added at run time must lie in flash and overlap no other property but
    // one at exactly the same place, for the admin and the user firmware.
    VoidResult checkAddressRangeConflicts(const AddressRange& range, PropertyId id) const;

    const std::optional<Size>& getFrameSize() const { return frameSize_; }
    const std::optional<connection::SerialPortInfo>& getLastUartPort() const { return routes_.lastUartPort; }
    // The plug-ins and the route of the last successful connect.
    const LinkRoutes640& getLinkRoutes() const { return routes_; }
    std::shared_ptr<connection::IDataLinkInterface> getDataLink() const;
    bool isConnectionLostReported() const { return connectionLostReported_.isReported(); }
    ConnectionLossReport& connectionLossReport() { return connectionLostReported_; }
    const StatusRefreshIds640& getRefreshIds() const { return refresh_; }
    const std::shared_ptr<DeviceInterfaceDod640>& getDod640DeviceInterface() const { return device_; }
    // Where the USB plug-in's string descriptors are read; applies from the next attach.
    void setUsbStringDescriptorProvider(std::shared_ptr<const connection::IUsbStringDescriptorProvider> provider)
    {
        usbDescriptorProvider_ = std::move(provider);
    }

protected:
    PropertiesDod640(std::shared_ptr<DeviceInterfaceDod640> device, std::shared_ptr<connection::Status> status,
                     std::shared_ptr<connection::ProtocolInterfaceRUDE> protocol, Mode mode,
                     std::shared_ptr<IMainThreadIndicator> mainThreadIndicator);

    // Registers every static adapter, in the order the refresh groups and constraints rely on.
    void createAdapters();
    void addControlAdapters();
    // The groups of the register map, each in row order.
    void addGeneralAdapters();
    void addNUCAdapters();
    void addVideoAdapters();
    void addBolometerAdapters();
    void addFiltersAdapters();
    void addDPRAdapters();
    void addFocusAdapters();
    void addPresetsAdapters();
    void addRegisterRows(RegisterGroup640 group);
    // The builders the register table asks this model for (addRegisterProperty640).
    template <typename Set>
    friend void addRegisterProperty640(Set& set, const RegisterRow640& row, PropertyId id, const AddressRange& range,
                                       const AccessPairs640& access,
                                       const std::array<std::optional<PropertyId>, 2>& partners);
    static RegisterTransform<std::string> serialNumberTransform();

    // The rules between settings.
    void addFramerateAdapter(PropertyId framerate, const AddressRange& range, std::optional<PropertyId> maximum);
    void addVideoFormatAdapter(PropertyId videoFormat, const AddressRange& range, const AccessPairs640& access);
    void addCintAdapter(PropertyId id, const AddressRange& range, bool writable);
    void addMotorFocusConstraints();
    void addImageFreezeConstraints();
    void addPluginConstraints();
    // A two-property rule, attached only when both properties are registered.
    template <typename A, typename B, typename Rule>
    void addRule(PropertyId first, PropertyId second, Rule rule);
    // BOLOMETER_TEMPERATURE_IN_CELSIUS only while status bit 2 is set.
    void addStatusConstraints();
    // The UART baud rate only while the plug-in talks over the UART (not ONVIF, VEZ or GIGE).
    void addConnectionConstraints();

    // The typed builders; each registers one property.
    void addBoolDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, std::uint32_t mask,
                                         DeviceFlags rd, ModeFlags rm, DeviceFlags wd, ModeFlags wm);
    void addUnsignedDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, std::uint32_t mask,
                                             DeviceFlags rd, ModeFlags rm, DeviceFlags wd, ModeFlags wm,
                                             unsigned int minimum, unsigned int maximum);
    void addSignedDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, DeviceFlags rd, ModeFlags rm,
                                           DeviceFlags wd, ModeFlags wm, int minimum, int maximum);
    void addStringDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, DeviceFlags rd, ModeFlags rm,
                                           DeviceFlags wd, ModeFlags wm,
                                           const PropertyValue<std::string>::Validator& validator,
                                           const RegisterTransform<std::string>& transform);
    void addFixedPointMCP9804DeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, DeviceFlags rd,
                                                      ModeFlags rm, DeviceFlags wd, ModeFlags wm, bool signedFormat,
                                                      std::optional<double> minimum, std::optional<double> maximum);
    void addUnsignedFixedPointDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, DeviceFlags rd,
                                                       ModeFlags rm, DeviceFlags wd, ModeFlags wm,
                                                       unsigned fractionBits, unsigned width, unsigned shift,
                                                       double minimum, double maximum);
    void addVersionAdapter(PropertyId id, const AddressRange& range);
    // The palette index with the palettes, registered at the head of the video group.
    void addPalettesAdapters();
    template <typename E>
    void addEnumDeviceValueSimpleAdapter(PropertyId id, const AddressRange& range, DeviceFlags rd, ModeFlags rm,
                                         DeviceFlags wd, ModeFlags wm,
                                         const typename PropertyValueEnum<typename E::Item>::Validator& validator = {},
                                         const RegisterTransform<typename E::Item>& transform = {})
    {
        const AccessPairs640 access{rd, rm, wd, wm};
        if constexpr (std::is_same_v<E, VideoFormat>) {
            registerPair(makeVideoFormatAdapter640(this, builderContext(), id, range, access, validator, transform));
        } else {
            registerPair(makeEnumAdapter640<E>(builderContext(), id, range, access, validator, transform));
        }
    }

    BuilderContext640 builderContext() const;
    // Every property of the set is registered here, in the order the set is built.
    virtual void registerPair(const ValueAdapterPair& pair);

private:
    // Drops the USB descriptor properties and, for a link, makes them anew for it.
    void updateUsbDescriptorAdapters(const std::shared_ptr<connection::IDataLinkInterface>& link);
    void setDataLink(std::shared_ptr<connection::IDataLinkInterface> link);

    const std::shared_ptr<DeviceInterfaceDod640> device_;
    const std::shared_ptr<connection::Status> status_;
    const std::shared_ptr<connection::ProtocolInterfaceRUDE> protocol_;
    // Changed only inside connection-state transactions, but read at the end of any transaction, after
    // the set's lock is released: hence a lock of its own, taken alone and never held while calling out.
    mutable std::mutex linkMutex_;
    std::shared_ptr<connection::IDataLinkInterface> dataLink_;
    ConnectionLossReport connectionLostReported_;
    LinkRoutes640 routes_;
    std::optional<Size> frameSize_;
    PresetBuilders640 presetBuilders();

    // The per-preset properties of the attached core.
    PresetTable640 presets_;
    StatusRefreshIds640 refresh_;
    // Handed to the dependency validators as their suspension flag: never set, so a validator judges
    // the candidates of writes and keeps no standing verdict of its own.
    bool validatorHold_ = false;
    std::shared_ptr<const connection::IUsbStringDescriptorProvider> usbDescriptorProvider_ =
        std::make_shared<connection::SysfsUsbStringDescriptorProvider>();
};

} // namespace core
