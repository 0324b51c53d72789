/*
 * Builds the 1280-class property set and holds the parts of it that need no register or file
 * access: the device graph, the adapter build order, the status rule and the overrides for memory
 * map, frame size, minimum versions and video stream. create() makes the graph, constructs the
 * set, gives it its weak self and only then adds the adapters, so builders that use the weak self
 * (taskCreator) find it set. Every status function made here depends only on the four flags it
 * captures and the device type passed to it.
 */
#include "core/models/zoz1280/properties_zoz1280.h"

#include "core/models/zoz1280/preset_metadata_cache.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Flags = PropertiesZoz1280::DeviceFlags;
using Modes = PropertiesZoz1280::ModeFlags;

// The raw word of the flags, so the status rule can test single bits with masks.
constexpr std::uint32_t bits(Flags flags)
{
    return static_cast<std::uint32_t>(flags);
}

constexpr std::uint32_t bits(Modes flags)
{
    return static_cast<std::uint32_t>(flags);
}

} // namespace

// The base gets only the graph's device; the whole graph is kept, and each set starts with its own
// empty preset metadata cache.
PropertiesZoz1280::PropertiesZoz1280(DeviceGraph graph, Properties::Mode mode,
                                     std::shared_ptr<IMainThreadIndicator> mainThreadIndicator,
                                     connection::IDevOradiz* devOradizPlugin)
    : Properties(graph.device, mode, std::move(mainThreadIndicator)), devOradiz(devOradizPlugin),
      graph_(std::move(graph)), presetMetadata_(std::make_shared<PresetMetadataCache>())
{
}

PropertiesZoz1280::DeviceGraph PropertiesZoz1280::createDeviceGraph()
{
    DeviceGraph graph;
    graph.status = std::make_shared<connection::Status>();
    graph.protocol = std::make_shared<connection::ProtocolInterfaceRUDE>(graph.status);
    // All three objects share one Status; the device gets interface number 0, the memory map for
    // no device type and the watched status range 0x8 to 0xB.
    graph.device = std::make_shared<DeviceInterfaceZoz1280>(0, graph.protocol, MemorySpaceZoz1280(std::nullopt),
                                                            graph.status, STATUS_RANGE);
    return graph;
}

std::shared_ptr<PropertiesZoz1280> PropertiesZoz1280::create(
    Properties::Mode mode, const std::shared_ptr<IMainThreadIndicator>& mainThreadIndicator,
    connection::IDevOradiz* devOradiz)
{
    // Plain new because the constructor is protected and std::make_shared cannot reach it.
    std::shared_ptr<PropertiesZoz1280> properties(
        new PropertiesZoz1280(createDeviceGraph(), mode, mainThreadIndicator, devOradiz));
    // Must precede addAdapters, since the adapters' task creators take the weak self.
    properties->setWeakSelf(properties);
    properties->addAdapters();
    return properties;
}

void PropertiesZoz1280::addAdapters()
{
    constexpr Flags MAIN = Flags::MAIN_FIRMWARE;
    constexpr Modes BOTH = Modes::ADMIN_AND_USER;

    addControlAdapters();
    addSecurityAdapters();
    // volatilePropertyIds is a std::set, so where these inserts sit among the builders does not
    // change what it holds.
    volatilePropertyIds.insert(PropertyIds::STATUS);
    addGeneralAdapters();
    volatilePropertyIds.insert(PropertyIds::FPGA_BOARD_TEMPERATURE);
    volatilePropertyIds.insert(PropertyIds::SHUTTER_TEMPERATURE);
    addVideoAdapters();
    addNUCAdapters();
    // Baud rate word 0x400 to 0x403, read and written by both device types of the main firmware,
    // with no extra validator.
    addEnumDeviceValueSimpleAdapter<BaudrateZoz1280>(PropertyIds::UART_BAUDRATE_CURRENT, {0x400, 0x403}, MAIN, BOTH,
                                                     MAIN, BOTH, {});
    addBolometerAdapters();
    addBoolDeviceValueSimpleAdapter(PropertyIds::SPATIAL_MEDIAN_FILTER_ENABLE_CURRENT, {0x600, 0x603}, 0x1, MAIN, BOTH,
                                    MAIN, BOTH);
    // Only the low seven bits are used, matching the allowed range 0 to 127.
    addUnsignedDeviceValueSimpleAdapter(PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT, {0x604, 0x607}, 0x7F, MAIN, BOTH,
                                        MAIN, BOTH, 0, 127);
    addIGCAdapters();
    volatilePropertyIds.insert(PropertyIds::FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT);
    volatilePropertyIds.insert(PropertyIds::FRAME_BLOCK_MEDIAN_CONTRAST_CURRENT);
    volatilePropertyIds.insert(PropertyIds::FRAME_BLOCK_MEDIAN_BRIGHTNESS_CURRENT);
    addPersistenceAdapters();
    addPluginConstraints();
    volatilePropertyIds.insert(PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS);
    addDPRAdapters();
    addPalettesAdapters();
    addPresetsAdapters();
}

