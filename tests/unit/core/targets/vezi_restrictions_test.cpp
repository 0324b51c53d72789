/*
 * Checks how a DOD640 firmware package validates and applies its version restrictions, plugin list
 * and device name. One table runs parseRestriction over well-formed and malformed JSON and
 * compares the message and detail text. Another table runs checkRestrictions over version ranges.
 * Further tests cover which restriction's message wins, error texts that cannot be used, plugin
 * acceptance, the order of the compatibility checks and exact device-name matching. Every package
 * comes from the package helper, so the configuration holds only the keys that helper sets.
 */
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/targets/vezi_package.h"
#include "core/targets/vezi_restrictions.h"
#include "core/types/enumerations.h"

namespace {

namespace json = boost::json;
using core::Version;

// A package as the reader returns it, made from the parts of its configuration that the checks read.
core::FirmwareDod640 package(const char* plugin, const char* loaderRestrictions = "[]",
                             const char* mainRestrictions = "[]")
{
    // The device key is fixed to "DOD640", which is the name the device-type test later expects to
    // match.
    json::object config{{"device", "DOD640"}, {"plugin", plugin}};
    // Both restriction lists default to the empty array "[]", so a test that needs no restrictions
    // passes only the plugin.
    config["loader_restrictions"] = json::parse(loaderRestrictions);
    config["main_restrictions"] = json::parse(mainRestrictions);
    // The first constructor argument is left empty; only the configuration object is filled.
    return core::FirmwareDod640{{}, config};
}

TEST(VeziRestrictionsTest, ValidationTable)
{
    struct Case {
        const char* restriction;
        std::string message; // empty when valid
        std::string detail;
    };
    // The cases set the rules. A restriction must be an object with exactly three keys: from, to
    // and error. A condition is null or an object holding exactly one of inclusive or exclusive,
    // whose value is a three-part version string. Extra keys inside a condition ("note") and a
    // non-text error still pass validation.
    const Case cases[] = {
        {R"({"from": null, "to": null, "error": "x"})", "", ""},
        {R"({"from": {"inclusive": "1.0.0", "note": 1}, "to": {"exclusive": "2.0.0"}, "error": 5})", "", ""},
        {R"([1])", "Invalid restriction!", "restriction not object, type: array"},
        {R"({"from": null, "to": null})", "Invalid restriction!", "found 2 json keys, expected: 3"},
        {R"({"from": null, "to": null, "error": "x", "x": 1})", "Invalid restriction!",
         "found 4 json keys, expected: 3"},
        {R"({"from": null, "to": null, "message": "x"})", "Invalid restriction!", "missing error message"},
        {R"({"from": null, "till": null, "error": "x"})", "Invalid restriction!", "missing condition: to"},
        {R"({"to": null, "till": null, "error": "x"})", "Invalid restriction!", "missing condition: from"},
        {R"({"from": "1.0.0", "to": null, "error": "x"})", "Invalid condition!", "condition not object, type: string"},
        {R"({"from": null, "to": {"inclusive": "1.0.0", "exclusive": "2.0.0"}, "error": "x"})", "Invalid condition!",
         "condition must be inclusive or exclusive"},
        {R"({"from": {}, "to": null, "error": "x"})", "Invalid condition!", "condition must be inclusive or exclusive"},
        {R"({"from": {"inclusive": 1}, "to": null, "error": "x"})", "Invalid condition!",
         "condition version not string, type: int64"},
        {R"({"from": {"exclusive": "1.0"}, "to": null, "error": "x"})", "Invalid version format!",
         "parts: 2 expected: 3"},
    };
    for (const Case& c : cases) {
        // Each text is parsed anew, so the [1] case reaches parseRestriction as an array and fails
        // on the type check before any key count.
        const core::VoidResult result = core::parseRestriction(json::parse(c.restriction));
        if (c.message.empty()) {
            // The detail is streamed so that a valid case that gets rejected shows the reason.
            EXPECT_TRUE(result.isOk()) << c.restriction << ": " << result.getDetail();
        } else {
            EXPECT_EQ(result.getMessage(), c.message) << c.restriction;
            EXPECT_EQ(result.getDetail(), c.detail) << c.restriction;
        }
    }
    // A null condition by itself is valid; it is the open bound used by the from: null and to:
    // null cases.
    EXPECT_TRUE(core::parseVersionCondition(nullptr).isOk());
}

TEST(VeziRestrictionsTest, RangeTable)
{
    struct Case {
        const char* from;
        const char* to;
        Version version;
        bool refused;
    };
    // refused is true when the version falls inside the range, so the restriction hits. With to
    // exclusive 3.1.0, the versions 3.0.99 and 0.0.0 are refused but 3.1.0 is not. Inclusive 2.0.0
    // at both ends covers only 2.0.0, while exclusive at both ends covers nothing. Two null bounds
    // cover everything, including the largest 32-bit parts.
    const Case cases[] = {
        {"null", R"({"exclusive": "3.1.0"})", Version(3, 0, 99), true},
        {"null", R"({"exclusive": "3.1.0"})", Version(0, 0, 0), true},
        {"null", R"({"exclusive": "3.1.0"})", Version(3, 1, 0), false},
        {R"({"inclusive": "2.0.0"})", R"({"inclusive": "2.0.0"})", Version(2, 0, 0), true},
        {R"({"inclusive": "2.0.0"})", R"({"inclusive": "2.0.0"})", Version(2, 0, 1), false},
        {R"({"inclusive": "2.0.0"})", R"({"inclusive": "2.0.0"})", Version(1, 99, 99), false},
        {R"({"exclusive": "2.0.0"})", R"({"exclusive": "2.0.0"})", Version(2, 0, 0), false},
        {R"({"exclusive": "1.0.0"})", "null", Version(1, 0, 0), false},
        {R"({"exclusive": "1.0.0"})", "null", Version(1, 0, 1), true},
        {"null", "null", Version(0, 0, 0), true},
        {"null", "null", Version(4294967295u, 4294967295u, 4294967295u), true},
        // Numbers, not texts: 10.0.0 lies above 9.9.9.
        {R"({"exclusive": "9.9.9"})", "null", Version(10, 0, 0), true},
        {"null", R"({"inclusive": "9.9.9"})", Version(10, 0, 0), false},
    };
    for (const Case& c : cases) {
        // Wraps the two bounds into a one-element array whose error text is "Restricted".
        const std::string restrictions =
            std::string(R"([{"from": )") + c.from + R"(, "to": )" + c.to + R"(, "error": "Restricted"}])";
        const core::FirmwareDod640 firmware = package("ALL");
        const core::VoidResult result = firmware.checkRestrictions(c.version, json::parse(restrictions).as_array());
        // The restriction text and the version are joined so a failing case can be told apart in
        // the output.
        const std::string where = restrictions + " with " + std::to_string(c.version.major) + "." +
                                  std::to_string(c.version.minor) + "." + std::to_string(c.version.patch);
        if (c.refused) {
            EXPECT_EQ(result.getMessage(), "Restricted") << where;
            // A hit answers with the error text as the message and an empty detail.
            EXPECT_EQ(result.getDetail(), "") << where;
        } else {
            EXPECT_TRUE(result.isOk()) << where;
        }
    }
}

TEST(VeziRestrictionsTest, FirstContainingRestrictionGivesTheMessage)
{
    // The three ranges overlap, so the test shows which one gives the answer when a version lies
    // in more than one.
    const json::array restrictions = json::parse(R"([
        {"from": {"inclusive": "5.0.0"}, "to": null, "error": "Not for 5"},
        {"from": null, "to": {"inclusive": "2.0.0"}, "error": "Up to 2"},
        {"from": null, "to": null, "error": "Everything"}])")
                                         .as_array();
    const core::FirmwareDod640 firmware = package("ALL");
    // 1.0.0 lies in the second and third ranges, and the earlier "Up to 2" wins. 3.0.0 lies only
    // in the catch-all. 6.0.0 lies in the first and third ranges, and the first wins.
    EXPECT_EQ(firmware.checkRestrictions(Version(1, 0, 0), restrictions).getMessage(), "Up to 2");
    EXPECT_EQ(firmware.checkRestrictions(Version(3, 0, 0), restrictions).getMessage(), "Everything");
    EXPECT_EQ(firmware.checkRestrictions(Version(6, 0, 0), restrictions).getMessage(), "Not for 5");
}

