/*
 * Computes property access from values held in a PropertyValues transaction, checks a framerate
 * against the core's maximum, and checks test-pattern writes outside the admin login. Every
 * constraint reads its deciding property through heldValue, which treats an absent value and an
 * error the same way, as unknown. Each rule therefore gives its own answer for the unknown case.
 */
#include "core/models/common640/rules_640.h"

#include "core/base/format.h"
#include "core/models/common640/model_holders_640.h"
#include "core/types/article_number.h"

namespace core {

namespace {

using Status = PropertyAdapterBase::Status;

// Returns empty both when the transaction holds nothing for id and when it holds an error result.
template <typename T>
std::optional<T> heldValue(const PropertyValues::Transaction& transaction, PropertyId id)
{
    const OptionalResult<T> held = transaction.getValue<T>(id);
    if (!held || !held->isOk()) {
        return std::nullopt;
    }
    return held->value();
}

std::optional<Plugin::Item> heldPlugin(const PropertyValues::Transaction& transaction)
{
    return heldValue<Plugin::Item>(transaction, PropertyIds::PLUGIN_TYPE);
}

// This is true even when the held result is an error, which lets framerateRule tell "not read yet"
// apart from "read but failed".
bool hasValue(const OptionalResult<Framerate::Item>& value)
{
    return value.has_value();
}

} // namespace

Status motorFocusConstraint640(const PropertyValues::Transaction& transaction)
{
    const std::optional<Focus::Item> focus = heldValue<Focus::Item>(transaction, PropertyIds::FOCUS_TYPE_CURRENT);
    const bool motor = focus && (*focus == Focus::MOTORIC_E25 || *focus == Focus::MOTORIC_E34 ||
                                 *focus == Focus::MOTORIC_WITH_BAYONET_B25 || *focus == Focus::MOTORIC_WITH_BAYONET_B34);
    return motor ? Status::READ_WRITE : Status::NONE;
}

Status bayonetConstraint640(const PropertyValues::Transaction& transaction)
{
    const std::optional<Focus::Item> focus = heldValue<Focus::Item>(transaction, PropertyIds::FOCUS_TYPE_CURRENT);
    const bool bayonet =
        focus && (*focus == Focus::MOTORIC_WITH_BAYONET_B25 || *focus == Focus::MOTORIC_WITH_BAYONET_B34);
    return bayonet ? Status::READ_WRITE : Status::NONE;
}

Status imageFreezeConstraint640(const PropertyValues::Transaction& transaction)
{
    const std::optional<bool> frozen = heldValue<bool>(transaction, PropertyIds::IMAGE_FREEZE);
    // An empty optional compares unequal to false, so an unknown freeze state gives READ, the same
    // as true.
    return frozen == false ? Status::READ_WRITE : Status::READ;
}

Status videoFormatInFlashConstraint640(const PropertyValues::Transaction& transaction)
{
    const std::optional<Plugin::Item> plugin = heldPlugin(transaction);
    // An unknown plug-in also gives READ here.
    return plugin && *plugin != Plugin::USB ? Status::READ_WRITE : Status::READ;
}

Status videoFormatCurrentConstraint640(const PropertyValues::Transaction& transaction, bool streamRunning)
{
    const std::optional<Plugin::Item> plugin = heldPlugin(transaction);
    if (!plugin) {
        return Status::READ;
    }
    // For example, USB with a stopped stream gives READ, USB with a running stream gives
    // READ_WRITE, and HDMI gives READ_WRITE either way.
    return *plugin != Plugin::USB || streamRunning ? Status::READ_WRITE : Status::READ;
}

Status auxiliaryPinConstraint640(const PropertyValues::Transaction& transaction)
{
    const std::optional<Plugin::Item> plugin = heldPlugin(transaction);
    // An unknown plug-in compares unequal to both, so it gives READ_WRITE.
    return plugin == Plugin::GIGE || plugin == Plugin::ORMB ? Status::NONE : Status::READ_WRITE;
}

Status auxiliaryPin2Constraint640(const PropertyValues::Transaction& transaction)
{
    const std::optional<Plugin::Item> plugin = heldPlugin(transaction);
    const bool wired = !plugin || *plugin == Plugin::HDMI || *plugin == Plugin::CVBS || *plugin == Plugin::USB;
    return wired ? Status::READ_WRITE : Status::NONE;
}

RankedValidationResult framerateRule(const OptionalResult<Framerate::Item>& framerate,
                                     const OptionalResult<Framerate::Item>& maximum)
{
    // 8.57 fps passes before the maximum is looked at, even when the maximum is missing or an
    // error.
    if (framerate && framerate->isOk() && framerate->value() == Framerate::FPS_8_57) {
        return RankedValidationResult::createOk();
    }
    if (!hasValue(framerate) || !hasValue(maximum)) {
        // When both are missing, the message names the maximum.
        return RankedValidationResult::createNotReady(hasValue(maximum) ? "unknown framerate" : "unknown max framerate");
    }
    if (!maximum->isOk()) {
        return RankedValidationResult::createError("Invalid max framerate!", "");
    }
    if (!framerate->isOk()) {
        // A framerate held as an error passes here; only the maximum's error is reported.
        return RankedValidationResult::createOk();
    }
    const double fps = framerateToFps(framerate->value());
    const double maxFps = framerateToFps(maximum->value());
    // A framerate equal to the maximum passes; only a strictly higher one fails, with both fps
    // values in the detail.
    if (fps > maxFps) {
        return RankedValidationResult::createError("Invalid framerate!", format("value: {} max: {}", fps, maxFps));
    }
    return RankedValidationResult::createOk();
}

VoidResult checkTestPattern640(ImageGenerator::Item item, const std::optional<DeviceType>& deviceType,
                               const DeviceType& admin)
{
    // An unknown device type or the admin type passes every item.
    if (!deviceType || *deviceType == admin) {
        return VoidResult::createOk();
    }
    if (item == ImageGenerator::SENSOR || item == ImageGenerator::ADC_1 || item == ImageGenerator::TEST_PATTERN_DYNAMIC) {
        return VoidResult::createOk();
    }
    return VoidResult::createError("Invalid value!", format("in user mode value: {} is invalid", static_cast<int>(item)));
}

} // namespace core