PropertiesZoz1280::StatusFunction PropertiesZoz1280::createStatusFunction(DeviceFlags readDevice, ModeFlags readMode,
                                                                          DeviceFlags writeDevice, ModeFlags writeMode)
{
    return [readDevice, readMode, writeDevice, writeMode](const std::optional<DeviceType>& deviceType) {
        using Status = PropertyAdapterBase::Status;
        if (!deviceType) {
            return Status::NONE;
        }
        // ADMIN maps to 1, USER to 2, any other device type to 0, which no mode flag matches.
        // Example: read MAIN/ADMIN_AND_USER, write MAIN/ADMIN, device USER: modeBit 2, 3 & 2
        // readable, 1 & 2 not writable, so READ.
        const std::uint32_t modeBit = *deviceType == ADMIN_DEVICE_TYPE ? 1u
                                      : *deviceType == USER_DEVICE_TYPE ? 2u
                                                                        : 0u;
        const bool readable = (bits(readDevice) & 1u) != 0 && (bits(readMode) & modeBit) != 0;
        const bool writable = (bits(writeDevice) & 1u) != 0 && (bits(writeMode) & modeBit) != 0;
        return readable && writable ? Status::READ_WRITE
               : readable           ? Status::READ
               : writable           ? Status::WRITE
                                    : Status::NONE;
    };
}

std::vector<connection::GenericMemoryDescriptor> PropertiesZoz1280::getMemoryDescriptors(
    const PropertiesTransaction& transaction)
{
    // A new memory space built for the transaction's device type, not the graph's map made for no
    // device type.
    return MemorySpaceZoz1280(getDeviceType(transaction)).getDescriptors();
}

void PropertiesZoz1280::onDeviceTypeChanged(const std::optional<DeviceType>&, PropertyValues::Transaction&)
{
    // The device type kept by the set is the one that decides, as for the other models.
    cachedFrameSize = getLastDeviceType() ? FRAME_SIZE : Size{0, 0};
}

const std::map<PropertyId, Version>& PropertiesZoz1280::getMinimumVersions() const
{
    // Built once on first call; each listed property needs at least the given firmware version.
    static const std::map<PropertyId, Version> versions{
        {PropertyIds::GAMMA_CORRECTION_CURRENT, Version(0, 1, 0)},
        {PropertyIds::MAX_AMPLIFICATION_CURRENT, Version(0, 1, 0)},
        {PropertyIds::PLATEAU_SMOOTHING_CURRENT, Version(0, 1, 0)},
        {PropertyIds::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT, Version(0, 2, 0)},
        {PropertyIds::SPATIAL_MEDIAN_FILTER_ENABLE_CURRENT, Version(0, 2, 0)},
        {PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT, Version(0, 2, 0)},
        {PropertyIds::AVAILABLE_PRESET_INDEXES, Version(0, 2, 0)},
        {PropertyIds::CURRENT_PRESET_INDEX, Version(0, 2, 0)},
        {PropertyIds::SELECTED_PRESET_INDEX_CURRENT, Version(0, 2, 0)},
        {PropertyIds::GROUP_DIRTY_FLAGS, Version(0, 2, 0)},
        {PropertyIds::GROUP_SAVE_TRIGGER, Version(0, 2, 0)},
    };
    return versions;
}

ValueResult<std::shared_ptr<IStream>> PropertiesZoz1280::getVideoStream()
{
    // A null dataLink also casts to nullptr, so no attached link and a link without a stream
    // source give the same error.
    auto* source = dynamic_cast<IStreamSource*>(dataLink.get());
    if (source == nullptr) {
        return ValueResult<std::shared_ptr<IStream>>::createError("Stream source not available!", "");
    }
    return source->getCurrentStream();
}

} // namespace core
