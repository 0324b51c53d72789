// The administrator's key, the video registers with their rules (frame rate against the article
// number, video format against the plug-in type), and saving groups of settings to the core's
// persistent memory.

#include <memory>
#include <string>

#include "core/adapters/property_adapter_value_device_progress.h"
#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/base/format.h"
#include "core/base/lowercase_hex.h"
#include "core/connection/device_words.h"
#include "core/models/common640/adapter_builders_640.h"
#include "core/models/zoz1280/access_flags_zoz1280.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/properties/framerate_rule.h"
#include "core/properties/property_dependency_validator_for2.h"
#include "core/properties/video_format_rule.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Ids = PropertyIds;
using Status = PropertyAdapterBase::Status;

using namespace access_zoz1280;

// 0xC00 to 0xC3F spans 64 addresses, one for each of the key's 64 characters, and the string
// reader and writer use the whole range.
constexpr AddressRange ADMIN_KEY_RANGE{0xC00, 0xC3F};
constexpr std::size_t ADMIN_KEY_LENGTH = 64;
constexpr AddressRange DIRTY_FLAGS_RANGE{0xB00, 0xB03};
// Saving writes a group mask to this address, and the result can be checked in the dirty-flags
// word just before it.
constexpr AddressRange SAVE_TRIGGER_RANGE{0xB04, 0xB07};

// An empty key clears the stored one; any other must be 64 lower-case hexadecimal characters.
VoidResult validateAdminKey(const std::string& key)
{
    if (key.empty()) {
        return VoidResult::createOk();
    }
    // The name passed in is what the validator's messages use.
    return validateLowercaseHex(key, ADMIN_KEY_LENGTH, "admin public key");
}

// The key is kept out of every text the kit shows or logs; only its length is told.
std::string adminKeyText(const std::string& key)
{
    // A full key shows as "<64 characters>" and an empty one as "<0 characters>".
    return format("<{} characters>", key.size());
}

} // namespace

// Validation and display come from the two helpers above, while the device adapter reads and
// writes the key as text over the whole key range.
void PropertiesZoz1280::addSecurityAdapters()
{
    addValueAdapter(std::make_shared<PropertyValue<std::string>>(Ids::ADMIN_PUBLIC_KEY, validateAdminKey, adminKeyText),
                    std::make_shared<PropertyAdapterValueDeviceSimple<std::string>>(
                        Ids::ADMIN_PUBLIC_KEY, createStatusFunction(MAIN, ADMIN, MAIN, ADMIN), taskCreator(),
                        AddressRanges(ADMIN_KEY_RANGE), createStringReader(ADMIN_KEY_RANGE),
                        createStringWriter(ADMIN_KEY_RANGE)));
}

// Three enum registers in consecutive 4-byte words at 0x200, 0x204 and 0x208.
void PropertiesZoz1280::addVideoAdapters()
{
    addEnumDeviceValueSimpleAdapter<ImageGeneratorZoz1280>(Ids::TEST_PATTERN, {0x200, 0x203}, MAIN, BOTH, MAIN, BOTH,
                                                           {});
    addEnumDeviceValueSimpleAdapter<Framerate>(Ids::FRAMERATE_CURRENT, {0x204, 0x207}, MAIN, BOTH, MAIN, BOTH, {});
    // The validator is attached to the adapters of both identifiers, so MAX_FRAMERATE_CURRENT must
    // already be registered or this throws std::out_of_range. The lambda returns a reference, so
    // each check sees the constraint flag's current value.
    addDependencyValidator(std::make_shared<PropertyDependencyValidatorFor2<Framerate::Item, Framerate::Item>>(
        Ids::FRAMERATE_CURRENT, Ids::MAX_FRAMERATE_CURRENT, validateFramerate, getPropertyValues(),
        [this]() -> const bool& { return constraintFlagAccessor(); }));
    addEnumDeviceValueSimpleAdapter<VideoFormat>(Ids::VIDEO_FORMAT_CURRENT, {0x208, 0x20B}, MAIN, BOTH, MAIN, BOTH,
                                                 {});
}

