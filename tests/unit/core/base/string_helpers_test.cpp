/*
 * Checks the string helpers against fixed cases. Joining puts a separator between parts, and
 * upper-casing keeps only printable ASCII whatever the locale. The other helpers left-pad to a
 * width, read a leading 32-bit number with a NumberError status, and split on a character.
 */
#include <clocale>
#include <cstdint>
#include <locale>

#include <gtest/gtest.h>

#include "core/base/string_helpers.h"

namespace {

TEST(StringHelpersTest, JoinStrings)
{
    // An empty list gives an empty string, the separator goes only between parts, and an empty
    // part still sits between two separators, as in "a--b".
    EXPECT_EQ(core::joinStrings({}, "-"), "");
    EXPECT_EQ(core::joinStrings({"only"}, "-"), "only");
    EXPECT_EQ(core::joinStrings({"DOD640", "R", "P", "H25", "30"}, "-"), "DOD640-R-P-H25-30");
    EXPECT_EQ(core::joinStrings({"a", "", "b"}, "-"), "a--b");
    EXPECT_EQ(core::joinStrings({"a", "b"}, ", "), "a, b");
}

TEST(StringHelpersTest, ToPrintableUpperUsesAsciiWhateverTheLocale)
{
    // A Latin-1 locale would count 0xE9 as printable and upper-case it to 0xC9; the helper must not.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The name is copied because a later setlocale call may overwrite the returned string; it is
    // restored at the end so that later tests do not run under the Latin-1 ctype.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "C.UTF-8");
    // Only LC_CTYPE changes, since that category governs the character classification and case
    // mapping under test.
    std::setlocale(LC_CTYPE, "en_US.ISO-8859-1");

    struct Case {
        std::string input;
        std::string expected;
    };
    // Control bytes (CR, LF, tab, NUL, DEL) and every byte above 0x7f are dropped, not replaced,
    // while spaces and ASCII punctuation stay; "caf\xc3\xa9 z\xe9" loses its three high bytes and
    // becomes "CAF Z".
    const Case cases[] = {
        {"abc\r\n", "ABC"},
        {" a b ", " A B "},
        {std::string(4, '\0'), ""},
        {"x\ty\x7f", "XY"},
        {"caf\xc3\xa9 z\xe9", "CAF Z"},
        {"Serial-12ab", "SERIAL-12AB"},
        {"~{}", "~{}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::toPrintableUpper(c.input), c.expected) << c.input;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(StringHelpersTest, PadLeft)
{
    // Padding only reaches the width: strings as long or longer are returned unchanged, and a
    // negative width changes nothing.
    EXPECT_EQ(core::padLeft("7", '0', 3), "007");
    EXPECT_EQ(core::padLeft("1234", '0', 3), "1234");
    EXPECT_EQ(core::padLeft("12", '0', 2), "12");
    EXPECT_EQ(core::padLeft("", '0', 2), "00");
    EXPECT_EQ(core::padLeft("5", '0', -1), "5");
}

TEST(StringHelpersTest, ReadLeadingInt32)
{
    using core::NumberError;
    struct Case {
        const char* text;
        NumberError error;
        std::int32_t number;
    };
    // Leading whitespace and one sign are skipped, and reading stops at the first non-digit, so "
    // +12x" gives 12. INT32_MIN is accepted while 2147483648, one past INT32_MAX, is out of range.
    // On any error the number keeps its earlier -1.
    const Case cases[] = {
        {"  +12x", NumberError::NONE, 12},
        {"\t\r\n7", NumberError::NONE, 7},
        {"-0", NumberError::NONE, 0},
        {"-2147483648", NumberError::NONE, INT32_MIN},
        {"2147483648", NumberError::OUT_OF_RANGE, -1},
        {"99999999999999999999999", NumberError::OUT_OF_RANGE, -1},
        {"", NumberError::NOT_A_NUMBER, -1},
        {" ", NumberError::NOT_A_NUMBER, -1},
        {"- 1", NumberError::NOT_A_NUMBER, -1},
        {"x1", NumberError::NOT_A_NUMBER, -1},
    };
    for (const auto& c : cases) {
        std::int32_t number = -1;
        EXPECT_EQ(core::readLeadingInt32(c.text, number), c.error) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}

TEST(StringHelpersTest, ReadLeadingUint32ReadsAsStrtoulWould)
{
    using core::NumberError;
    struct Case {
        const char* text;
        NumberError error;
        std::uint32_t number;
    };
    // As with strtoul, a minus sign negates modulo 2^32: "-1" gives 4294967295 and "-4294967295"
    // gives 1. A magnitude above UINT32_MAX is out of range with either sign, and on any error the
    // number keeps its earlier 7.
    const Case cases[] = {
        {" +12x", NumberError::NONE, 12},
        {"4294967295", NumberError::NONE, UINT32_MAX},
        {"-1", NumberError::NONE, UINT32_MAX}, // negated modulo 2^32
        {"-4294967295", NumberError::NONE, 1},
        {"4294967296", NumberError::OUT_OF_RANGE, 7},
        {"-4294967296", NumberError::OUT_OF_RANGE, 7},
        {"", NumberError::NOT_A_NUMBER, 7},
        {"+", NumberError::NOT_A_NUMBER, 7},
    };
    for (const auto& c : cases) {
        std::uint32_t number = 7;
        EXPECT_EQ(core::readLeadingUint32(c.text, number), c.error) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
}

TEST(StringHelpersTest, SplitTextKeepsEmptyParts)
{
    using Parts = std::vector<std::string_view>;
    // Every separator splits, so n separators give n+1 parts: "." gives two empty parts and ""
    // gives one.
    EXPECT_EQ(core::splitText("1.2.3", '.'), (Parts{"1", "2", "3"}));
    EXPECT_EQ(core::splitText("1..2", '.'), (Parts{"1", "", "2"}));
    EXPECT_EQ(core::splitText(".", '.'), (Parts{"", ""}));
    EXPECT_EQ(core::splitText("", '.'), (Parts{""}));
}

} // namespace
