/*
 * Tests the device images of a dead-pixel list. serializePixels and serializeReplacements write a
 * pixel-number list and a replacement table. readPixelNumbers and readReplacementTable decode
 * those images from a DeadPixelByteSource, and fromDeviceData assembles the decoded numbers and
 * records back into a DeadPixels list. DeviceArea stands in for a device area: a byte vector
 * handed out front to back that fails like a transfer when read past its end. The round-trip
 * helper chains serialise, read and assemble in that order and compares the result with the
 * starting list. Every refusal is checked by message, detail and a null specific info.
 */
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/result_device_info.h"
#include "core/base/progress_notifier.h"
#include "qvnlib/dead_pixels.h"
#include "support/dead_pixel_builders.h"

namespace {

using qvnlib::DeadPixel;
using qvnlib::DeadPixelReplacementRecord;
using qvnlib::DeadPixels;
using core::PixelCoordinates;
using Bytes = std::vector<std::uint8_t>;
using View = core::ValueResult<std::span<const std::uint8_t>>;

using testing_support::dead;
using testing_support::listOf;
using testing_support::rc;

// Two dead pixels sharing one replacement produce a single table entry that names both of them.
TEST(DeadPixelEncodingTest, SharedReplacementGoldenImages)
{
    const DeadPixels list = listOf({dead(rc(0, 1), {rc(0, 2)}), dead(rc(0, 3), {rc(0, 2)})});
    // Two pixel entries plus a closing zero entry make 12 bytes, 4 per entry.
    EXPECT_EQ(list.serializePixels(), (Bytes{0x02, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0}));
    // One 8-byte table entry for the shared replacement plus an 8-byte zero entry.
    EXPECT_EQ(list.serializeReplacements(),
              (Bytes{0x01, 0x00, 0x01, 0x00, 0x10, 0x03, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));

    const DeadPixels empty;
    // An empty list still writes one zero entry: 4 bytes for the list and 8 for the table. These
    // are the same sizes the short-read test reports as "3 of 4" and "3 of 8".
    EXPECT_EQ(empty.serializePixels(), Bytes(4, 0));
    EXPECT_EQ(empty.serializeReplacements(), Bytes(8, 0));
}

// Three dead pixels that share neighbours put (0, 2) and (0, 4) in two entries each. The writer
// must give each dead pixel slot A in one entry and slot B in the other, never the same slot
// twice.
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

// The serialisers throw instead of writing an image the readers would decode differently.
TEST(DeadPixelEncodingTest, SerialisersRefuseWhatTheFormatCannotHold)
{
    DeadPixels invalid;
    // Writing to pixels directly skips insertDeadPixel, so a pixel serving as its own replacement
    // reaches the serialiser, which throws invalid_argument.
    invalid.pixels.insert(dead(rc(0, 1), {rc(0, 1)})); // set directly, bypassing validation
    EXPECT_THROW(invalid.serializeReplacements(), std::invalid_argument);

    // Table pixel numbers have 24 bits: a truncated number would name another pixel.
    DeadPixels large;
    // 5000 x 5000 is 25,000,000 pixels, more than the 16,777,216 that 24 bits can count, and row
    // 4000 lies beyond that limit.
    large.size = {5000, 5000};
    ASSERT_TRUE(large.insertDeadPixel(dead(rc(4000, 0), {rc(4000, 1)})).isOk());
    // The pixel list still serialises, one entry plus the zero entry, because only the table
    // numbers are limited to 24 bits.
    EXPECT_EQ(large.serializePixels().size(), 8u);
    EXPECT_THROW(large.serializeReplacements(), std::out_of_range);
}

TEST(DeadPixelEncodingTest, FromDeviceDataAssemblesAndChecks)
{
    using R = DeadPixelReplacementRecord;
    // The pixels are given in descending order. Record indices name positions in this vector, so
    // index 0 is (0, 3) and index 1 is (0, 1). That is why (0, 3) ends up with both (0, 2) and (0,
    // 4).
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
    // Indices 2 and 7 are past the two given pixels. In the "too many" case, 65536 copies of one
    // pixel report the count rather than a duplicate, so the count is checked first.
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
    // Whatever check fails, fromDeviceData reports the single message "Invalid dead pixels data!".
    // Only the detail tells the cases apart.
    for (const Case& c : cases) {
        const auto result = DeadPixels::fromDeviceData(c.pixels, c.records);
        EXPECT_EQ(result.getMessage(), "Invalid dead pixels data!") << c.name;
        EXPECT_EQ(result.getDetail(), c.detail) << c.name;
        EXPECT_EQ(result.getSpecificInfo(), nullptr) << c.name;
    }
}

// A device area read front to back; reading past its end fails like a device transfer would.
class DeviceArea {
public:
    // Takes the bytes by value and starts reading at offset 0.
    explicit DeviceArea(Bytes bytes) : bytes_(std::move(bytes)) {}

    // The returned callable captures this, so the DeviceArea must outlive every call made through
    // its source.
    qvnlib::DeadPixelByteSource source()
    {
        return [this](std::size_t count) -> View {
            // A read that ends exactly at the last byte succeeds; only one past it fails. The
            // failure carries device info 2, which the readers must pass on unchanged.
            if (offset_ + count > bytes_.size()) {
                return View::createError("Read error!", "end of area", core::connection::ResultDeviceInfo::get(2));
            }
            const std::span<const std::uint8_t> view(bytes_.data() + offset_, count);
            // The offset advances only on a successful read, so a failed read consumes nothing.
            offset_ += count;
            return View(view);
        };
    }

private:
    Bytes bytes_;
    std::size_t offset_ = 0;
};

// The same 640 x 480 that a default DeadPixels list has.
const core::Size SENSOR{640, 480};

TEST(DeadPixelEncodingTest, ReadersDecodeEntriesUpToTheTerminator)
{
    // The last pixel of the sensor, then a pixel in the first row; bytes after the terminator are not read.
    DeviceArea list(Bytes{0x00, 0xB0, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0xFF});
    auto progress = core::ProgressSequenceImpl::create();
    const core::ProgressController task = core::ProgressController(progress).createSubTask("reading dead pixels", true);
    // Decoded entries come back in area order, not sorted: (479, 639) before (0, 1).
    const auto pixels = DeadPixels::readPixelNumbers(list.source(), SENSOR, task);
    ASSERT_TRUE(pixels.isOk()) << pixels.getDetail();
    EXPECT_EQ(pixels.value(), (std::vector{DeadPixel(rc(479, 639)), DeadPixel(rc(0, 1))}));
    EXPECT_EQ(task.getTask().getImpl()->done(), 3); // one step up front, one per dead pixel

    DeviceArea table(Bytes{
        0xEF, 0xBE, 0x41, 0x23, 0x11, 0x01, 0x2C, 0x00, // both slots: B 0xBEEF, A 0x1234; pixel 11265
        0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, // no slot at all
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    });
    // A default-constructed progress controller is accepted.
    const auto records = DeadPixels::readReplacementTable(table.source(), SENSOR, {});
    ASSERT_TRUE(records.isOk()) << records.getDetail();
    using R = DeadPixelReplacementRecord;
    // Pixel number 11265 becomes [r:17, c:384] on the 640-wide sensor (17 * 640 + 384 = 11264), so
    // pixel numbers count from 1. The same rule maps 307201 to [r:480, c:0] below.
    EXPECT_EQ(records.value(), (std::vector<R>{{rc(17, 384), 0x1234, 0xBEEF}, {rc(0, 1), std::nullopt, std::nullopt}}));

    // Empty areas make the empty default list.
    DeviceArea emptyList(Bytes(4, 0));
    DeviceArea emptyTable(Bytes(8, 0));
    const auto none = DeadPixels::readPixelNumbers(emptyList.source(), SENSOR, {});
    const auto noRecords = DeadPixels::readReplacementTable(emptyTable.source(), SENSOR, {});
    ASSERT_TRUE(none.isOk() && noRecords.isOk());
    // Empty images assemble into a list equal to the default DeadPixels, size included.
    EXPECT_EQ(DeadPixels::fromDeviceData(none.value(), noRecords.value()).value(), DeadPixels());
}

TEST(DeadPixelEncodingTest, ReadersRefuseMalformedAreas)
{
    struct Case {
        const char* name;
        bool table;
        Bytes bytes;
        std::string detail;
    };
    // Pixel number 307201 is past the 640 * 480 = 307200 pixels of SENSOR. Slot flags and slot
    // values must agree, and across the whole table each dead pixel may sit in slot A once and
    // slot B once.
    const std::vector<Case> cases = {
        {"pixel number past the last row", false, {0x01, 0xB0, 0x04, 0x00},
         "Invalid dead pixel pixelnum: 307201 [r:480, c:0]"},
        {"table pixel number past the last row", true, {0, 0, 0, 0, 0, 0x01, 0xB0, 0x04},
         "Invalid replacement pixelnum: 307201 [r:480, c:0]"},
        {"has-A flag", true, {0, 0, 0, 0, 0x20, 0x01, 0, 0}, "Invalid replacement value - has index A: 2"},
        {"has-B flag", true, {0, 0, 0x03, 0, 0x10, 0x01, 0, 0}, "Invalid replacement value - has index B: 3"},
        {"slot A twice", true, {0, 0, 0x50, 0, 0x10, 0x01, 0, 0, 0, 0, 0x50, 0, 0x10, 0x02, 0, 0},
         "Invalid replacement - slot A of dead pixel used twice"},
        {"slot B twice", true, {0x05, 0, 0x01, 0, 0, 0x01, 0, 0, 0x05, 0, 0x01, 0, 0, 0x02, 0, 0},
         "Invalid replacement - slot B of dead pixel used twice"},
    };
    // Each case gets a fresh DeviceArea, so earlier reads leave no offset behind.
    for (const Case& c : cases) {
        DeviceArea area(c.bytes);
        const core::VoidResult result =
            c.table ? DeadPixels::readReplacementTable(area.source(), SENSOR, {}).toVoidResult()
                    : DeadPixels::readPixelNumbers(area.source(), SENSOR, {}).toVoidResult();
        EXPECT_EQ(result.getMessage(), "Invalid dead pixels data!") << c.name;
        EXPECT_EQ(result.getDetail(), c.detail) << c.name;
        EXPECT_EQ(result.getSpecificInfo(), nullptr) << c.name;
    }

    // A sensor without columns holds no pixel (and is no division by zero).
    DeviceArea area(Bytes{0x05, 0, 0, 0});
    EXPECT_EQ(DeadPixels::readPixelNumbers(area.source(), core::Size{0, 480}, {}).getDetail(),
              "Invalid dead pixel pixelnum: 5 [r:0, c:4]");
}

TEST(DeadPixelEncodingTest, ReadersPassSourceFailuresAndStopOnCancel)
{
    // Both readers are run through the same three failure paths.
    for (const bool table : {false, true}) {
        // No terminator: the device transfer failure comes back unchanged.
        DeviceArea unterminated(table ? Bytes{0, 0, 0, 0, 0x10, 0x01, 0, 0, 0, 0, 0, 0} : Bytes{0x01, 0, 0, 0, 0, 0});
        const core::VoidResult failed =
            table ? DeadPixels::readReplacementTable(unterminated.source(), SENSOR, {}).toVoidResult()
                  : DeadPixels::readPixelNumbers(unterminated.source(), SENSOR, {}).toVoidResult();
        // The transfer error comes back exactly as the source produced it, device info included,
        // not rewrapped as invalid data.
        EXPECT_EQ(failed, core::VoidResult::createError("Read error!", "end of area",
                                                        core::connection::ResultDeviceInfo::get(2)));

        // A source handing out fewer bytes than asked is refused before a field is read.
        const Bytes three(3, 0);
        // This source ignores the count asked for and always returns three bytes. The reader
        // compares the span length with its entry size before decoding any field.
        const qvnlib::DeadPixelByteSource shortSource = [&three](std::size_t) { return View(std::span(three)); };
        const core::VoidResult shortRead =
            table ? DeadPixels::readReplacementTable(shortSource, SENSOR, {}).toVoidResult()
                  : DeadPixels::readPixelNumbers(shortSource, SENSOR, {}).toVoidResult();
        EXPECT_EQ(shortRead.getMessage(), "Invalid dead pixels data!");
        // The entry sizes are 4 bytes for the pixel list and 8 for the table.
        EXPECT_EQ(shortRead.getDetail(), table ? "too few bytes: 3 of 8" : "too few bytes: 3 of 4");

        // Cancelled during the read: the check after the first entry stops it.
        auto notifier = core::ProgressNotifier::create();
        const core::ProgressController task = notifier->getProgressSequence().createSubTask("reading", true);
        DeviceArea area(table ? Bytes{0, 0, 0, 0, 0x10, 0x01, 0, 0, 0, 0, 0, 0, 0x10, 0x02, 0, 0}
                              : Bytes{0x01, 0, 0, 0, 0x02, 0, 0, 0});
        int reads = 0;
        // Wraps the area's source by value and cancels the notifier on the first read, before any
        // entry has been decoded.
        const qvnlib::DeadPixelByteSource source = [&, inner = area.source()](std::size_t count) {
            if (++reads == 1) {
                notifier->cancel();
            }
            return inner(count);
        };
        const core::VoidResult cancelled = table ? DeadPixels::readReplacementTable(source, SENSOR, task).toVoidResult()
                                                 : DeadPixels::readPixelNumbers(source, SENSOR, task).toVoidResult();
        // Cancellation uses the invalid-data message with detail "User cancelled" and no device
        // info.
        EXPECT_EQ(cancelled, core::VoidResult::createError("Invalid dead pixels data!", "User cancelled"));
        // Only one read happened, so the cancel check runs after each entry rather than once at
        // the end.
        EXPECT_EQ(reads, 1);
    }
}

// Round trip through both device images; each step reports the case name on failure.
void expectSurvivesDeviceImages(const DeadPixels& list, const std::string& name)
{
    DeviceArea pixelArea(list.serializePixels());
    DeviceArea tableArea(list.serializeReplacements());
    const auto pixels = DeadPixels::readPixelNumbers(pixelArea.source(), SENSOR, {});
    // The reader refuses a dead pixel in the same slot of two entries, so this also checks the slots.
    const auto records = DeadPixels::readReplacementTable(tableArea.source(), SENSOR, {});
    ASSERT_TRUE(pixels.isOk()) << name << ": " << pixels.getDetail();
    ASSERT_TRUE(records.isOk()) << name << ": " << records.getDetail();
    // Assembly also re-runs the list checks, so a restored list that passes is a valid DeadPixels.
    const auto restored = DeadPixels::fromDeviceData(pixels.value(), records.value());
    ASSERT_TRUE(restored.isOk()) << name << ": " << restored.getDetail();
    EXPECT_EQ(restored.value(), list) << name;
}

TEST(DeadPixelEncodingTest, ListsSurviveTheDeviceImages)
{
    // Replacements shared around closed loops, which the slot walk must end at its start.
    expectSurvivesDeviceImages(listOf({dead(rc(3, 3), {rc(3, 2), rc(3, 4)}), dead(rc(4, 3), {rc(3, 2), rc(3, 4)})}),
                               "loop of two");
    expectSurvivesDeviceImages(listOf({dead(rc(10, 10), {rc(10, 11), rc(10, 12)}),
                                       dead(rc(10, 13), {rc(10, 12), rc(10, 14)}),
                                       dead(rc(10, 15), {rc(10, 11), rc(10, 14)})}),
                               "loop of three");

    // The fixed seed makes all 100 rounds repeat identically between runs.
    std::mt19937 random(2024);
    for (int round = 0; round < 100; ++round) {
        // Dead pixels crowded into a small window, so replacements are shared in chains.
        DeadPixels list;
        // The window corner stays below row 470 and column 630, and offsets up to 7 keep every
        // pixel inside 480 x 640.
        const auto top = static_cast<std::uint32_t>(random() % 470);
        const auto left = static_cast<std::uint32_t>(random() % 630);
        // Between 1 and 40 candidate pixels per round, each with 0 to 2 replacement attempts.
        const int attempts = 1 + static_cast<int>(random() % 40);
        for (int k = 0; k < attempts; ++k) {
            auto near = [&] { return rc(top + random() % 8, left + random() % 8); };
            DeadPixel pixel(near());
            const int replacements = static_cast<int>(random() % 3);
            for (int r = 0; r < replacements; ++r) {
                pixel.addReplacement(near());
            }
            (void)list.insertDeadPixel(pixel); // refused candidates are simply skipped
        }
        // Every tenth round replaces the hand-made replacements with recomputed ones, so
        // recomputeReplacements output must round-trip too.
        if (round % 10 == 0) {
            list.recomputeReplacements();
        }
        expectSurvivesDeviceImages(list, "round " + std::to_string(round));
    }
}

} // namespace
