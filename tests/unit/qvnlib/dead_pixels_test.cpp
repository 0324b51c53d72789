/*
 * Tests the dead-pixel list model. DeadPixel's add and remove of replacements are covered first.
 * DeadPixels' insertDeadPixel and eraseDeadPixel, validate, equality, getDeadPixels and
 * recomputeReplacements follow. insertDeadPixel runs validate on the would-be contents and leaves
 * the list untouched on any refusal. validate returns the replacement records that the device
 * encoding writes. Several tests write pixels directly through setOf to plant contents the checked
 * API would refuse.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "logging/logging.h"
#include "qvnlib/dead_pixels.h"
#include "support/dead_pixel_builders.h"
#include "support/log_capture.h"

namespace {

using qvnlib::DeadPixel;
using qvnlib::DeadPixelReplacementRecord;
using qvnlib::DeadPixels;
using qvnlib::DeadPixelSet;
using core::PixelCoordinates;

using testing_support::dead;
using testing_support::rc;

// Builds the raw set directly, with no validation and no sorting of replacement lists.
DeadPixelSet setOf(std::vector<DeadPixel> pixels)
{
    return DeadPixelSet(pixels.begin(), pixels.end());
}

// addReplacement refuses a duplicate and a third entry, and inserts in row-then-column order.
TEST(DeadPixelTest, AddReplacementKeepsAtMostTwoDistinctSorted)
{
    DeadPixel pixel(rc(3, 3));
    EXPECT_TRUE(pixel.addReplacement(rc(5, 1)));
    EXPECT_FALSE(pixel.addReplacement(rc(5, 1)));
    EXPECT_TRUE(pixel.addReplacement(rc(2, 9))); // the row decides before the column
    EXPECT_EQ(pixel.replacements, (std::vector{rc(2, 9), rc(5, 1)}));
    EXPECT_FALSE(pixel.addReplacement(rc(0, 0))); // would sort first, but two are held
    EXPECT_EQ(pixel.replacements, (std::vector{rc(2, 9), rc(5, 1)}));
}

TEST(DeadPixelTest, RemoveReplacementTakesFirstEqualEntryOnly)
{
    // The dead() builder keeps the given order and duplicates. Removing (1, 1) drops its first
    // copy and leaves the later one.
    DeadPixel pixel = dead(rc(0, 0), {rc(1, 1), rc(0, 1), rc(1, 1)});
    EXPECT_TRUE(pixel.removeReplacement(rc(1, 1)));
    EXPECT_EQ(pixel.replacements, (std::vector{rc(0, 1), rc(1, 1)}));
    EXPECT_FALSE(pixel.removeReplacement(rc(7, 7)));
}

TEST(DeadPixelsTest, DefaultsTo640x480AndGetDeadPixelsNormalisesCopies)
{
    DeadPixels list;
    EXPECT_EQ(list.size.width, 640u);
    EXPECT_EQ(list.size.height, 480u);
    EXPECT_EQ(list.count(), 0u);

    // Raw contents set directly: the copies drop duplicates and a third entry, and come out sorted.
    list.pixels = setOf(
        {dead(rc(4, 0), {rc(5, 0), rc(3, 0), rc(5, 0)}), dead(rc(1, 1), {rc(9, 9), rc(0, 0), rc(2, 2)})});
    // Copies are normalised, but the list's own entries are not.
    const std::vector<DeadPixel> copies = list.getDeadPixels();
    ASSERT_EQ(copies.size(), 2u);
    // (2, 2) is dropped even though it sorts before (9, 9). The first two distinct replacements in
    // stored order are kept, then sorted.
    EXPECT_EQ(copies[0], dead(rc(1, 1), {rc(0, 0), rc(9, 9)}));
    EXPECT_EQ(copies[1], dead(rc(4, 0), {rc(3, 0), rc(5, 0)}));
    EXPECT_EQ(list.pixels.begin()->replacements.size(), 3u); // the list itself is untouched
}

TEST(DeadPixelsTest, InsertReplacesEntryAndStopsPixelServingAsReplacement)
{
    DeadPixels list;
    ASSERT_TRUE(list.insertDeadPixel(dead(rc(10, 10), {rc(10, 9), rc(9, 10)})).isOk());
    ASSERT_TRUE(list.insertDeadPixel(dead(rc(20, 20), {rc(19, 20)})).isOk());

    // Same coordinates again: the replacements are replaced entirely and come out sorted.
    ASSERT_TRUE(list.insertDeadPixel(dead(rc(10, 10), {rc(11, 10), rc(10, 11)})).isOk());
    // A pixel used as replacement becomes dead: the other dead pixel loses that replacement only.
    ASSERT_TRUE(list.insertDeadPixel(dead(rc(11, 10))).isOk());

    // (10, 10)'s new replacements sorted to {(10, 11), (11, 10)}. Then (11, 10) died, leaving only
    // (10, 11).
    DeadPixels expected;
    expected.pixels = setOf({dead(rc(10, 10), {rc(10, 11)}), dead(rc(11, 10)), dead(rc(20, 20), {rc(19, 20)})});
    EXPECT_EQ(list, expected);

    EXPECT_TRUE(list.eraseDeadPixel(rc(11, 10)));
    EXPECT_FALSE(list.eraseDeadPixel(rc(11, 10)));
    EXPECT_EQ(list.count(), 2u);
    // The first entry in the set is (10, 10), which keeps its replacement after (11, 10) is
    // erased.
    EXPECT_EQ(list.pixels.begin()->replacements, std::vector{rc(10, 11)}); // erase touches no other entry
}

TEST(DeadPixelsTest, FailedInsertLeavesListUnchanged)
{
    DeadPixels list;
    ASSERT_TRUE(list.insertDeadPixel(dead(rc(0, 1), {rc(0, 2)})).isOk());
    ASSERT_TRUE(list.insertDeadPixel(dead(rc(0, 3), {rc(0, 2)})).isOk());
    // The snapshot every failed insert must leave the list equal to.
    const DeadPixels before = list;

    struct Case {
        DeadPixel inserted;
        std::string message;
        std::string detail;
    };
    // (0, 2) already serves two dead pixels, so a third user gives 3 against the limit of 2.
    // Column 640 is one past the 640-wide default sensor.
    const std::vector<Case> cases = {
        {dead(rc(5, 5), {rc(0, 1)}), "Dead pixel not found!", ""},
        {dead(rc(5, 5), {rc(5, 5)}), "Invalid replacement!", "replacement cannot use dead pixel: [r:5, c:5]"},
        {dead(rc(0, 640)), "Invalid coordinates!", "[r:0, c:640]"},
        {dead(rc(1, 2), {rc(0, 2)}), "Invalid replacements!", "replacement for too many ded pixels: 3 max allowed: 2"},
        {dead(rc(0, 1), {rc(0, 0), rc(0, 2), rc(1, 1)}), "Invalid replacements!",
         "too many replacements: 3 max allowed: 2"},
    };
    for (const Case& c : cases) {
        const core::VoidResult result = list.insertDeadPixel(c.inserted);
        EXPECT_EQ(result.getMessage(), c.message) << c.inserted.coordinates.toString();
        EXPECT_EQ(result.getDetail(), c.detail);
        EXPECT_EQ(result.getSpecificInfo(), nullptr);
        EXPECT_EQ(list, before);
    }
}

// Each case is checked against size {8, 4}, so rows run 0 to 3 and columns 0 to 7.
TEST(DeadPixelsTest, ValidateChecksInOrderAndBuildsRecords)
{
    DeadPixels list;
    list.size = {8, 4};
    struct Case {
        const char* name;
        DeadPixelSet candidate;
        std::string message; // empty for success
        std::string detail;
    };
    // In "first failing pixel wins", (0, 0) comes first in the set, so its out-of-range
    // replacement (9, 9) is reported before the out-of-range pixel (3, 9).
    const std::vector<Case> cases = {
        {"empty", {}, "", ""},
        {"row outside", setOf({dead(rc(4, 0))}), "Invalid coordinates!", "[r:4, c:0]"},
        {"unsorted", setOf({dead(rc(1, 1), {rc(2, 2), rc(0, 0)})}), "Invalid replacement!",
         "replacements of dead pixels not sorted"},
        {"three", setOf({dead(rc(1, 1), {rc(0, 0), rc(0, 1), rc(0, 2)})}), "Invalid replacements!",
         "too many replacements: 3 max allowed: 2"},
        {"replacement outside", setOf({dead(rc(1, 1), {rc(0, 8)})}), "Invalid coordinates!", "[r:0, c:8]"},
        {"replacement dead", setOf({dead(rc(1, 1), {rc(1, 2)}), dead(rc(1, 2))}), "Invalid replacement!",
         "replacement cannot use dead pixel: [r:1, c:2]"},
        {"first failing pixel wins", setOf({dead(rc(0, 0), {rc(9, 9)}), dead(rc(3, 9))}), "Invalid coordinates!",
         "[r:9, c:9]"},
        {"same replacement twice counts twice",
         setOf({dead(rc(1, 1), {rc(0, 0), rc(0, 0)}), dead(rc(1, 0), {rc(0, 0)})}), "Invalid replacements!",
         "replacement for too many ded pixels: 3 max allowed: 2"},
    };
    for (const Case& c : cases) {
        const auto result = list.validate(c.candidate);
        // A success has an empty message by this convention and must also carry an empty detail.
        EXPECT_EQ(result.isOk() ? "" : result.getMessage(), c.message) << c.name;
        EXPECT_EQ(result.getDetail(), c.detail) << c.name;
    }

    // Records ascend by replacement coordinates; users are positions in ascending dead-pixel order.
    const auto records = list.validate(
        setOf({dead(rc(0, 1), {rc(0, 0), rc(0, 2)}), dead(rc(0, 3), {rc(0, 2), rc(0, 4)}),
               dead(rc(2, 0), {rc(1, 0)})}));
    ASSERT_TRUE(records.isOk());
    using R = DeadPixelReplacementRecord;
    // Positions are (0, 1) = 0, (0, 3) = 1 and (2, 0) = 2. (0, 2) serves positions 0 and 1, so it
    // alone fills both slots.
    EXPECT_EQ(records.value(), (std::vector<R>{{rc(0, 0), 0, std::nullopt},
                                               {rc(0, 2), 0, 1},
                                               {rc(0, 4), 1, std::nullopt},
                                               {rc(1, 0), 2, std::nullopt}}));
}

TEST(DeadPixelsTest, ValidateRefusesMoreDeadPixelsThan16BitPositions)
{
    DeadPixels list;
    // 1000 x 1000 holds enough pixels for 65536 distinct dead pixels.
    list.size = {1000, 1000};
    for (const std::size_t count : {std::size_t{65535}, std::size_t{65536}}) {
        DeadPixelSet candidate;
        for (std::uint32_t k = 0; k < count; ++k) {
            // k / 1000 and k % 1000 produce row-major order, so inserting at end() always appends
            // in sorted position.
            candidate.insert(candidate.end(), DeadPixel(rc(k / 1000, k % 1000)));
        }
        // The last pixel has a replacement, so a wrapped position would show in its record.
        auto last = candidate.extract(std::prev(candidate.end()));
        last.value().replacements = {rc(999, 999)};
        candidate.insert(std::move(last));

        const auto result = list.validate(candidate);
        if (count == 65535) {
            ASSERT_TRUE(result.isOk());
            // With 65535 pixels the last position is 65534, which still fits 16 bits unwrapped.
            EXPECT_EQ(result.value().back().indexA, std::uint16_t{65534});
        } else {
            EXPECT_EQ(result.getMessage(), "Invalid replacements!");
            EXPECT_EQ(result.getDetail(), "too many dead pixels: 65536 max allowed: 65535");
        }
    }
}

TEST(DeadPixelsTest, EqualityComparesSizeAndReplacementLists)
{
    DeadPixels a;
    a.pixels = setOf({dead(rc(1, 1), {rc(0, 1)})});
    DeadPixels b = a;
    EXPECT_EQ(a, b);
    // Swapped width and height make the lists unequal although the pixels match.
    b.size = {480, 640};
    EXPECT_NE(a, b);
    b = a;
    b.pixels = setOf({dead(rc(1, 1), {rc(0, 2)})});
    EXPECT_NE(a, b);
    b.pixels = setOf({dead(rc(1, 1), {rc(0, 1), rc(0, 2)})});
    EXPECT_NE(a, b);
}

TEST(DeadPixelsTest, RecomputeGivesEachDeadPixelOneReplacement)
{
    DeadPixels list;
    // Recomputing an empty list leaves it empty without error.
    list.recomputeReplacements();
    EXPECT_EQ(list.count(), 0u);

    // Old replacements are dropped; a row of two is replaced from above, a corner from the right.
    ASSERT_TRUE(list.insertDeadPixel(dead(rc(5, 5), {rc(6, 6), rc(7, 7)})).isOk());
    ASSERT_TRUE(list.insertDeadPixel(dead(rc(5, 6))).isOk());
    ASSERT_TRUE(list.insertDeadPixel(dead(rc(0, 0))).isOk());
    list.recomputeReplacements();

    DeadPixels expected;
    expected.pixels = setOf({dead(rc(0, 0), {rc(0, 1)}), dead(rc(5, 5), {rc(4, 5)}), dead(rc(5, 6), {rc(4, 6)})});
    EXPECT_EQ(list, expected);
}

TEST(DeadPixelsTest, RecomputeLeavesListUnchangedWhenTooFewHealthyPixels)
{
    testing_support::LogCapture capture;
    // Capture runs at DEBUG level, since the refusal below is only logged at that level.
    logging::LoggingSettings settings{logging::DEBUG, logging::DEBUG, {}};
    logging::initLogging(&settings);

    DeadPixels list;
    list.size = {2, 2};
    ASSERT_TRUE(list.insertDeadPixel(dead(rc(0, 0), {rc(1, 1)})).isOk());
    ASSERT_TRUE(list.insertDeadPixel(dead(rc(0, 1), {rc(1, 1)})).isOk());
    ASSERT_TRUE(list.insertDeadPixel(dead(rc(1, 0))).isOk());
    const DeadPixels before = list;

    list.recomputeReplacements(); // three dead pixels, one healthy pixel serving at most two
    // On failure the list keeps its old replacements; nothing is returned or thrown, only the log
    // line shows it.
    EXPECT_EQ(list, before);
    EXPECT_NE(capture.text().find("[CORE_PROPERTIES][DEBUG] Invalid replacements!no replacement assignment"),
              std::string::npos)
        << capture.text();
}

} // namespace