void PropertiesZoz1280::addPersistenceAdapters()
{
    // at() throws if no ALL mask is defined. The mask of all groups is passed twice to the adapter
    // below.
    const std::uint32_t allGroups = persistenceGroupMasks.at(PersistenceGroup::ALL);
    volatilePropertyIds.insert(Ids::GROUP_DIRTY_FLAGS);
    addUnsignedDeviceValueSimpleAdapter(Ids::GROUP_DIRTY_FLAGS, DIRTY_FLAGS_RANGE, allGroups, MAIN, BOTH, NO, NEVER,
                                        0, allGroups);

    // The save runs as a progress task, so a cancel of the set's progress sequence ends its wait.
    using Adapter = PropertyAdapterValueDeviceProgress<PersistenceGroup::Item>;
    // The save routine gets two closures over the same device. One writes a group mask to the save
    // trigger address, and the other reads the dirty-flags word, so the whole save runs inside one
    // cancellable subtask.
    const Adapter::Writer saveGroup = [](connection::IDeviceInterface* device, const PersistenceGroup::Item& group,
                                         ProgressController progress) {
        const ProgressController task = progress.createSubTask("Saving persistence group...", true);
        return saveGroupZoz1280(
            group,
            [device](std::uint32_t mask) { return connection::writeWord(device, SAVE_TRIGGER_RANGE.firstAddress, mask); },
            [device] { return connection::readWord(device, DIRTY_FLAGS_RANGE); }, task);
    };
    // No reader is given, and the status function marks it as never read. It is a write-only
    // trigger whose value is chosen by enum name.
    addValueAdapter(std::make_shared<PropertyValueEnum<PersistenceGroup::Item>>(Ids::GROUP_SAVE_TRIGGER,
                                                                                enumItemNames<PersistenceGroup>()),
                    std::make_shared<Adapter>(Ids::GROUP_SAVE_TRIGGER, createStatusFunction(NO, NEVER, MAIN, BOTH),
                                              taskCreator(), AddressRanges(SAVE_TRIGGER_RANGE), nullptr, saveGroup));
}

// Plugin type and video format are validated as a pair. The video format's status is also limited
// by videoFormatStatus, which is recomputed whenever the plugin type changes.
void PropertiesZoz1280::addPluginConstraints()
{
    addDependencyValidator(std::make_shared<PropertyDependencyValidatorFor2<Plugin::Item, VideoFormat::Item>>(
        Ids::PLUGIN_TYPE, Ids::VIDEO_FORMAT_CURRENT, validatePluginVideoFormatZoz1280, getPropertyValues(),
        [this]() -> const bool& { return constraintFlagAccessor(); }));
    addConstraint(
        Ids::PLUGIN_TYPE,
        [this](const PropertyValues::Transaction& transaction) { return videoFormatStatus(transaction); },
        {Ids::VIDEO_FORMAT_CURRENT});
}

// NONE unless the plugin type has been read without error and is USB. With USB it is READ_WRITE
// only while a video stream exists and is running, and otherwise READ. For example, a USB plugin
// with a stopped stream gives READ.
PropertyAdapterBase::Status PropertiesZoz1280::videoFormatStatus(const PropertyValues::Transaction& transaction)
{
    const OptionalResult<Plugin::Item> plugin = transaction.getValue<Plugin::Item>(Ids::PLUGIN_TYPE);
    if (!plugin || !plugin->isOk() || plugin->value() != Plugin::USB) {
        return Status::NONE;
    }
    const ValueResult<std::shared_ptr<IStream>> stream = getVideoStream();
    return stream.isOk() && stream.value() && stream.value()->isRunning() ? Status::READ_WRITE : Status::READ;
}

} // namespace core
