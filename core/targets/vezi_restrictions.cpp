/*
 * Checks the version restrictions in a package's configuration and judges a package against a
 * connected core. parseRestriction and parseVersionCondition check each restriction's shape.
 * evaluateVersionCondition and checkRestrictions then read those same objects with as_object, at
 * and as_string, so they depend on that shape having been checked first. checkCompatibility runs
 * the plug-in check and then applies the loader and main restriction lists to the core's two
 * versions.
 */
#include "core/targets/vezi_restrictions.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/base/format.h"
#include "core/targets/vezi_package.h"
#include "core/types/enumerations.h"

namespace core {

namespace {

// General error titles; the detail text names the part that failed.
const char* const RESTRICTION_ERROR = "Invalid restriction!";
const char* const CONDITION_ERROR = "Invalid condition!";

// The size check and the key checks together allow only "from", "to" and "error", so an extra key
// is refused.
constexpr std::size_t RESTRICTION_KEY_COUNT = 3;

// Shown when a restricted range contains the core's version but its author left the message empty: an
// empty message would read as a success and let the update through.
const char* const UNNAMED_RESTRICTION = "Firmware update refused by a restriction of the package.";

// The plug-in boards each firmware type runs on; firmware of type ALL runs on every board.
constexpr std::pair<FirmwareType::Item, Plugin::Item> pluginFits[] = {
    {FirmwareType::CMOS_GIGE, Plugin::VEZ},
    {FirmwareType::CMOS_GIGE, Plugin::GIGE},
    {FirmwareType::CMOS_GIGE, Plugin::CMOS},
    {FirmwareType::HDMI, Plugin::HDMI},
    {FirmwareType::ANALOG, Plugin::CVBS},
    {FirmwareType::USB, Plugin::USB},
    {FirmwareType::USB, Plugin::ONVIF},
};

// Names a JSON value's kind for error details, for example "array" for an array where an object
// belongs.
std::string kindName(const boost::json::value& value)
{
    return std::string(boost::json::to_string(value.kind()));
}

} // namespace

// Checks run in order (object, three keys, "error", then "from" and "to"), and the first failure
// is returned.
VoidResult parseRestriction(const boost::json::value& value)
{
    if (!value.is_object()) {
        return VoidResult::createError(RESTRICTION_ERROR, format("restriction not object, type: {}", kindName(value)));
    }
    const boost::json::object& restriction = value.get_object();
    if (restriction.size() != RESTRICTION_KEY_COUNT) {
        return VoidResult::createError(
            RESTRICTION_ERROR, format("found {} json keys, expected: {}", restriction.size(), RESTRICTION_KEY_COUNT));
    }
    if (!restriction.contains("error")) {
        return VoidResult::createError(RESTRICTION_ERROR, "missing error message");
    }
    for (const char* key : {"from", "to"}) {
        const boost::json::value* condition = restriction.if_contains(key);
        if (condition == nullptr) {
            return VoidResult::createError(RESTRICTION_ERROR, format("missing condition: {}", key));
        }
        const VoidResult checked = parseVersionCondition(*condition);
        if (!checked.isOk()) {
            return checked;
        }
    }
    return VoidResult::createOk();
}

// A null condition is an open bound that any version passes.
VoidResult parseVersionCondition(const boost::json::value& value)
{
    if (value.is_null()) {
        return VoidResult::createOk();
    }
    if (!value.is_object()) {
        return VoidResult::createError(CONDITION_ERROR, format("condition not object, type: {}", kindName(value)));
    }
    const boost::json::object& condition = value.get_object();
    const boost::json::value* exclusive = condition.if_contains("exclusive");
    const boost::json::value* inclusive = condition.if_contains("inclusive");
    // Refuses a condition that has both bounds or has neither.
    if ((exclusive == nullptr) == (inclusive == nullptr)) {
        return VoidResult::createError(CONDITION_ERROR, "condition must be inclusive or exclusive");
    }
    const boost::json::value& bound = exclusive != nullptr ? *exclusive : *inclusive;
    if (!bound.is_string()) {
        return VoidResult::createError(CONDITION_ERROR,
                                       format("condition version not string, type: {}", kindName(bound)));
    }
    return FirmwareDod640::parseVersion(std::string(bound.get_string())).toVoidResult();
}

// Each comparator takes the bound first and the version second. For example, "from": {"inclusive":
// "1.2.0"} with less_equal tests 1.2.0 <= version.
bool evaluateVersionCondition(const Version& version, const boost::json::value& condition,
                              const VersionComparator& exclusive, const VersionComparator& inclusive)
{
    if (condition.is_null()) {
        return true;
    }
    const boost::json::object& bounds = condition.as_object();
    const bool isExclusive = bounds.contains("exclusive");
    const boost::json::value& bound = bounds.at(isExclusive ? "exclusive" : "inclusive");
    const Version boundVersion = FirmwareDod640::parseVersion(std::string(bound.as_string())).value();
    return isExclusive ? exclusive(boundVersion, version) : inclusive(boundVersion, version);
}

// The comparison is exact and case-sensitive: "dod640" does not match "DOD640".
VoidResult FirmwareDod640::checkDeviceType(std::string_view expectedDevice) const
{
    const std::string device = readJsonStringKey(config, "device").value();
    if (device == expectedDevice) {
        return VoidResult::createOk();
    }
    return VoidResult::createError("Invalid device type!",
                                   format("device type in config: {} expected: {}", device, expectedDevice));
}

VoidResult FirmwareDod640::checkPlugin(int plugin) const
{
    // One shared error value, returned by copy for every mismatch.
    static const VoidResult wrongPlugin = VoidResult::createError("Wrong plugin type", "");
    const int firmware = getDeviceType();
    // Catches a "plugin" that resolves to a number outside the FirmwareType range.
    if (firmware < FirmwareType::CMOS_GIGE || firmware > FirmwareType::ALL) {
        return VoidResult::createError("Could not determine what plugin is firmware for.", "");
    }
    // Firmware of type ALL fits any board. Other types need an exact (firmware, plug-in) pair in
    // pluginFits.
    const bool fits = firmware == FirmwareType::ALL ||
                      std::any_of(std::begin(pluginFits), std::end(pluginFits), [&](const auto& fit) {
                          return fit.first == firmware && fit.second == plugin;
                      });
    return fits ? VoidResult::createOk() : wrongPlugin;
}

// A restriction applies when its "from" is at or below the version (strictly below if exclusive)
// and its "to" is at or above it. For example, from inclusive 1.0.0 and to exclusive 2.0.0 refuse
// 1.5.0 but pass 2.0.0, because 2.0.0 > 2.0.0 is false.
VoidResult FirmwareDod640::checkRestrictions(const Version& version, const boost::json::array& restrictions) const
{
    for (const boost::json::value& element : restrictions) {
        const boost::json::object& restriction = element.as_object();
        if (!evaluateVersionCondition(version, restriction.at("from"), std::less<Version>(),
                                      std::less_equal<Version>())) {
            continue;
        }
        if (!evaluateVersionCondition(version, restriction.at("to"), std::greater<Version>(),
                                      std::greater_equal<Version>())) {
            continue;
        }
        const boost::json::string& message = restriction.at("error").as_string();
        // An empty message is swapped for UNNAMED_RESTRICTION so that the refusal is still
        // reported.
        return VoidResult::createError(message.empty() ? UNNAMED_RESTRICTION : std::string(message), "");
    }
    return VoidResult::createOk();
}

VoidResult FirmwareDod640::checkCompatibility(const Version& loaderVersion, const Version& mainVersion,
                                              int plugin) const
{
    // All three checks are evaluated while the list is built, before firstFailure picks the
    // earliest failure.
    return firstFailure({
        checkPlugin(plugin),
        checkRestrictions(loaderVersion, readJsonArrayKey(config, "loader_restrictions").value()),
        checkRestrictions(mainVersion, readJsonArrayKey(config, "main_restrictions").value()),
    });
}

} // namespace core
