#pragma once
// The property set of the 1280-class core: one adapter per property of this core, the RUDE device
// interface (memory, register bus and device files) through which every adapter reaches it, and the
// connection state the control code keeps per model. The target object creates exactly one through
// create() and owns it through a shared pointer.
//
// Every property gets a read pair and a write pair of access flags (DeviceFlags, ModeFlags) that
// createStatusFunction turns into its status: nothing is available before a core is identified.
//
// Sources: properties_zoz1280.cpp (creation, status rule, overrides), properties_zoz1280_registers.cpp
// (register readers, writers and builders), properties_zoz1280_connection.cpp (identification, attach,
// detach, status-driven refresh), properties_zoz1280_files.cpp (device-file properties),
// properties_zoz1280_presets.cpp (preset registers, lens ranges and preset files).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/connection/connection_status.h"
#include "core/connection/data_link_interface.h"
#include "core/connection/hardware_plugins.h"
#include "core/connection/protocol_interface_rude.h"
#include "core/connection/rude_device_interface.h"
#include "core/connection/rude_file_system_device_interface.h"
#include "core/connection/serial_port_info.h"
#include "core/connection/stream_interface.h"
#include "core/connection/usb_string_descriptors.h"
#include "core/models/zoz1280/memory_space_zoz1280.h"
#include "core/models/zoz1280/model_holders_zoz1280.h"
#include "core/properties/connection_loss_report.h"
#include "core/properties/properties.h"
#include "core/types/device_types.h"
#include "core/types/enumerations.h"
#include "core/types/image_data.h"
#include "core/types/preset_attribute.h"
#include "core/types/preset_id.h"
#include "core/types/status_zoz1280.h"
#include "core/types/trigger_info.h"

namespace core {

class PresetMetadataCache;

using DeviceInterfaceZoz1280 = connection::RudeBusDeviceInterfaceBase<
    connection::RudeFileSystemDeviceInterfaceBase<
        connection::RudeDeviceInterfaceBase<MemorySpaceZoz1280, MemoryDescriptorZoz1280>>>;

class PropertiesZoz1280 : public Properties {
public:
    // Which firmware may use a property: only bit 0 is looked at.
    enum class DeviceFlags : std::uint32_t {
        NONE = 0,
        MAIN_FIRMWARE = 1,
    };
    // Which device types of the main firmware may use a property (bits).
    enum class ModeFlags : std::uint32_t {
        NONE = 0,
        ADMIN = 1,
        USER = 2,
        ADMIN_AND_USER = 3,
    };

    // The two device types of this core: status bit 31 set selects ADMIN, clear USER. It has no loader.
    static inline const DeviceType& ADMIN_DEVICE_TYPE = DeviceTypeZoz1280::ADMIN;
    static inline const DeviceType& USER_DEVICE_TYPE = DeviceTypeZoz1280::USER;

    // The control words every device type (and none) can reach.
    static constexpr std::uint32_t IDENTIFIER_ADDRESS = 0x0;
    static constexpr std::uint32_t STATUS_ADDRESS = 0x8;
    static constexpr std::uint32_t UPDATE_STATUS_ADDRESS = 0xC;
    static constexpr connection::AddressRange STATUS_RANGE{0x8, 0xB};
    static constexpr connection::AddressRange ARTICLE_NUMBER_RANGE{0x130, 0x14F};
    static constexpr Size FRAME_SIZE{1280, 1024};
    // The video rate of every link to this core, serial or plug-in.
    static constexpr std::uint32_t FRAME_RATE = 30;

    using StatusFunction = PropertyAdapterBase::StatusFunction;
    using ConnectionState = std::shared_ptr<ConnectionStateTransactionData>;

    using StringReader = std::function<ValueResult<std::string>(connection::IDeviceInterface*)>;
    using StringWriter = std::function<VoidResult(connection::IDeviceInterface*, const std::string&)>;
    using UnsignedReader = std::function<ValueResult<unsigned int>(connection::IDeviceInterface*)>;
    using UnsignedWriter = std::function<VoidResult(connection::IDeviceInterface*, const unsigned int&)>;
    using FromRaw = std::function<ValueResult<double>(unsigned int)>;
    using ToRaw = std::function<ValueResult<unsigned int>(double)>;