// An "error" that is not text passes validation; a hit on it raises instead of answering. An empty
// text must not read as a success: the update stays refused.
TEST(VeziRestrictionsTest, ErrorTextThatIsNotUsable)
{
    const core::FirmwareDod640 firmware = package("ALL");
    const json::array numbered =
        json::parse(R"([{"from": null, "to": {"exclusive": "2.0.0"}, "error": 7}])").as_array();
    // 2.0.0 is outside the exclusive upper bound, so the numeric error is never read and the check
    // succeeds.
    EXPECT_TRUE(firmware.checkRestrictions(Version(2, 0, 0), numbered).isOk());
    // 1.0.0 hits the restriction, and reading 7 as text throws instead of returning a result.
    EXPECT_THROW(firmware.checkRestrictions(Version(1, 0, 0), numbered), std::exception);

    const json::array empty = json::parse(R"([{"from": null, "to": null, "error": ""}])").as_array();
    const core::VoidResult refused = firmware.checkRestrictions(Version(1, 0, 0), empty);
    EXPECT_FALSE(refused.isOk());
    // An empty error text is replaced by this fixed refusal message.
    EXPECT_EQ(refused.getMessage(), "Firmware update refused by a restriction of the package.");
}

TEST(VeziRestrictionsTest, PluginTable)
{
    using P = core::Plugin;
    struct Case {
        const char* firmware;
        std::vector<int> accepted;
    };
    // Each case lists the plugin values a package with that plugin key accepts; every other value
    // in the swept range is expected to be rejected.
    const Case cases[] = {
        {"CMOS_PLEORA", {P::VEZ, P::GIGE, P::CMOS}},
        {"HDMI", {P::HDMI}},
        {"ANALOG", {P::CVBS}},
        {"USB", {P::USB, P::ONVIF}},
        {"ALL", {P::ONVIF, P::HDMI, P::VEZ, P::CVBS, P::GIGE, P::ORMB, P::USB, P::CMOS, P::SDI, P::MIPI,
                 P::PLEORA_USB}},
    };
    for (const Case& c : cases) {
        const core::FirmwareDod640 firmware = package(c.firmware);
        // Every int from ONVIF to PLEORA_USB is tried, so any value in that span that is not in
        // the case's list must be refused.
        for (int plugin = P::ONVIF; plugin <= P::PLEORA_USB; ++plugin) {
            const bool accepted = std::find(c.accepted.begin(), c.accepted.end(), plugin) != c.accepted.end();
            const core::VoidResult result = firmware.checkPlugin(plugin);
            if (accepted) {
                EXPECT_TRUE(result.isOk()) << c.firmware << " on " << plugin;
            } else {
                // The whole result is compared, so a refusal must carry exactly "Wrong plugin
                // type" and an empty detail.
                EXPECT_EQ(result, core::VoidResult::createError("Wrong plugin type", ""))
                    << c.firmware << " on " << plugin;
            }
        }
    }
}

