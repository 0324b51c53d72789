/*
 * Checks the article number parser and printer. Text with five dash-separated fields (sensor, core
 * type, detector sensitivity, focus, frame rate) parses into fields that each hold a value or an
 * error, prints back in upper case, and parses again to an equal value. Bad text gives a format
 * error that quotes the raw input and the expected pattern, or a field error that names only the
 * first failing field. It also checks the derived conversions: frame rate to frames per second,
 * cint to gain, and the focus properties.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/types/article_number.h"

namespace {

// Must match getExpectedPattern character for character, because the format error details below
// are built from it.
const std::string PATTERN = "^(DOD640|ZOZ1280)-(R|N)-(P|S|U)-(H25|H34|E25|E34|B25|B34)-(9|30|60)$";

TEST(ArticleNumberTest, ParsesAndPrintsBack)
{
    struct Case {
        std::string text;
        std::string printed;
    };
    // Lower case is accepted and printed in upper case; trailing CR LF and trailing NULs are
    // dropped. The length 20 keeps all three NULs, after the 17 visible characters, inside the
    // string.
    const Case cases[] = {
        {"DOD640-R-P-H25-30", "DOD640-R-P-H25-30"},
        {"zoz1280-n-u-b34-9", "ZOZ1280-N-U-B34-9"},
        {"DOD640-N-S-E34-60\r\n", "DOD640-N-S-E34-60"},
        {std::string("ZOZ1280-R-P-H34-9\0\0\0", 20), "ZOZ1280-R-P-H34-9"},
    };
    for (const auto& c : cases) {
        const auto parsed = core::parseArticleNumber(c.text);
        ASSERT_TRUE(parsed.isOk()) << c.text << ": " << parsed.getDetail();
        const auto printed = parsed.value().toString();
        EXPECT_EQ(printed.value(), c.printed);
        // Round trip: the printed text parses to a value equal to the first parse.
        EXPECT_EQ(core::parseArticleNumber(printed.value()).value(), parsed.value());
    }

    // The letter codes map to named items: R is radiometric, P is performance, and 30 is FPS_30.
    const auto first = core::parseArticleNumber("DOD640-R-P-H25-30").value();
    EXPECT_EQ(first.sensor.value(), core::Sensor::DOD640);
    EXPECT_EQ(first.coreType.value(), core::Core::RADIOMETRIC);
    EXPECT_EQ(first.detectorSensitivity.value(), core::DetectorSensitivity::PERFORMANCE_NETD_50MK);
    EXPECT_EQ(first.focus.value(), core::Focus::MANUAL_H25);
    EXPECT_EQ(first.framerate.value(), core::Framerate::FPS_30);

    EXPECT_EQ(core::ArticleNumber::getExpectedPattern(), PATTERN);
    // A default-constructed number prints its default fields as "DOD640-N-P-H25-9".
    EXPECT_EQ(core::ArticleNumber().toString().value(), "DOD640-N-P-H25-9");
}

// Any text that does not split into exactly five fields is a format error: four fields, six fields
// (the empty field in "--"), an empty text, or two fields. Once there are five fields, they are
// checked left to right, and only the first bad one is reported, so X-Q names only the core type.
TEST(ArticleNumberTest, RejectsWithTheFirstFailingField)
{
    struct Case {
        std::string text;
        std::string message;
        std::string detail;
    };
    // The sensor field keeps its blank in the error detail, and an empty first field is reported
    // as an invalid sensor rather than as a format error.
    const Case cases[] = {
        {"DOD640-R-P-H25", "Invalid format", "DOD640-R-P-H25\nExpected pattern: " + PATTERN},
        {"DOD640-R-P-H25-30-X", "Invalid format", "DOD640-R-P-H25-30-X\nExpected pattern: " + PATTERN},
        {"DOD640--R-P-H25-30", "Invalid format", "DOD640--R-P-H25-30\nExpected pattern: " + PATTERN},
        {"", "Invalid format", "\nExpected pattern: " + PATTERN},
        // The detail shows the text as passed in, before cleaning.
        {"dod640-r\n", "Invalid format", "dod640-r\n\nExpected pattern: " + PATTERN},
        {"DOD640-X-P-H25-30", "Article number error", "invalid core type: X"},
        {"DOD640-X-Q-H25-30", "Article number error", "invalid core type: X"},
        {"DOD640-R-Q-H25-30", "Article number error", "invalid detector sensitivity: Q"},
        {"DOD640-R-P-H26-30", "Article number error", "invalid focus: H26"},
        {"DOD640-R-P-H25-8", "Article number error", "invalid framerate: 8"},
        {"DOD640 -R-P-H25-30", "Article number error", "invalid sensor: DOD640 "},
        {"-R-P-H25-30", "Article number error", "invalid sensor: "},
    };
    for (const auto& c : cases) {
        // The whole result is compared, so the message and the detail must both match the created
        // error.
        EXPECT_EQ(core::parseArticleNumber(c.text),
                  core::ValueResult<core::ArticleNumber>::createError(c.message, c.detail))
            << c.text;
    }
}

// Each field is itself a result. toString reports the first field in error (focus comes before
// frame rate), and equality compares the error contents, not only the values.
TEST(ArticleNumberTest, FieldErrorsPrintAndCompareAsErrors)
{
    core::ArticleNumber number;
    number.focus = core::ValueResult<core::Focus::Item>::createError("Focus error", "bad focus");
    number.framerate = core::ValueResult<core::Framerate::Item>::createError("Rate error", "bad rate");
    EXPECT_EQ(number.toString(), core::ValueResult<std::string>::createError("Focus error", "bad focus"));

    core::ArticleNumber same = number;
    EXPECT_EQ(same, number);
    same.focus = core::Focus::MANUAL_H25;
    EXPECT_FALSE(same == number);
}

TEST(ArticleNumberTest, DerivedFacts)
{
    EXPECT_DOUBLE_EQ(core::framerateToFps(core::Framerate::FPS_8_57), 8.57);
    EXPECT_DOUBLE_EQ(core::framerateToFps(core::Framerate::FPS_60), 60.0);
    EXPECT_TRUE(std::isnan(core::framerateToFps(static_cast<core::Framerate::Item>(3))));
    EXPECT_TRUE(std::isnan(core::framerateToFps(static_cast<core::Framerate::Item>(-1))));

    EXPECT_DOUBLE_EQ(core::sensorCintToGain(core::SensorCint::CINT_6_5_GAIN_1_00), 1.0);
    EXPECT_DOUBLE_EQ(core::sensorCintToGain(core::SensorCint::CINT_1_5_GAIN_4_30), 4.3);
    EXPECT_DOUBLE_EQ(core::sensorCintToGain(core::SensorCint::CINT_2_0_GAIN_3_00), 3.0);
    EXPECT_DOUBLE_EQ(core::sensorCintToGain(core::SensorCint::CINT_6_0_GAIN_1_00), 1.0);
    EXPECT_DOUBLE_EQ(core::sensorCintToGain(static_cast<core::SensorCint::Item>(12)), 1.0);

    using F = core::Focus;
    struct Case {
        F::Item focus;
        bool motoric;
        bool bayonet;
    };
    // E and B focus items are motoric, and only B has a bayonet; H items and out-of-range items 6
    // and -1 are neither.
    const Case cases[] = {
        {F::MANUAL_H25, false, false},           {F::MANUAL_H34, false, false},
        {F::MOTORIC_E25, true, false},           {F::MOTORIC_E34, true, false},
        {F::MOTORIC_WITH_BAYONET_B25, true, true}, {F::MOTORIC_WITH_BAYONET_B34, true, true},
        {static_cast<F::Item>(6), false, false}, {static_cast<F::Item>(-1), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::isMotoric(c.focus), c.motoric) << c.focus;
        EXPECT_EQ(F::hasBayonet(c.focus), c.bayonet) << c.focus;
    }
}

} // namespace
