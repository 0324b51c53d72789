// The tables behind the Python enum classes and the text lookup, and the interpreter check of the
// module's import.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "python/enum_tables.h"
#include "python/interpreter_version.h"
#include "support/enum_table_check.h"

namespace {

// Collects each entry's identifier in the table's own iteration order, which the next test expects
// to be item order.
template <typename Table>
std::vector<std::string> identifiersOf(const Table& table)
{
    std::vector<std::string> identifiers;
    for (const auto& [item, entry] : table) {
        identifiers.emplace_back(entry.identifier);
    }
    return identifiers;
}

TEST(PythonEnumTablesTest, OwnTablesPassTheTableChecks)
{
    testing_support::expectEnumTable<python::PythonSensorCint>(12);
    testing_support::expectEnumTable<python::ImageDataType>(4);
}

TEST(PythonEnumTablesTest, MergedTablesHoldEveryModelsItemsInItemOrder)
{
    // Each item appears once even when several models' tables name it.
    EXPECT_EQ(identifiersOf(python::allEnumItems<core::ImageGenerator>()),
              (std::vector<std::string>{"SENSOR", "ADC_1", "ADC_2", "TEST_PATTERN_DYNAMIC", "TEST_PATTERN_STATIC"}));
    EXPECT_EQ(identifiersOf(python::allEnumItems<core::Plugin>()),
              (std::vector<std::string>{"ONVIF", "HDMI", "VEZ", "CVBS", "GIGE", "ORMB", "USB", "CMOS", "SDI", "MIPI",
                                        "PLEORA_USB"}));
    // Where both tables name an item, the shared row stands: the 1280-class core codes SDI as 2, but
    // VEZ keeps its own row; its entries keep their register values.
    const auto& plugins = python::allEnumItems<core::Plugin>();
    EXPECT_EQ(plugins.at(core::Plugin::VEZ), core::Plugin::nameTable.at(core::Plugin::VEZ));
    EXPECT_EQ(plugins.at(core::Plugin::PLEORA_USB), core::PluginZoz1280::nameTable.at(core::Plugin::PLEORA_USB));
    // The second call returns the same object, so the merged table is built once and handed out by
    // reference.
    EXPECT_EQ(&python::allEnumItems<core::Plugin>(), &plugins);
}

TEST(PythonEnumTablesTest, TextNamesAnItemOfOneEnumeration)
{
    using python::enumFromString;
    // The accepted rows show that letter case is ignored and that tab, CR, LF and NUL are skipped
    // wherever they stand; a space is not skipped, as the refused rows show.
    EXPECT_EQ(enumFromString<core::Framerate>("fps_30"), core::Framerate::FPS_30);
    EXPECT_EQ(enumFromString<core::Framerate>("Fps_60"), core::Framerate::FPS_60);
    EXPECT_EQ(enumFromString<core::Framerate>("FPS_8_57\r\n"), core::Framerate::FPS_8_57);
    EXPECT_EQ(enumFromString<core::Framerate>("FPS_\t30"), core::Framerate::FPS_30);
    EXPECT_EQ(enumFromString<core::Framerate>(std::string("FPS_\0" "30", 7)), core::Framerate::FPS_30);
    // The text is looked up in the BaudrateCommon table, but the value that comes back is a
    // core::Baudrate.
    EXPECT_EQ(enumFromString<core::BaudrateCommon>("b_3000000"), core::Baudrate::B_3000000);
    EXPECT_EQ(enumFromString<core::ImageGenerator>("test_pattern_static"), core::ImageGenerator::TEST_PATTERN_STATIC);
    EXPECT_EQ(enumFromString<core::ImageGenerator>("adc_2"), core::ImageGenerator::ADC_2);
    EXPECT_EQ(enumFromString<core::Plugin>("Pleora_USB"), core::Plugin::PLEORA_USB);
    EXPECT_EQ(enumFromString<core::Plugin>("vez"), core::Plugin::VEZ);
    EXPECT_EQ(enumFromString<core::Plugin>("GigE"), core::Plugin::GIGE);
    EXPECT_EQ(enumFromString<python::PythonSensorCint>("cint_1_0_gain_6_00"), core::SensorCint::CINT_1_0_GAIN_6_00);
    EXPECT_EQ(enumFromString<core::FirmwareType>("ALL"), core::FirmwareType::ALL);
    EXPECT_EQ(enumFromString<core::PersistenceGroup>("ALL"), core::PersistenceGroup::ALL);
}

TEST(PythonEnumTablesTest, TextNamingNoItemIsRefused)
{
    // "" and "\t\t" leave nothing once control characters are skipped. "FPS_120" is well formed
    // but names no item in the table.
    const std::vector<std::string> framerates = {" FPS_30", "FPS 30", "60 fps", "FPS_120", "", "\t\t"};
    for (const std::string& text : framerates) {
        // try and catch are used instead of EXPECT_THROW so the message text can be checked as
        // well.
        try {
            python::enumFromString<core::Framerate>(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Invalid enum value!");
        }
    }
    // "B_9600" is not among the rows of the BaudrateCommon table, so it is refused even though it
    // looks like a valid name.
    EXPECT_THROW(python::enumFromString<core::BaudrateCommon>("B_9600"), std::runtime_error);
    EXPECT_THROW(python::enumFromString<core::Plugin>("Pleora USB"), std::runtime_error);
    // 0xC9 is É in Latin-1: a byte outside ASCII never matches a letter.
    EXPECT_THROW(python::enumFromString<core::Sensor>("Z\xC9Z1280"), std::runtime_error);
}

TEST(InterpreterVersionTest, AcceptsOnlyTheCompiledForSeries)
{
    struct Case {
        const char* compiledFor;
        const char* interpreter;
        bool accepted;
    };
    // A bare prefix match is not enough: "3.8" must be followed by a dot or the end of the text,
    // so "3.81" and "3.80.1" fail, and "3.1" and "3.11" each refuse the other.
    const std::vector<Case> cases = {
        {"3.8", "3.8.0 (default, Oct 14 2019, 12:00:00)", true},
        {"3.8", "3.8.10", true},
        {"3.8", "3.8", true},
        {"3.8", "3.81", false},
        {"3.8", "3.80.1", false},
        {"3.8", "3.9.1", false},
        {"3.8", "3.10.2", false},
        {"3.11", "3.11.2 (main, Mar 13 2023, 12:18:29) [GCC 12.2.0]", true},
        {"3.11", "3.1", false},
        {"3.1", "3.11.2", false},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> mismatch = python::interpreterVersionMismatch(c.compiledFor, c.interpreter);
        EXPECT_EQ(!mismatch.has_value(), c.accepted) << c.compiledFor << " / " << c.interpreter;
    }
    // The mismatch message quotes the whole interpreter text, trailing build details included.
    EXPECT_EQ(python::interpreterVersionMismatch("3.8", "3.10.2 (main)").value(),
              "Python version mismatch: module was compiled for Python 3.8, but the interpreter version is "
              "incompatible: 3.10.2 (main).");
}

} // namespace