    // Builds the device interface (memory map for no device type), the property set and all its
    // adapters, in a fixed order because later builders rely on earlier ones. Cannot fail.
    static std::shared_ptr<PropertiesZoz1280> create(Mode mode,
                                                     const std::shared_ptr<IMainThreadIndicator>& mainThreadIndicator,
                                                     connection::IDevOradiz* devOradiz);

    // Maps a device type to a status: readable when bit 0 of the read DeviceFlags is set and the read
    // ModeFlags contain the device type's mode bit (ADMIN 1, USER 2), writable likewise. No device
    // type, or one of another model, is never available.
    static StatusFunction createStatusFunction(DeviceFlags readDevice, ModeFlags readMode, DeviceFlags writeDevice,
                                               ModeFlags writeMode);

    // The update triggers (apply, enter and leave update mode).
    static const std::map<std::int32_t, TriggerInfo>& updateTriggerTable() { return updateTriggerTableZoz1280(); }

    // Commands: each writes its value to the trigger register and is allowed for the listed device
    // types. The core has no frame capture, no dead-pixel clean of its own and no loader.
    static const std::map<CommonTrigger::Item, TriggerInfo>& commonTriggerTable();
    static const std::map<ResetTrigger::Item, TriggerInfo>& resetTriggerTable();
    static bool supportsCommonTrigger(CommonTrigger::Item item);
    static bool supportsResetTrigger(ResetTrigger::Item item);
    // Resolves the trigger for the set's device type, writes its word and waits for the core to finish
    // it. Nothing is written when the trigger may not be fired. Cleaning the factory dead-pixel list
    // drops the list held in the transaction, as on the 640-class cores.
    static VoidResult activateCommonTrigger(const ConnectionExclusiveTransaction& transaction,
                                            CommonTrigger::Item item, const ProgressController& cancel = {});
    // Polls the status word at the range's first address every 100 ms until the trigger-running bit
    // (2) is clear; "Trigger unfinished!" ("timedout: {}[ms]") after 10 s; a failed read ends it, and
    // so does a cancel of `cancel` ("Trigger unfinished!", "User cancelled").
    static VoidResult waitForTriggerFinished(const ConnectionExclusiveTransaction& transaction,
                                             const connection::AddressRange& statusRange,
                                             const ProgressController& cancel = {});
    // Makes the requested preset the active one: nothing happens when it already is; otherwise it is
    // written to selectedId and SET_SELECTED_PRESET is fired. A failure becomes the sub-task's text.
    VoidResult setPreset(PropertyId selectedId, PropertyId activeId, const PresetId& preset,
                         ProgressController progress);

    // Leaves the firmware-update mode after a failed step and hands back the step's own error; the
    // leave request (the update procedure's request 2) is given by the caller, and its failure is
    // only logged, since the first error is what the user must see.
    using LeaveUpdateMode = std::function<VoidResult(const ConnectionExclusiveTransaction&)>;
    static VoidResult exitUpdateModeAfterSetupFailure(const ConnectionExclusiveTransaction& transaction,
                                                      const VoidResult& firstError, ProgressController progress,
                                                      const LeaveUpdateMode& leaveUpdateMode);
    static VoidResult exitUpdateModeAfterPreApplyFailure(const ConnectionExclusiveTransaction& transaction,
                                                         const VoidResult& firstError,
                                                         const LeaveUpdateMode& leaveUpdateMode);

    // The availability of VIDEO_FORMAT_CURRENT: only the USB plug-in sends video the host can choose
    // the format of, and only a running stream may be switched (readable only otherwise).
    PropertyAdapterBase::Status videoFormatStatus(const PropertyValues::Transaction& transaction);

    // Register readers and writers of one 32-bit word at the range's first address (strings: the
    // whole range). Device failures pass through unchanged.
    // Text up to the first zero byte, or the whole range without one.
    static StringReader createStringReader(const connection::AddressRange& range);
    // Zero-padded to the range's length; "String too long!" ("size: {} max: {}") before anything is
    // sent when the text does not fit.
    static StringWriter createStringWriter(const connection::AddressRange& range);
    // The word AND the mask, not shifted.
    static UnsignedReader createUnsignedReader(const connection::AddressRange& range, unsigned int mask);
    // Read-modify-write: the mask's bits replaced by the value's, all others kept. A failed read
    // writes nothing.
    static UnsignedWriter createUnsignedWriter(const connection::AddressRange& range, unsigned int mask);
    // The range's bytes up to the first zero byte (all when there is none).
    static ValueResult<std::string> readDeviceString(connection::IDeviceInterface* device,
                                                     const connection::AddressRange& range);

