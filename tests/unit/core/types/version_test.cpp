/*
 * Tests parsing, printing and ordering of three-part versions. The accepted rows show that the
 * parser skips whitespace, allows a leading sign and ignores trailing text after each number. They
 * also show that a negative value is kept as its unsigned 32-bit pattern. The rejected rows pin
 * the exact error title and detail for a wrong part count, a non-number and a value out of range.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/types/version.h"

namespace {

TEST(VersionTest, ParseAccepts)
{
    struct Case {
        std::string text;
        std::string printed;
    };
    // -1 prints as 4294967295 and -2147483648 as 2147483648, the unsigned 32-bit patterns of those
    // values; leading zeros are dropped when printed.
    const Case cases[] = {
        {"1.10.0", "1.10.0"},
        {" 1.+2.3abc", "1.2.3"},
        {"-1.0.0", "4294967295.0.0"},
        {"3rc1.\t 4.5 ", "3.4.5"},
        {"2147483647.-2147483648.0", "2147483647.2147483648.0"},
        {"0007.08.009", "7.8.9"},
    };
    for (const auto& c : cases) {
        const auto result = core::parseVersion(c.text);
        ASSERT_TRUE(result.isOk()) << c.text << ": " << result.getDetail();
        EXPECT_EQ(core::versionToString(result.value()), c.printed) << c.text;
    }
    EXPECT_EQ(core::parseVersion("1.10.0").value(), core::Version(1, 10, 0));
}

TEST(VersionTest, ParseRejects)
{
    const std::string notIntegers = "One or more parts are not valid integers.";
    const std::string outOfRange = "One or more parts are out of range.";
    struct Case {
        std::string text;
        std::string detail;
    };
    // The count comes from splitting on dots, so the empty text still gives one part. Range is
    // judged against a signed 32-bit int: 2147483648 and -2147483649 are refused even though a
    // part prints up to 4294967295.
    const Case cases[] = {
        {"1.2", "parts: 2 expected: 3"},
        {"1.2.3.4", "parts: 4 expected: 3"},
        {"", "parts: 1 expected: 3"},
        {"1..3", notIntegers},
        {"1.x.3", notIntegers},
        {"1.2.", notIntegers},
        {"1.+-2.3", notIntegers},
        {"1.2.99999999999", outOfRange},
        {"1.2.2147483648", outOfRange},
        {"1.2.-2147483649", outOfRange},
        {"1.2.99999999999999999999999999", outOfRange},
        // The first number that fails decides.
        {"99999999999.x.0", outOfRange},
        {"x.99999999999.0", notIntegers},
    };
    for (const auto& c : cases) {
        const auto result = core::parseVersion(c.text);
        EXPECT_EQ(result, core::ValueResult<core::Version>::createError("Invalid version format!", c.detail))
            << c.text;
    }
}

TEST(VersionTest, ComparesNumbersInOrder)
{
    // Comparison is numeric per part, not textual: 8 is below 10 although "8" sorts after "10".
    EXPECT_LT(core::Version(2, 1, 8), core::Version(2, 1, 10));
    EXPECT_GT(core::Version(2, 2, 0), core::Version(2, 1, 99));
    EXPECT_GT(core::Version(10, 0, 0), core::Version(9, 9, 9));
    // A part of 4294967295 still ranks above 1, so parts compare as unsigned.
    EXPECT_GT(core::Version(4294967295u, 0, 0), core::Version(1, 0, 0));
    EXPECT_EQ(core::Version(1, 2, 3), core::Version(1, 2, 3));
    EXPECT_NE(core::Version(1, 2, 3), core::Version(1, 2, 4));
    EXPECT_LE(core::Version(1, 2, 3), core::Version(1, 2, 3));
}

} // namespace