TEST(VeziRestrictionsTest, CompatibilityReportsPluginThenLoaderThenMain)
{
    const char* loader = R"([{"from": null, "to": {"exclusive": "1.0.0"}, "error": "Loader too old"}])";
    const char* main = R"([{"from": null, "to": {"exclusive": "3.0.0"}, "error": "Main too old"}])";
    struct Case {
        const char* plugin;
        Version loaderVersion;
        Version mainVersion;
        std::string message; // empty when accepted
    };
    // The cases fix the order: plugin, then loader, then main. An HDMI package refuses the USB
    // plugin before any version is checked. Loader 0.0.0 lies below exclusive 1.0.0. With loader
    // 1.0.0, main 2.0.0 still lies below exclusive 3.0.0.
    const Case cases[] = {
        {"HDMI", Version(0, 0, 0), Version(2, 0, 0), "Wrong plugin type"},
        {"USB", Version(0, 0, 0), Version(2, 0, 0), "Loader too old"}, // an unreadable loader counts as 0.0.0
        {"USB", Version(1, 0, 0), Version(2, 0, 0), "Main too old"},
        {"USB", Version(1, 0, 0), Version(3, 0, 0), ""},
    };
    for (const Case& c : cases) {
        const core::VoidResult result =
            package(c.plugin, loader, main).checkCompatibility(c.loaderVersion, c.mainVersion, core::Plugin::USB);
        // An accepted result is mapped to "", so one comparison covers both the accepted and the
        // refused cases.
        EXPECT_EQ(result.isOk() ? "" : result.getMessage(), c.message) << c.plugin;
    }
}

TEST(VeziRestrictionsTest, DeviceNameMatchesExactly)
{
    const core::FirmwareDod640 firmware = package("ALL");
    EXPECT_TRUE(firmware.checkDeviceType("DOD640").isOk());
    // A different model, a change of case and an extra digit are all refused, so the match is
    // exact.
    for (const char* expected : {"RED640A2", "dod640", "DOD6400"}) {
        const core::VoidResult result = firmware.checkDeviceType(expected);
        EXPECT_EQ(result.getMessage(), "Invalid device type!") << expected;
        // The detail names the configured device first, then the name that was asked for.
        EXPECT_EQ(result.getDetail(), std::string("device type in config: DOD640 expected: ") + expected);
    }
}

} // namespace
