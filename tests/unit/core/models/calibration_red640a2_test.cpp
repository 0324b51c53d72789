// The Red640A2's calibration data: its word conversions at their edges, the per-preset tables an
// attach makes from the core's preset table, read and written through the simulated core
// (little-endian words), refusals that leave the core untouched, the flash range check, and the four
// dead-pixel lists.

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/common640/calibration_tables_640.h"
#include "core/types/device_types.h"
#include "core/types/preset_attribute.h"
#include "core/types/property_ids.h"
#include "sim/core_640.h"
#include "sim/core_dod640.h"
#include "sim/preset_table_640.h"
#include "sim/simulated_core.h"
#include "support/breakable_link.h"
#include "support/captured_log.h"
#include "support/dead_pixel_builders.h"
#include "support/testable_red640a2.h"
#include "support/test_values.h"

namespace {

using core::PropertyId;
using core::VoidResult;
using Ids = core::PropertyIds;
using Bytes = std::vector<std::uint8_t>;
using Pair = std::pair<float, float>;
using testing_support::dead;
using testing_support::listOf;
using testing_support::rc;

using testing_support::NaN;
using testing_support::INF;

// Builds the refusal a conversion is expected to return: a fixed message, with the value and its
// limits in the detail, so each comparison checks both parts.
VoidResult invalid(const std::string& detail)
{
    return VoidResult::createError("Invalid value!", detail);
}

// Every conversion as value -> word, or its refusal.
template <typename W>
core::ValueResult<std::int32_t> widened(const core::ValueResult<W>& word)
{
    // Turns a result of any word type (unsigned for gain, signed for offset and SNUC) into a
    // 32-bit one, so all cases fit one table; a refusal is carried over by errorAs.
    return word.isOk() ? core::ValueResult<std::int32_t>(word.value()) : core::errorAs<std::int32_t>(word);
}

// Worked numbers at 16384 words per unit: 3.9999 × 16384 ≈ 65534.4 gives 65534, and 4 gives 65535
// rather than 65536. Offset 32767.4 rounds into range but 32767.5 rounds to 32768 and is refused.
// SNUC 0.49995 × 16384 ≈ 8191.2, and -0.50001 rounds to -8192; both are refused anyway because the
// value itself lies beyond the float limits.
TEST(CalibrationConversionsRed640A2Test, EdgeValues)
{
    const auto gain = [](float x) { return widened(core::gainMatrixValueToRaw(x)); };
    const auto offset = [](float x) { return widened(core::offsetMatrixValueToRaw(x)); };
    const auto snuc = [](float x) { return widened(core::signedSnucMatrixValueToRaw(x)); };
    // 0.499939 is 8191 / 16384, the highest signed SNUC word, printed to six significant digits.
    const std::string snucLimits = " min: -0.5 max: 0.499939";
    const struct {
        const char* name;
        core::ValueResult<std::int32_t> word;
        std::int32_t expected; // the word, or 0 where the value is refused
        VoidResult error;
    } cases[] = {
        {"gain 4", gain(4.0f), 65535, VoidResult::createOk()},
        {"gain 3.9999", gain(3.9999f), 65534, VoidResult::createOk()},
        {"gain below 0", gain(-0.0001f), 0, invalid("value: -0.0001 min: 0 max: 4")},
        {"offset rounds down into range", offset(32767.4f), 32767, VoidResult::createOk()},
        {"offset rounds up out of range", offset(32767.5f), 0, invalid("value: 32767.5 min: -32768 max: 32767")},
        {"snuc lowest", snuc(-0.5f), -8192, VoidResult::createOk()},
        {"snuc highest", snuc(0.49993896484375f), 8191, VoidResult::createOk()},
        {"snuc 0.4999", snuc(0.4999f), 8190, VoidResult::createOk()},
        {"snuc just above", snuc(0.49995f), 0, invalid("value: 0.49995" + snucLimits)},
        {"snuc 0.5", snuc(0.5f), 0, invalid("value: 0.5" + snucLimits)},
        {"snuc below", snuc(-0.50001f), 0, invalid("value: -0.50001" + snucLimits)},
        // Non-finite values have no word: they are refused rather than stored as 0.
        {"snuc NaN", snuc(NaN), 0, invalid("value: nan" + snucLimits)},
        {"snuc infinite", snuc(-INF), 0, invalid("value: -inf" + snucLimits)},
        {"gain NaN", gain(NaN), 0, invalid("value: nan min: 0 max: 4")},
        {"offset NaN", offset(NaN), 0, invalid("value: nan min: -32768 max: 32767")},
    };
    // The word is compared only for accepted cases; a refused case's expected 0 is never checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.word.toVoidResult(), c.error);
        if (c.error.isOk()) {
            EXPECT_EQ(c.word.value(), c.expected);
        }
    }