    // The device files of this core ("/palettes/{index}.cbor", "/presets/{index}/metadata.cbor").
    static std::string palettePath(std::uint32_t index);
    static std::string presetMetadataPath(std::uint32_t presetIndex);
    // The lens focus token written into a preset's lens text: the fourth part of the article number
    // (H25/E25 as "HE25", H34/E34 as "HE34"), taken from the connected core's article number register.
    static ValueResult<std::string> focusTokenFromArticleNumber(const std::string& articleNumber);
    static ValueResult<std::string> readLensFocusToken(connection::IDeviceInterface* device);

    // Identification: the identifier must be exactly 50 06 58 06 ("Invalid device!"), and neither
    // not-ready bit of the status word may be set ("Device not ready!", "isReady: N/Y"). The device
    // type follows from status bit 31.
    static ValueResult<DeviceType> identifyDevice(const ConnectionExclusiveTransaction& transaction,
                                                  ProgressController progress);
    static ValueResult<StatusZoz1280> readStatus(const ConnectionExclusiveTransaction& transaction);
    // The raw firmware-update state word at 0xC.
    static ValueResult<std::uint32_t> readUpdateStatus(const ConnectionExclusiveTransaction& transaction);

    // Moves the core and the host's serial port to the rate and finds the core again there (for 5 s);
    // the same rate writes nothing. Only over a serial link. The register takes the rate's code
    // (115200: 0, 921600: 1, 3000000: 2); any other rate raises std::out_of_range and writes nothing.
    // A failure that may leave the two at different rates detaches the set and announces the link lost
    // (changeUartBaudrate).
    static VoidResult setBaudrate(const ConnectionExclusiveTransaction& transaction, Baudrate::Item baudrate);
    // Attaches the link inside the connection-state transaction and identifies the core, or detaches
    // for an empty link. Always detaches first; a failed identification leaves the set detached and
    // returns its error. An identified core gets the USB plug-in's string-descriptor properties for
    // this link (readable by both device types while PLUGIN_TYPE is USB, never writable).
    VoidResult setDeviceInterface(const ConnectionState& transaction,
                                  const std::shared_ptr<connection::IDataLinkInterface>& link,
                                  ProgressController progress);
    // Detaches; a failure of the old link is ignored.
    void disconnect(const ConnectionState& transaction);
    // Detaches inside the connection-state transaction of the given one and returns it.
    ConnectionState disconnectInTransaction(const ConnectionExclusiveTransaction& transaction);
    // Detaches inside a new connection-state transaction and returns it.
    ConnectionState disconnectInNewTransaction();
    // Opens the UART link (1280 x 1024 at 30 frames/s) and attaches it; only a successful attach
    // records the port as the last link (and drops the plug-in record).
    VoidResult connectUart(const ConnectionState& transaction, const connection::SerialPortInfo& port,
                           Baudrate::Item baudrate, ProgressController progress);

    // Opens the link through the second plug-in (1280 x 1024 at 30 frames/s) and attaches it; only a
    // successful attach records the device as the last link.
    VoidResult connectVez(const ConnectionState& transaction, const connection::VezDevice& device);
    // Detaches and reopens the last link: a serial port at each of the core's rates, fastest first,
    // or the plug-in device. "Unable to reconnect!" when there is none or nothing answers, or when
    // `cancel` is cancelled before a rate is tried.
    VoidResult tryReconnect(const ConnectionState& transaction, const ProgressController& cancel = {});
    // Fires the reset, detaches, waits for the core to restart and reconnects within 10 s, trying
    // every 250 ms. The failure of the trigger leaves the set attached. A cancel of `progress` ends the
    // waits and the tries between two requests ("Reset failed!", "User cancelled"); the set then stays
    // detached while the core restarts.
    VoidResult activateResetTriggerAndReconnect(ResetTrigger::Item item, const std::string& text,
                                                ProgressController progress);
    VoidResult resetCore(ProgressController progress);
    VoidResult resetToFactoryDefault(ProgressController progress);
    // The rate of the attached serial link; empty over another kind of link or without one.
    std::optional<Baudrate::Item> getUartBaudrate() const;

