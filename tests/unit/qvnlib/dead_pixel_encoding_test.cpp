#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qvnlib/dead_pixels.h"

namespace {

using core::DeadPixel;
using core::DeadPixelReplacementRecord;
using core::DeadPixels;
using core::PixelCoordinates;
using Bytes = std::vector<std::uint8_t>;

PixelCoordinates rc(std::uint32_t row, std::uint32_t column)
{
    return PixelCoordinates{row, column};
}

DeadPixel dead(PixelCoordinates at, std::vector<PixelCoordinates> replacements = {})
{
    DeadPixel pixel(at);
    pixel.replacements = std::move(replacements);
    return pixel;
}

DeadPixels listOf(const std::vector<DeadPixel>& pixels)
{
    DeadPixels list;
    for (const DeadPixel& pixel : pixels) {
        EXPECT_TRUE(list.insertDeadPixel(pixel).isOk()) << pixel.coordinates.toString();
    }
    return list;
}

TEST(DeadPixelEncodingTest, SharedReplacementGoldenImages)
{
    const DeadPixels list = listOf({dead(rc(0, 1), {rc(0, 2)}), dead(rc(0, 3), {rc(0, 2)})});
    EXPECT_EQ(list.serializePixels(), (Bytes{0x02, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(list.serializeReplacements(),
              (Bytes{0x01, 0x00, 0x01, 0x00, 0x10, 0x03, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));

    const DeadPixels empty;
    EXPECT_EQ(empty.serializePixels(), Bytes(4, 0));
    EXPECT_EQ(empty.serializeReplacements(), Bytes(8, 0));
}

TEST(DeadPixelEncodingTest, ChainedReplacementsTakeSlotAOnceAndSlotBOnce)
{
    // Replacements {0, 2}, {2, 4}, {4, 6} of row 0 link four table entries into one chain.
    const DeadPixels list = listOf({dead(rc(0, 1), {rc(0, 0), rc(0, 2)}), dead(rc(0, 3), {rc(0, 2), rc(0, 4)}),
                                    dead(rc(0, 5), {rc(0, 4), rc(0, 6)})});
    // Slots A/B per entry: 0/-, 1/0, 2/1, -/2.
    EXPECT_EQ(list.serializeReplacements(), (Bytes{
                                                0x00, 0x00, 0x00, 0x00, 0x10, 0x01, 0x00, 0x00, // column 0
                                                0x00, 0x00, 0x11, 0x00, 0x10, 0x03, 0x00, 0x00, // column 2
                                                0x01, 0x00, 0x21, 0x00, 0x10, 0x05, 0x00, 0x00, // column 4
                                                0x02, 0x00, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, // column 6
                                                0,    0,    0,    0,    0,    0,    0,    0,
                                            }));
}

TEST(DeadPixelEncodingTest, SerialisersRefuseWhatTheFormatCannotHold)
{
    DeadPixels invalid;
    invalid.pixels.insert(dead(rc(0, 1), {rc(0, 1)})); // set directly, bypassing validation
    EXPECT_THROW(invalid.serializeReplacements(), std::invalid_argument);

    // Table pixel numbers have 24 bits: a truncated number would name another pixel.
    DeadPixels large;
    large.size = {5000, 5000};
    ASSERT_TRUE(large.insertDeadPixel(dead(rc(4000, 0), {rc(4000, 1)})).isOk());
    EXPECT_EQ(large.serializePixels().size(), 8u);
    EXPECT_THROW(large.serializeReplacements(), std::out_of_range);
}

TEST(DeadPixelEncodingTest, FromDeviceDataAssemblesAndChecks)
{
    using R = DeadPixelReplacementRecord;
    const std::vector<DeadPixel> two = {DeadPixel(rc(0, 3)), DeadPixel(rc(0, 1))};

    // One entry naming a dead pixel in both slots gives it the replacement once; an entry without
    // indices contributes nothing; area order need not be ascending.
    const auto assembled = DeadPixels::fromDeviceData(
        two, {R{rc(0, 2), 0, 1}, R{rc(0, 4), 0, 0}, R{rc(9, 9), std::nullopt, std::nullopt}});
    ASSERT_TRUE(assembled.isOk()) << assembled.getDetail();
    EXPECT_EQ(assembled.value(), listOf({dead(rc(0, 1), {rc(0, 2)}), dead(rc(0, 3), {rc(0, 2), rc(0, 4)})}));

    struct Case {
        const char* name;
        std::vector<DeadPixel> pixels;
        std::vector<R> records;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"index A", two, {R{rc(0, 2), 2, std::nullopt}}, "Invalid replacement index A: 2"},
        {"index B", two, {R{rc(0, 2), 0, 7}}, "Invalid replacement index B: 7"},
        {"three replacements", two, {R{rc(0, 2), 0, 1}, R{rc(0, 4), 0, std::nullopt}, R{rc(0, 0), std::nullopt, 0}},
         "More than 2 replacements for one pixel"},
        {"duplicate", {DeadPixel(rc(0, 3)), DeadPixel(rc(0, 3))}, {}, "Coordinates duplicity: [r:0, c:3]"},
        {"validation detail", two, {R{rc(0, 1), 0, std::nullopt}}, "replacement cannot use dead pixel: [r:0, c:1]"},
        {"outside 640 x 480", {DeadPixel(rc(480, 0))}, {}, "[r:480, c:0]"},
        {"too many", std::vector<DeadPixel>(65536, DeadPixel(rc(0, 0))), {},
         "too many dead pixels: 65536 max allowed: 65535"},
    };
    for (const Case& c : cases) {
        const auto result = DeadPixels::fromDeviceData(c.pixels, c.records);
        EXPECT_EQ(result.getMessage(), "Invalid dead pixels data!") << c.name;
        EXPECT_EQ(result.getDetail(), c.detail) << c.name;
        EXPECT_EQ(result.getSpecificInfo(), nullptr) << c.name;
    }
}

} // namespace