    // Every signed word reads; the most negative one reads as -2, which the writer refuses.
    EXPECT_EQ(core::signedSnucMatrixValueFromRaw(-8192).value(), -0.5f);
    // -32768 / 16384 = -2.0: the reader turns any 16-bit word into a value, including words
    // outside the 14-bit span the writer takes.
    EXPECT_EQ(core::signedSnucMatrixValueFromRaw(-32768).value(), -2.0f);
    EXPECT_EQ(core::signedSnucMatrixValueToRaw(-2.0f).getMessage(), "Invalid value!");
    // All 16384 writable words, -8192 to 8191, must survive read then write unchanged. ASSERT
    // stops at the first mismatch rather than reporting thousands.
    for (std::int32_t w = -8192; w <= 8191; ++w) {
        const auto word = static_cast<std::int16_t>(w);
        ASSERT_EQ(core::signedSnucMatrixValueToRaw(core::signedSnucMatrixValueFromRaw(word).value()).value(), word);
    }
}

// The Red640A2 set on the simulated core with the main firmware, its one preset made as an attach
// makes it: from the preset table the core serves.
class CalibrationRed640A2Test : public ::testing::Test {
protected:
    // The listener is connected before the first attach, so write errors from any later
    // transaction are caught. The preset table is served before attach() because the attach builds
    // the preset from it.
    CalibrationRed640A2Test()
    {
        // Each transaction's summary lists its write errors by property; insert_or_assign keeps
        // only the latest per id.
        properties->changed.connect([this](const core::TransactionSummary& summary) {
            for (const auto& [id, error] : summary.getChanges().writeErrors) {
                writeErrors.insert_or_assign(id, error);
            }
        });
        sim::servePresetTable640(core, table);
        attach(sim::Firmware640::USER);
    }

    // The preset's identifier word: VAZ_25, A, with SNUC, R1, so its SNUC tables are in use.
    static constexpr std::uint32_t SNUC_PRESET_WORD = 0x00001010;

    // Address of the attribute's data for preset index 0 in the table this fixture serves; tests
    // that serve another table look addresses up here, from the layout both share.
    std::uint32_t addressOf(core::PresetAttribute attribute) const
    {
        return table.addressOf(0, static_cast<std::uint8_t>(attribute));
    }

    // Each attach makes the preset's properties anew from the table, as the set's own attach does.
    void attach(sim::Firmware640 firmware)
    {
        // The core is switched to the chosen firmware and given the SNUC preset word before the
        // attach, so the attach sees them.
        sim::become640(core, firmware);
        sim::setRegister(core, addressOf(core::PresetAttribute::PRESET_ID), SNUC_PRESET_WORD);
        properties->attach(link, firmware == sim::Firmware640::ADMIN ? core::DeviceTypeRed640A2::ADMIN
                                                                     : core::DeviceTypeRed640A2::USER);
        // Adapters from an earlier attach are removed before new ones are added, so re-attaching
        // with another firmware replaces the preset's properties instead of keeping stale ones.
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        properties->removeDynamicPresetAdapters();
        properties->addDynamicPresetAdapters(exclusive);
    }

    // Gives an empty optional when the transaction holds no value for id, which is why callers
    // test the optional before isOk().
    template <typename T>
    core::OptionalResult<T> read(PropertyId id)
    {
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(id);
        return transaction.getValue<T>(id);
    }