    // The current video stream of the attached link; "Stream source not available!" without one.
    ValueResult<std::shared_ptr<IStream>> getVideoStream();

    // Re-reads the volatile properties (and those the status word's change bits name) whenever they
    // are requested; a status word reporting the core not ready or of another device type emits
    // connectionLost instead.
    void readPropertiesIfNeeded(const std::set<PropertyId>& ids,
                                std::optional<PropertiesTransaction>& transaction) override;
    // Plain memory regions of the map for the transaction's device type.
    std::vector<connection::GenericMemoryDescriptor> getMemoryDescriptors(const PropertiesTransaction& transaction) override;
    // Keeps the frame size: 1280 x 1024 while a device type is known, 0 x 0 otherwise.
    void onDeviceTypeChanged(const std::optional<DeviceType>& deviceType,
                             PropertyValues::Transaction& transaction) override;
    const std::map<PropertyId, Version>& getMinimumVersions() const override;
    // Raises `changed`, then `connectionLost` once per attached link when the protocol client has
    // counted its answers lost or the link reports an error, as the 640-class sets do, or when the
    // transaction detached the set with detachAsLost.
    void emitChanges(const TransactionSummary& summary) override;

    const bool& constraintFlagAccessor() const { return constraintFlag; }
    const std::set<PropertyId>& getVolatilePropertyIds() const { return volatilePropertyIds; }
    const Size& getCachedFrameSize() const { return cachedFrameSize; }
    const std::shared_ptr<DeviceInterfaceZoz1280>& getRudeDeviceInterface() const { return graph_.device; }
    const std::shared_ptr<connection::Status>& getConnectionStatus() const { return graph_.status; }
    // Where the USB plug-in's string descriptors are read; applies from the next attach.
    void setUsbStringDescriptorProvider(std::shared_ptr<const connection::IUsbStringDescriptorProvider> provider)
    {
        usbDescriptorProvider_ = std::move(provider);
    }

    // Emitted once per attached link when the link or the core is found lost, or the set let go of
    // a link it could no longer trust (detachAsLost).
    boost::signals2::signal<void()> connectionLost;
    std::shared_ptr<connection::IDataLinkInterface> dataLink;
    ConnectionLossReport connectionLostReported;
    // The report under the name every model set gives it (detachAsLost).
    ConnectionLossReport& connectionLossReport() { return connectionLostReported; }
    std::optional<connection::SerialPortInfo> lastUartPort;
    // At most one of the two last-link records is engaged.
    std::optional<connection::VezDevice> lastVezDevice;
    connection::IDevOradiz* devOradiz = nullptr;

protected:
    // The objects through which the set reaches the core.
    struct DeviceGraph {
        std::shared_ptr<connection::Status> status;
        std::shared_ptr<connection::ProtocolInterfaceRUDE> protocol;
        std::shared_ptr<DeviceInterfaceZoz1280> device;
    };

    PropertiesZoz1280(DeviceGraph graph, Mode mode, std::shared_ptr<IMainThreadIndicator> mainThreadIndicator,
                      connection::IDevOradiz* devOradiz);

    // The device interface over a new protocol client and status object, with the memory map for no
    // device type and the watched status range.
    static DeviceGraph createDeviceGraph();

