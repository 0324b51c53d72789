/*
 * Checks the address range types: building a range set sorts its ranges and merges any that
 * overlap or touch, while a gap of even one address keeps them apart. It also checks containment
 * and overlap between sets and between single ranges, and the ordering of sets and ranges. The hex
 * text helpers must pad and prefix their output exactly. Parsing a "0x" text with a size must give
 * an inclusive range, or an error with a fixed message and a detail. Each test builds its own
 * values, so nothing passes from one test to another.
 */
#include <gtest/gtest.h>

#include "core/types/address_range.h"

namespace {

using core::connection::AddressRange;
using core::connection::AddressRanges;
using core::connection::parseAddressRange;
using core::connection::toHexDigits;
using core::connection::toHexString;
using AR = AddressRange;
using List = std::vector<AddressRange>;

// Each case lists ranges in any order and the sorted, merged list the set must hold afterwards;
// inclusive ends mean 0x1F and 0x20 touch, but 0x10 and 0x12 leave 0x11 uncovered.
TEST(AddressRangeTest, Normalisation)
{
    struct Case {
        List input;
        List expected;
    };
    // The bridge case shows merging is transitive: {0x4, 0x11} joins {0x0, 0x5} and {0x10, 0x15},
    // giving one range {0x0, 0x15}. The last filled case shows 0xFFFFFFFF and 0x0 are not treated
    // as adjacent.
    const Case cases[] = {
        {{{0x20, 0x2F}, {0x10, 0x14}}, {{0x10, 0x14}, {0x20, 0x2F}}},
        {{{0x10, 0x1F}, {0x20, 0x2F}}, {{0x10, 0x2F}}},                // touching
        {{{0x0, 0x10}, {0x12, 0x20}}, {{0x0, 0x10}, {0x12, 0x20}}},   // gap of one address
        {{{0x0, 0x10}, {0x2, 0x5}}, {{0x0, 0x10}}},                    // inside
        {{{0x0, 0x10}, {0x5, 0x20}}, {{0x0, 0x20}}},                   // overlapping
        {{{0x0, 0x5}, {0x10, 0x15}, {0x4, 0x11}}, {{0x0, 0x15}}},      // bridge
        {{{0x5, 0x5}, {0x5, 0x5}}, {{0x5, 0x5}}},
        {{{0xFFFFFFF0, 0xFFFFFFFF}, {0x0, 0x1}}, {{0x0, 0x1}, {0xFFFFFFF0, 0xFFFFFFFF}}}, // no wrap-around touch
        {{}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddressRanges(c.input).ranges(), c.expected);
    }
    // Adding two sets merges across the operands too: 0x7 and 0x8 are adjacent, so the sum is the
    // single range {0x0, 0xF}.
    EXPECT_EQ((AddressRanges(AR{0x0, 0x7}) + AddressRanges(AR{0x8, 0xF})).ranges(), (List{{0x0, 0xF}}));
}

// Both sides are sets: contains needs every address of the argument to be covered, and overlaps
// needs at least one shared address; an empty set on either side gives false for both.
TEST(AddressRangeTest, ContainsAndOverlaps)
{
    const AddressRanges whole(AR{0x0, 0xF});
    const AddressRanges split(List{{0x0, 0x7}, {0x9, 0xF}});
    const AddressRanges empty;
    EXPECT_TRUE(whole.contains(whole));
    EXPECT_FALSE(whole.contains(empty));
    EXPECT_FALSE(empty.contains(whole));
    EXPECT_TRUE(whole.contains(AddressRanges(List{{0x2, 0x3}, {0x8, 0x9}})));
    // split leaves 0x8 uncovered, so {0x6, 0xA} is not contained even though both of its ends are.
    EXPECT_FALSE(split.contains(AddressRanges(AR{0x6, 0xA})));
    EXPECT_TRUE(split.contains(AddressRanges(List{{0x1, 0x2}, {0xA, 0xF}})));

    EXPECT_FALSE(whole.overlaps(AddressRanges(AR{0x10, 0x1F})));
    // Shared end points count, because ranges are inclusive: 0xF lies in both sets.
    EXPECT_TRUE(whole.overlaps(AddressRanges(AR{0xF, 0x10})));
    EXPECT_FALSE(whole.overlaps(empty));
    EXPECT_FALSE(split.overlaps(AddressRanges(AR{0x8, 0x8})));
    // Only the last range of the argument meets the set, at the single address 0x30, and that is
    // enough.
    EXPECT_TRUE(AddressRanges(AR{0x20, 0x30}).overlaps(AddressRanges(List{{0x0, 0x1}, {0x30, 0x40}})));

    EXPECT_TRUE((AR{0x10, 0x1F}.contains(AR{0x10, 0x1F})));
    EXPECT_FALSE((AR{0x10, 0x1F}.overlaps(AR{0x20, 0x2F})));
}

// Sets order by how many ranges they hold before their bounds: one range sorts before two even
// though 0xF0 > 0x0. With equal counts, the start is compared first and then the end, so {0x10,
// 0x20} < {0x11, 0x12}.
TEST(AddressRangeTest, Ordering)
{
    EXPECT_TRUE(AddressRanges(AR{0xF0, 0xFF}) < AddressRanges(List{{0x0, 0x1}, {0x5, 0x6}}));
    EXPECT_TRUE(AddressRanges(AR{0x10, 0x1F}) < AddressRanges(AR{0x10, 0x20}));
    EXPECT_TRUE(AddressRanges(AR{0x10, 0x20}) < AddressRanges(AR{0x11, 0x12}));
    EXPECT_FALSE(AddressRanges(AR{0x10, 0x20}) < AddressRanges(AR{0x10, 0x20}));
    EXPECT_TRUE((AR{0x10, 0x1F} < AR{0x10, 0x20}));
}

// toHexDigits pads to an even digit count in upper case and adds "0x" only when asked: 0xABC gives
// "0ABC" and 0x5 gives "0x05". toHexString always gives eight digits with the prefix.
TEST(AddressRangeTest, HexTexts)
{
    EXPECT_EQ(toHexDigits(std::uint32_t{0}, false), "00");
    EXPECT_EQ(toHexDigits(std::uint32_t{0}, true), "0x00");
    EXPECT_EQ(toHexDigits(std::uint32_t{0x5}, true), "0x05");
    EXPECT_EQ(toHexDigits(std::uint32_t{0xABC}, false), "0ABC");
    EXPECT_EQ(toHexDigits(std::uint32_t{0x1234}, false), "1234");
    EXPECT_EQ(toHexDigits(std::uint8_t{0xFF}, true), "0xFF");
    EXPECT_EQ(toHexDigits(std::uint8_t{0xab}, false), "AB");
    EXPECT_EQ(toHexString(0), "0x00000000");
    EXPECT_EQ(toHexString(0x1A), "0x0000001A");
    EXPECT_EQ(toHexString(0xFFFFFFFF), "0xFFFFFFFF");
    EXPECT_EQ((AR{0x0, 0xFF}).toString(), "[0x00000000 - 0x000000FF]");
}

// detail holds the expected error detail and expected holds the range on success; the end is start
// + size - 1, so "0x10" with size 16 gives {0x10, 0x1F}.
TEST(AddressRangeTest, Parse)
{
    struct Case {
        std::string text;
        std::uint32_t size;
        std::string detail; // empty: success
        AR expected;
    };
    const std::string noPrefix = "address range does not start with 0x";
    const std::string noConvert = "address range failed to convert to uint32_t";
    // The successful cases show that an upper-case X, underscores and extra leading zeros beyond
    // eight digits are all accepted.
    const Case cases[] = {
        {"0x10", 16, "", {0x10, 0x1F}},
        {"0X0000_0010", 1, "", {0x10, 0x10}},
        {"0xFFFFFFF0", 0x20, "", {0xFFFFFFF0, 0xFFFFFFF0}},
        {"0x00000000ab", 2, "", {0xAB, 0xAC}},
        {"10", 1, noPrefix, {}},
        {"", 1, noPrefix, {}},
        {"___", 1, noPrefix, {}},
        {"0", 1, noPrefix, {}},
        {"0x", 1, noConvert, {}},
        {"0x1G", 1, noConvert, {}},
        {"0x100000000", 1, noConvert, {}},
        {"0x 1", 1, noConvert, {}},
    };
    // Texts without a leading "0x" fail on the prefix check; texts with the prefix but no digits,
    // a bad digit, a value above 32 bits or a blank fail the conversion.
    for (const auto& c : cases) {
        const auto result = parseAddressRange(c.text, c.size);
        if (c.detail.empty()) {
            ASSERT_TRUE(result.isOk()) << c.text;
            EXPECT_EQ(result.value(), c.expected) << c.text;
        } else {
            // Every parse error carries the same message and no specific info; only the detail
            // tells the two failures apart.
            EXPECT_EQ(result.getMessage(), "Failed to parse addressrange!") << c.text;
            EXPECT_EQ(result.getDetail(), c.detail) << c.text;
            EXPECT_EQ(result.getSpecificInfo(), nullptr);
        }
    }
}

} // namespace