    // The refusal of the value, else the outcome of the write task the transaction ran.
    template <typename T>
    VoidResult write(PropertyId id, const T& value)
    {
        // A stale error from an earlier write must not be reported for this one.
        writeErrors.erase(id);
        {
            // The transaction lives only in this block; its write error is looked up after the
            // block closes, once the transaction is gone.
            const auto transaction = properties->createTransaction();
            // Null both when id has no adapter and when its adapter holds another value type than
            // T.
            auto* adapter = dynamic_cast<core::PropertyAdapterValue<T>*>(transaction.getAdapter(id));
            if (adapter == nullptr) {
                ADD_FAILURE() << id.getName() << " has no adapter of this value type";
                return VoidResult::createError("no adapter", "");
            }
            // A value refused here never reaches the core; the range and size refusals the tests
            // expect come from this call.
            const VoidResult accepted = adapter->setValue(value, transaction.getValuesTransaction());
            if (!accepted.isOk()) {
                return accepted;
            }
        }
        const auto error = writeErrors.find(id);
        return error == writeErrors.end() ? VoidResult::createOk() : error->second;
    }

    bool registered(PropertyId id) const { return properties->getAdapters().contains(id); }

    // Values over the whole writable span, each exactly one word.
    static core::SnucMatrix snucMatrix()
    {
        // Element i is ((i mod 16384) - 8192) / 16384. Element 0 is -0.5 (word -8192), element
        // 16383 is 8191/16384 (word 8191), and element 307199 has 307199 mod 16384 = 12287, so
        // word 4095, 0x0FFF.
        core::SnucMatrix matrix;
        for (std::size_t i = 0; i < core::MATRIX_ELEMENTS_640; ++i) {
            matrix.values.push_back(static_cast<float>(static_cast<int>(i % 16384) - 8192) / 16384.0f);
        }
        return matrix;
    }

    // Log text the attach writes, searched by the placement test.
    testing_support::CapturedLog log;
    std::map<PropertyId, VoidResult> writeErrors;
    // Declared before link, which is built from it; members are constructed in declaration order.
    sim::SimulatedCore core;
    sim::PresetTable640 table = sim::layoutPresetTable640(15, 1);
    std::shared_ptr<testing_support::BreakableLink> link = std::make_shared<testing_support::BreakableLink>(core);
    std::shared_ptr<testing_support::TestableRed640A2> properties = testing_support::TestableRed640A2::create();
};

// 0xEE placed just past the matrix shows that the write stops at the block's end. Element 1 is
// -8191, 0xE001, hence bytes 0x01 0xE0.
TEST_F(CalibrationRed640A2Test, SnucMatrixRoundTripInLittleEndianWords)
{
    const PropertyId id = Ids::presetSnucMatrix(0);
    const std::uint32_t area = addressOf(core::PresetAttribute::SNUC_MATRIX);
    core.memory().poke(area + core::MATRIX_BYTES_640, Bytes{0xEE});
    const core::SnucMatrix matrix = snucMatrix();
    ASSERT_TRUE(write(id, matrix).isOk());

    // Word i at byte 2 i, least significant byte first: -8192 is 0xE000, 8191 is 0x1FFF.
    EXPECT_EQ(core.memory().peek(area, 4), (Bytes{0x00, 0xE0, 0x01, 0xE0}));
    EXPECT_EQ(core.memory().peek(area + 2 * 16383, 2), (Bytes{0xFF, 0x1F}));
    EXPECT_EQ(core.memory().peek(area + core::MATRIX_BYTES_640 - 2, 3), (Bytes{0xFF, 0x0F, 0xEE}));

    const auto back = read<core::SnucMatrix>(id);
    ASSERT_TRUE(back && back->isOk());
    EXPECT_EQ(back->value(), matrix);
    EXPECT_EQ(properties->createTransaction().getPropertyValueAsString(id), "Matrix size: 307200");
}