    // The builders of one register property each. A reader is always made (strings: only when
    // readable); a writer only when both write flags are non-zero.
    void addStringDeviceValueSimpleAdapter(PropertyId id, const connection::AddressRange& range, DeviceFlags readDevice,
                                           ModeFlags readMode, DeviceFlags writeDevice, ModeFlags writeMode);
    void addUnsignedDeviceValueSimpleAdapter(PropertyId id, const connection::AddressRange& range, unsigned int mask,
                                             DeviceFlags readDevice, ModeFlags readMode, DeviceFlags writeDevice,
                                             ModeFlags writeMode, unsigned int minimum, unsigned int maximum);
    // True when any bit of the mask is set; a write puts the mask (or 0) into the whole word.
    void addBoolDeviceValueSimpleAdapter(PropertyId id, const connection::AddressRange& range, unsigned int mask,
                                         DeviceFlags readDevice, ModeFlags readMode, DeviceFlags writeDevice,
                                         ModeFlags writeMode);
    // The word converted by fromRaw; a writer needs toRaw as well as the write flags.
    void addDoubleDeviceValueSimpleAdapter(PropertyId id, const connection::AddressRange& range, DeviceFlags readDevice,
                                           ModeFlags readMode, DeviceFlags writeDevice, ModeFlags writeMode,
                                           double minimum, double maximum, const FromRaw& fromRaw, const ToRaw& toRaw);
    // An item of E held as its device code in the low bits (E's field mask) of the register; the
    // other bits are kept on writing. Instantiated for the ten enumerations of this core.
    template <typename E>
    void addEnumDeviceValueSimpleAdapter(PropertyId id, const connection::AddressRange& range, DeviceFlags readDevice,
                                         ModeFlags readMode, DeviceFlags writeDevice, ModeFlags writeMode,
                                         const std::function<VoidResult(typename E::Item)>& validator);

    AdapterTaskCreator taskCreator() const { return AdapterTaskCreator(getWeakSelf()); }

    // The register groups, in the order create() calls them.
    void addControlAdapters();
    void addSecurityAdapters();
    void addGeneralAdapters();
    void addVideoAdapters();
    void addNUCAdapters();
    void addBolometerAdapters();
    void addIGCAdapters();
    void addPersistenceAdapters();
    void addPluginConstraints();
    // A contrast-and-brightness pair kept in two whole words, with one component property per word;
    // it is writable only when the write mode flags are not NONE.
    void addConbrightAdapters(PropertyId compositeId, const connection::AddressRange& contrastRange,
                              const connection::AddressRange& brightnessRange, PropertyId contrastId,
                              PropertyId brightnessId, DeviceFlags writeDevice, ModeFlags writeMode,
                              unsigned int maximum);

    Size cachedFrameSize{0, 0};
    // Never set by this set; bound into validators that must not re-run when their values change.
    bool constraintFlag = false;
    // Read again whenever they are requested.
    std::set<PropertyId> volatilePropertyIds;

    // The builders of the device-file properties (properties_zoz1280_files.cpp).
    // The two dead-pixel lists and their correction flags.
    void addDPRAdapters();
    // The palette index register and the sixteen palette files.
    void addPalettesAdapters();

public:
    // The capacitance setting of a preset, kept as a register code in its metadata ("cint", 5 when
    // absent). An unknown code reads as "Unknown ZAV CINT value!"; an item without a code is refused
    // with "CINT value is not valid for ZAV!" before the core is asked anything. The metadata goes
    // through the set's copy of what each metadata file holds.
    static ValueResult<SensorCint::Item> readCint(PresetMetadataCache& metadata, connection::IDeviceInterface* device,
                                                  unsigned int presetIndex);
    static VoidResult writeCint(PresetMetadataCache& metadata, connection::IDeviceInterface* device,
                                unsigned int presetIndex, SensorCint::Item cint);

protected:
    // The preset properties (properties_zoz1280_presets.cpp): the registers of present, active and
    // selected preset, the lens-range views on them, and the ten file properties of each preset.
    void addPresetsAdapters();
    // Hands the PRESET_<n>_PRESET_ID adapters, in preset order, to the three lens-range adapters.
    void updateLensRangeAdapters();
    // One map per preset, in index order, keyed by the attribute numbers the cores use.
    std::vector<std::map<PresetAttribute, PropertyId>> presetPropertyIds;

private:
    // Builds the adapters in their fixed order.
    void addAdapters();

    const DeviceGraph graph_;
    // What this link last read from or wrote to each preset's metadata file; shared with the preset
    // readers and writers, emptied whenever a link is attached or detached.
    const std::shared_ptr<PresetMetadataCache> presetMetadata_;
    std::shared_ptr<const connection::IUsbStringDescriptorProvider> usbDescriptorProvider_ =
        std::make_shared<connection::SysfsUsbStringDescriptorProvider>();
};

} // namespace core
