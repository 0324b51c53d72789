#include <cstdint>
#include <iomanip>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "core/base/format.h"

namespace {

using core::format;

TEST(FormatTest, PlaceholdersAndArguments)
{
    struct Case {
        std::string got;
        std::string expected;
    };
    const Case cases[] = {
        {format("", 1, 2), ""},
        {format("no placeholder", 1, "x"), "no placeholder"},
        {format("{}.{}.{}", 1u, 10u, 0u), "1.10.0"},
        {format("timedout: {}ms", std::int64_t{100}), "timedout: 100ms"},
        // Surplus placeholders stay literally.
        {format("RUDE response error code: {} - {} address: {}", 5, std::string("WRONG_ADDRESS")),
         "RUDE response error code: 5 - WRONG_ADDRESS address: {}"},
        // Surplus arguments are dropped.
        {format("{} and {}", 1, 2, 3), "1 and 2"},
        // A placeholder inside an argument is inserted unchanged.
        {format("a{}b{}", std::string("{}"), 7), "a{}b7"},
        // Braces next to a placeholder are ordinary characters; braces with content are text.
        {format("{{}}", 4), "{4}"},
        {format("{ } {0} {}", 4), "{ } {0} 4"},
        {format("{", 1), "{"},
        {format("}{", 1), "}{"},
        {format("x{}", std::string_view("view")), "xview"},
        {format("{}", "c text"), "c text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(FormatTest, ArgumentPrinting)
{
    EXPECT_EQ(format("{}", 0.1), "0.1");
    EXPECT_EQ(format("{}", 1.0f / 3.0f), "0.333333");
    EXPECT_EQ(format("{} {} {} {} {}", 0.5, 100.0, 1234567.0, 0.0001, 0.00001),
              "0.5 100 1.23457e+06 0.0001 1e-05");
    // 8-bit integers print as the character itself.
    EXPECT_EQ(format("{}{}{}", std::uint8_t{65}, static_cast<signed char>(66), 'C'), "ABC");
    EXPECT_EQ(format("{}", std::uint8_t{7}), std::string(1, '\x07'));
    EXPECT_EQ(format("{} {} {}", std::int16_t{-3}, std::uint64_t{18446744073709551615ull}, -42),
              "-3 18446744073709551615 -42");
    enum Plain { A = 0, B = 12 };
    EXPECT_EQ(format("{}", B), "12");
    // A manipulator takes a placeholder, writes nothing and affects later arguments of the same call.
    EXPECT_EQ(format("{}{} {}", std::hex, 255, 255), "ff ff");
    EXPECT_EQ(format("{}", 255), "255");
}

TEST(FormatTest, IgnoresGlobalLocale)
{
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return '\''; }
        std::string do_grouping() const override { return "\3"; }
        char do_decimal_point() const override { return ','; }
    };
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));
    EXPECT_EQ(format("{} {}", 1234567, 0.5), "1234567 0.5");
    std::locale::global(previous);
}

} // namespace
