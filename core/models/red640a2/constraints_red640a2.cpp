/*
 * Computes access caps for Red640A2 properties from source values read in the same property
 * transaction. Each cap reads its source through knownValue, which turns a missing or failed value
 * into nullopt, and then maps the result to NONE, READ or READ_WRITE. The default for an unknown
 * source differs from cap to cap. The VIDEO_FORMAT_CURRENT cap also asks the link, through the
 * supplied getter, whether its current stream runs. pluginBoardCapRed640A2 is defined here and
 * instantiated only for HDMI and CVBS.
 */
#include "core/models/red640a2/constraints_red640a2.h"

#include "core/connection/stream_interface.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

using Status = PropertyAdapterBase::Status;

// Both an absent value and a value that holds an error yield nullopt.
template <typename T>
std::optional<T> knownValue(const PropertyValues::Transaction& transaction, PropertyId id)
{
    const OptionalResult<T> value = transaction.getValue<T>(id);
    if (!value || !value->isOk()) {
        return std::nullopt;
    }
    return value->value();
}

std::optional<Plugin::Item> knownPlugin(const PropertyValues::Transaction& transaction)
{
    return knownValue<Plugin::Item>(transaction, PropertyIds::PLUGIN_TYPE);
}

bool isStreamRunning(const std::shared_ptr<connection::IDataLinkInterface>& link)
{
    // A link that is not a stream source counts as having no running stream.
    auto* source = dynamic_cast<IStreamSource*>(link.get());
    if (source == nullptr) {
        return false;
    }
    const ValueResult<std::shared_ptr<IStream>> stream = source->getCurrentStream();
    // A failed getCurrentStream, a null stream and a stopped stream all count as not running.
    return stream.isOk() && stream.value() && stream.value()->isRunning();
}

} // namespace

Status motorFocusCapRed640A2(const PropertyValues::Transaction& transaction)
{
    const std::optional<Focus::Item> focus = knownValue<Focus::Item>(transaction, PropertyIds::FOCUS_TYPE_CURRENT);
    // An unknown focus type gives NONE, so the motor-focus settings are hidden until the focus
    // type is read.
    return focus && Focus::isMotoric(*focus) ? Status::READ_WRITE : Status::NONE;
}

Status lensBayonetCapRed640A2(const PropertyValues::Transaction& transaction)
{
    const std::optional<Focus::Item> focus = knownValue<Focus::Item>(transaction, PropertyIds::FOCUS_TYPE_CURRENT);
    return focus && Focus::hasBayonet(*focus) ? Status::READ_WRITE : Status::NONE;
}

Status imageFreezeCapRed640A2(const PropertyValues::Transaction& transaction)
{
    const std::optional<bool> frozen = knownValue<bool>(transaction, PropertyIds::IMAGE_FREEZE);
    // Unknown gives READ, not NONE: the targets stay visible while the freeze state is unclear.
    return frozen && !*frozen ? Status::READ_WRITE : Status::READ;
}

PropertyAdapterBase::StatusConstraint makeVideoFormatCurrentCapRed640A2(
    std::function<std::shared_ptr<connection::IDataLinkInterface>()> link)
{
    // The getter is called on every evaluation, so the cap follows whichever link is attached at
    // that moment.
    return [link = std::move(link)](const PropertyValues::Transaction& transaction) {
        const std::optional<Plugin::Item> plugin = knownPlugin(transaction);
        if (!plugin) {
            return Status::READ;
        }
        if (*plugin != Plugin::USB) {
            return Status::READ_WRITE;
        }
        // With the USB board, a running stream gives READ_WRITE and a stopped stream or no link
        // gives READ.
        return isStreamRunning(link()) ? Status::READ_WRITE : Status::READ;
    };
}

Status videoFormatInFlashCapRed640A2(const PropertyValues::Transaction& transaction)
{
    const std::optional<Plugin::Item> plugin = knownPlugin(transaction);
    return plugin && *plugin != Plugin::USB ? Status::READ_WRITE : Status::READ;
}

Status auxiliaryTriggerCapRed640A2(const PropertyValues::Transaction& transaction)
{
    const std::optional<Plugin::Item> plugin = knownPlugin(transaction);
    // An unknown plug-in gives READ_WRITE here, unlike the video-format caps, which fall back to
    // READ.
    return plugin && (*plugin == Plugin::GIGE || *plugin == Plugin::ORMB) ? Status::NONE : Status::READ_WRITE;
}

Status auxiliaryPin2CapRed640A2(const PropertyValues::Transaction& transaction)
{
    const std::optional<Plugin::Item> plugin = knownPlugin(transaction);
    if (!plugin) {
        // Unknown plug-in: the pin stays fully accessible.
        return Status::READ_WRITE;
    }
    switch (*plugin) {
    case Plugin::ONVIF:
    case Plugin::VEZ:
    case Plugin::GIGE:
    case Plugin::ORMB:
    case Plugin::CMOS:
        return Status::NONE;
    default:
        return Status::READ_WRITE;
    }
}

template <Plugin::Item Board>
Status pluginBoardCapRed640A2(const PropertyValues::Transaction& transaction)
{
    const std::optional<Plugin::Item> plugin = knownPlugin(transaction);
    return plugin && *plugin == Board ? Status::READ_WRITE : Status::NONE;
}

// Only these two boards are instantiated; because the template is defined only in this file, using
// another board elsewhere would fail to link.
template Status pluginBoardCapRed640A2<Plugin::HDMI>(const PropertyValues::Transaction&);
template Status pluginBoardCapRed640A2<Plugin::CVBS>(const PropertyValues::Transaction&);

} // namespace core