// 0x5A bytes sit at the end of the SNUC area and the start of the gain area. Each refused write
// must leave them, even with the bad value in the last element.
TEST_F(CalibrationRed640A2Test, RefusedMatrixLeavesTheCoreUntouched)
{
    const PropertyId snuc = Ids::presetSnucMatrix(0);
    const PropertyId gain = Ids::presetGainMatrix(0);
    const std::uint32_t snucArea = addressOf(core::PresetAttribute::SNUC_MATRIX);
    const std::uint32_t gainArea = addressOf(core::PresetAttribute::GAIN_MATRIX);
    const Bytes old(16, 0x5A);
    core.memory().poke(snucArea + core::MATRIX_BYTES_640 - 16, old);
    core.memory().poke(gainArea, old);

    // The bad value is the last element, yet the gain area's first bytes stay unchanged, so every
    // element is checked before any byte is sent.
    core::SnucMatrix lastNaN = snucMatrix();
    lastNaN.values.back() = NaN;
    core::SnucMatrix lastTooLarge = snucMatrix();
    lastTooLarge.values.back() = 0.5f;
    core::NucMatrix gainNaN{std::vector<float>(core::MATRIX_ELEMENTS_640, 1.0f)};
    gainNaN.values.back() = NaN;

    EXPECT_EQ(write(snuc, lastNaN), invalid("value: nan min: -0.5 max: 0.499939"));
    EXPECT_EQ(write(snuc, lastTooLarge), invalid("value: 0.5 min: -0.5 max: 0.499939"));
    EXPECT_EQ(write(snuc, core::SnucMatrix{std::vector<float>(307199, 0.0f)}),
              VoidResult::createError("Invalid matrix!", "size: 307199 expected: 307200"));
    EXPECT_EQ(write(gain, gainNaN), invalid("value: nan min: 0 max: 4"));
    EXPECT_EQ(core.memory().peek(snucArea + core::MATRIX_BYTES_640 - 16, 16), old);
    EXPECT_EQ(core.memory().peek(gainArea, 16), old);

    // A matrix read from the core may hold words the writer refuses.
    core.memory().poke(snucArea, Bytes{0x00, 0x80});
    const auto read = this->read<core::SnucMatrix>(snuc);
    ASSERT_TRUE(read && read->isOk());
    EXPECT_EQ(read->value().values[0], -2.0f);
    // Changing a different element does not help: writing back a matrix as read re-checks every
    // element, so the -2 at index 0 refuses it.
    core::SnucMatrix edited = read->value();
    edited.values.back() = 0.25f;
    EXPECT_EQ(write(snuc, edited), invalid("value: -2 min: -0.5 max: 0.499939"));
}

// GSK words lie in 7647..16193. Element 255 is 16193 = 0x3F41 at byte 510; the refused write
// leaves element 0 as 7647 = 0x1DDF.
TEST_F(CalibrationRed640A2Test, GskAndSnucScaleTables)
{
    const PropertyId gsk = Ids::presetGskTable(0);
    const PropertyId scale = Ids::presetSnucTable(0);
    const std::uint32_t gskArea = addressOf(core::PresetAttribute::GSK_TABLE);
    const std::uint32_t scaleArea = addressOf(core::PresetAttribute::SNUC_TABLE);

    core::GskTable gains{std::vector<std::uint16_t>(256, 7647)};
    gains.values[255] = 16193;
    // The GSK table is the admin's; the user login may only read it.
    EXPECT_FALSE(properties->createTransaction().isPropertyWritable(gsk));
    // Re-attaching as admin makes the GSK table writable.
    attach(sim::Firmware640::ADMIN);
    EXPECT_TRUE(properties->createTransaction().isPropertyWritable(gsk));
    ASSERT_TRUE(write(gsk, gains).isOk());
    EXPECT_EQ(core.memory().peek(gskArea + 510, 2), (Bytes{0x41, 0x3F}));
    EXPECT_EQ(read<core::GskTable>(gsk)->value(), gains);
    gains.values[0] = 7646;
    EXPECT_EQ(write(gsk, gains), VoidResult::createError("GSK value out of range!", "value: 7646 min: 7647 max: 16193"));
    EXPECT_EQ(core.memory().peek(gskArea, 2), (Bytes{0xDF, 0x1D}));

    // Each entry is four bytes, the lower value in quarters in the low half, then upper minus
    // lower. Lower 1.0 is 4 = 0x0004, and -2 quarters is 0xFFFE.
    core::SnucTable pairs{std::vector<Pair>(256, Pair{1.0f, 0.5f})}; // a difference of -2 quarters
    ASSERT_TRUE(write(scale, pairs).isOk());
    EXPECT_EQ(core.memory().peek(scaleArea, 4), (Bytes{0x04, 0x00, 0xFE, 0xFF}));
    EXPECT_EQ(read<core::SnucTable>(scale)->value(), pairs);
    EXPECT_EQ(write(scale, core::SnucTable{std::vector<Pair>(255)}),
              VoidResult::createError("Invalid matrix!", "size: 255 expected: 256"));
    // 10000 is 40000 quarters, beyond the 16-bit signed span, so the whole table is refused and
    // entry 9, at byte 36, keeps its old bytes.
    pairs.pairs[9] = {10000.0f, 0.0f};
    EXPECT_EQ(write(scale, pairs),
              VoidResult::createError("SNUC scale table value out of range!", "lower: 10000 upper: 0"));
    EXPECT_EQ(core.memory().peek(scaleArea + 4 * 9, 4), (Bytes{0x04, 0x00, 0xFE, 0xFF}));
}

// Checks a candidate range for the SNUC scale table of preset index 0, which the messages name
// PRESET_1.
TEST_F(CalibrationRed640A2Test, RangeCheckWantsFlashWithoutOverlap)
{
    const std::uint32_t gskArea = addressOf(core::PresetAttribute::GSK_TABLE);
    // Expected conflict error: the property asking, its range, and every property whose range it
    // overlaps, comma-separated.
    const auto conflict = [](const char* property, const std::string& range, const char* others) {
        return VoidResult::createError("Invalid memory range - conflict!",
                                       std::string("property: ") + property + " address range: " + range +
                                           " properties in conflict: " + others);
    };
    // Starts inside the 512-byte GSK table (gskArea..gskArea + 511) and runs past its end.
    const core::AddressRange overlap{gskArea + 256, gskArea + 767};
    // Expected outcomes: a range equal to the GSK table's own is accepted while a partial overlap
    // conflicts. A range spanning 0xD080AFFF/0xD080B000 touches both flash dead-pixel lists.
    const struct {
        const char* name;
        core::AddressRange range;
        VoidResult expected;
    } cases[] = {
        {"registers are no flash", {0x00000100, 0x000004FF},
         VoidResult::createError("Invalid memory range - flash expected!",
                                 "address range: [0x00000100 - 0x000004FF]")},
        {"exactly the range of the GSK table", {gskArea, gskArea + 511}, VoidResult::createOk()},
        {"part of that table", overlap, conflict("PRESET_1_SNUC_TABLE", overlap.toString(), "PRESET_1_GSK_TABLE")},
        {"over two dead-pixel lists", {0xD080A000, 0xD080BFFF},
         conflict("PRESET_1_SNUC_TABLE", "[0xD080A000 - 0xD080BFFF]",
                  "DEAD_PIXELS_FACTORY_IN_FLASH, DEAD_PIXELS_IN_FLASH")},
        {"free flash", {0xD3000000, 0xD30003FF}, VoidResult::createOk()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(properties->checkAddressRangeConflicts(c.range, Ids::presetSnucTable(0)), c.expected);
    }
}

// Where the core places a table decides whether the attach makes it: a SNUC scale table over another
// table is left out and the preset stays; a matrix the address space cannot hold, even one the range
// check does not look at, ends the preset table.
TEST_F(CalibrationRed640A2Test, ThePresetTableKeepsOutTablesTheCorePlacesBadly)
{
    // Each case serves a fresh layout with one address moved, then re-attaches, replacing the
    // fixture's first attach.
    const std::uint32_t gskArea = addressOf(core::PresetAttribute::GSK_TABLE);
    const struct {
        const char* name;
        core::PresetAttribute attribute;
        std::uint32_t address;
        bool presetMade;
        const char* logged;
    } cases[] = {
        {"SNUC table over the GSK table", core::PresetAttribute::SNUC_TABLE, gskArea + 256, true,
         "Failed to create SNUC table with error - Invalid memory range - conflict!"},
        {"matrix past the last address", core::PresetAttribute::ONUC_MATRIX, 0xFFFFFF00, false,
         "Invalid memory range!address: 0xFFFFFF00 size: 614400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::PresetTable640 placed = sim::layoutPresetTable640(15, 1);
        placed.addresses[{0, static_cast<std::uint8_t>(c.attribute)}] = c.address;
        sim::servePresetTable640(core, placed);
        // Only text logged after this point belongs to this case's attach.
        const std::string before = log.text();
        attach(sim::Firmware640::USER);
        EXPECT_EQ(registered(Ids::presetPresetId(0)), c.presetMade);
        // The SNUC scale table is absent in both cases: left out alone in the first, with the
        // whole preset in the second.
        EXPECT_FALSE(registered(Ids::presetSnucTable(0)));
        EXPECT_NE(log.text().substr(before.size()).find(c.logged), std::string::npos)
            << log.text().substr(before.size());
    }
}

// Each list has two address ranges. The factory lists cannot be written by the user login; the
// user lists can.
TEST_F(CalibrationRed640A2Test, DeadPixelListsWhereAndForWhom)
{
    const struct {
        PropertyId id;
        core::AddressRanges ranges;
        bool userWrites;
    } lists[] = {
        {Ids::DEAD_PIXELS_FACTORY_CURRENT, core::AddressRanges({{0x20000000, 0x20001FFF}, {0x21000000, 0x21007FFF}}),
         false},
        {Ids::DEAD_PIXELS_FACTORY_IN_FLASH, core::AddressRanges({{0xD0801000, 0xD0802FFF}, {0xD0803000, 0xD080AFFF}}),
         false},
        {Ids::DEAD_PIXELS_CURRENT, core::AddressRanges({{0x22000000, 0x22001FFF}, {0x23000000, 0x23007FFF}}), true},
        {Ids::DEAD_PIXELS_IN_FLASH, core::AddressRanges({{0xD080B000, 0xD080CFFF}, {0xD080D000, 0xD0814FFF}}), true},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.id.getName());
        ASSERT_TRUE(registered(list.id));
        EXPECT_EQ(properties->getAdapters().at(list.id)->getAddressRanges(), list.ranges);
        EXPECT_TRUE(properties->createTransaction().isPropertyReadable(list.id));
        EXPECT_EQ(properties->createTransaction().isPropertyWritable(list.id), list.userWrites);
    }

    // The user list in flash, through flash bursts; the last pixel fills the pixel block exactly.
    const core::DeadPixels list = listOf({dead(rc(0, 0)), dead(rc(10, 10), {rc(10, 11)}), dead(rc(479, 639))});
    // 0x2000 bytes of 0xAA before the write show which bytes the write reached.
    core.memory().poke(0xD080B000, Bytes(0x2000, 0xAA));
    ASSERT_TRUE(write(Ids::DEAD_PIXELS_IN_FLASH, list).isOk());
    EXPECT_EQ(core.memory().peek(0xD080B000, 17),
              (Bytes{1, 0, 0, 0, 0x0B, 0x19, 0, 0, 0x00, 0xB0, 0x04, 0x00, 0, 0, 0, 0, 0xAA}));
    const auto back = read<core::DeadPixels>(Ids::DEAD_PIXELS_IN_FLASH);
    ASSERT_TRUE(back && back->isOk()) << (back ? back->getDetail() : "no value");
    EXPECT_EQ(back->value(), list);
    EXPECT_EQ(properties->createTransaction().getPropertyValueAsString(Ids::DEAD_PIXELS_IN_FLASH),
              "Dead pixels size: 3");

    // A list whose replacement is itself dead cannot be encoded: refused with the check's text, and
    // the list in the core stays.
    core::DeadPixels unencodable;
    // Pixel (0,0) names (0,1) as its replacement while (0,1) is itself dead, which the encoder
    // refuses.
    unencodable.pixels.insert(dead(rc(0, 0), {rc(0, 1)}));
    unencodable.pixels.insert(dead(rc(0, 1)));
    const VoidResult refused = write(Ids::DEAD_PIXELS_IN_FLASH, unencodable);
    EXPECT_EQ(refused.getMessage(), "Unable to write dead pixels");
    // rfind from position 0 returning 0 means the detail starts with the check's text; more may
    // follow.
    EXPECT_EQ(refused.getDetail().rfind("Invalid replacement! replacement cannot use dead pixel", 0), 0u)
        << refused.getDetail();
    // The first four bytes still hold the list written above.
    EXPECT_EQ(core.memory().peek(0xD080B000, 4), (Bytes{1, 0, 0, 0}));

    // The factory list takes an admin login.
    attach(sim::Firmware640::ADMIN);
    // The empty list written as admin leaves the start of the factory area as four zero bytes.
    ASSERT_TRUE(write(Ids::DEAD_PIXELS_FACTORY_CURRENT, core::DeadPixels()).isOk());
    EXPECT_EQ(core.memory().peek(0x20000000, 4), (Bytes{0, 0, 0, 0}));
}

} // namespace
