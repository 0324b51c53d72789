// The calibration tables of the 640-class cores: word conversions at their limits, the value checks,
// matrices and tables through the simulated core's flash, cancellation, and the builders' access.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/common640/calibration_tables_640.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "support/builders_640_fixture.h"
#include "support/device_640_fixture.h"
#include "support/test_values.h"

namespace {

using core::VoidResult;
using Pair = std::pair<float, float>;

using testing_support::NaN;
using testing_support::INF;
// Base address of the tables written and read in the transfer tests.
constexpr std::uint32_t FLASH_TABLE = 0xD1000000;

// Drops the value so only the ok or error outcome is compared.
template <typename T>
VoidResult outcome(const core::ValueResult<T>& result)
{
    return result.toVoidResult();
}

VoidResult invalidTable(const std::string& detail)
{
    return VoidResult::createError("Invalid value!", detail);
}

// Expected words sit in a parallel array in case order, with 0 for refused cases; adding a case
// means adding its word at the same index.
TEST(CalibrationConversions640Test, FloatsToWordsAtTheirLimits)
{
    struct Case {
        const char* name;
        core::ValueResult<std::int32_t> word;
        VoidResult error;
    };
    const auto gain = [](float x) -> core::ValueResult<std::int32_t> {
        const auto w = core::gainMatrixValueToRaw(x);
        return w.isOk() ? core::ValueResult<std::int32_t>(w.value()) : core::errorAs<std::int32_t>(w);
    };
    const auto offset = [](float x) -> core::ValueResult<std::int32_t> {
        const auto w = core::offsetMatrixValueToRaw(x);
        return w.isOk() ? core::ValueResult<std::int32_t>(w.value()) : core::errorAs<std::int32_t>(w);
    };
    const auto snuc = [](float x) -> core::ValueResult<std::int32_t> {
        const auto w = core::snucMatrixValueToRaw(x);
        return w.isOk() ? core::ValueResult<std::int32_t>(w.value()) : core::errorAs<std::int32_t>(w);
    };
    const VoidResult ok = VoidResult::createOk();
    // At 16384 per unit: gain 1 gives 0x4000, and 4 gives 0xFFFF rather than 65536. Half a step,
    // 0.5/16384, rounds up to 1. Offset -32768.4 gives -32768, -32768.6 gives -32769, which is
    // refused, and 2.5 gives 3. Here the SNUC word is unsigned, with 1.0 giving 16384.
    const Case cases[] = {
        {"gain 1", gain(1.0f), ok},
        {"gain 4 takes the largest word", gain(4.0f), ok},
        {"gain -0", gain(-0.0f), ok},
        {"gain half a step rounds away from zero", gain(0.5f / 16384), ok},
        {"gain above 4", gain(4.0001f), invalidTable("value: 4.0001 min: 0 max: 4")},
        {"gain below 0", gain(-0.001f), invalidTable("value: -0.001 min: 0 max: 4")},
        {"gain NaN", gain(NaN), invalidTable("value: nan min: 0 max: 4")},
        {"offset rounds into range", offset(-32768.4f), ok},
        {"offset rounds out of range", offset(-32768.6f), invalidTable("value: -32768.6 min: -32768 max: 32767")},
        {"offset half", offset(2.5f), ok},
        {"offset NaN", offset(NaN), invalidTable("value: nan min: -32768 max: 32767")},
        {"offset infinite", offset(INF), invalidTable("value: inf min: -32768 max: 32767")},
        {"snuc 1", snuc(1.0f), ok},
        {"snuc above 1", snuc(1.0001f), invalidTable("value: 1.0001 min: 0 max: 1")},
        {"snuc NaN", snuc(NaN), invalidTable("value: nan min: 0 max: 1")},
    };
    const std::int32_t expected[] = {0x4000, 0xFFFF, 0, 1, 0, 0, 0, -32768, 0, 3, 0, 0, 16384, 0, 0};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(outcome(cases[i].word), cases[i].error);
        if (cases[i].error.isOk()) {
            EXPECT_EQ(cases[i].word.value(), expected[i]);
        }
    }
}

// The largest gain word reads as 65535/16384 ≈ 3.99994, so 4.0 written then read comes back a step
// lower.
TEST(CalibrationConversions640Test, WordsToFloats)
{
    EXPECT_EQ(core::gainMatrixValueFromRaw(0x4000).value(), 1.0f);
    EXPECT_EQ(core::gainMatrixValueFromRaw(0xFFFF).value(), 65535.0f / 16384.0f);
    EXPECT_EQ(core::offsetMatrixValueFromRaw(-32768).value(), -32768.0f);
    EXPECT_EQ(core::snucMatrixValueFromRaw(16384).value(), 1.0f);
    // The unsigned SNUC reader checks the word: 16385 is above the 16384 that 1.0 gives.
    EXPECT_EQ(outcome(core::snucMatrixValueFromRaw(16385)), invalidTable("value: 16385 max: 16384"));
    // Every gain and offset word comes back as itself.
    for (std::uint32_t w = 0; w <= 0xFFFF; ++w) {
        const auto gain = static_cast<std::uint16_t>(w);
        ASSERT_EQ(core::gainMatrixValueToRaw(core::gainMatrixValueFromRaw(gain).value()).value(), gain);
        const auto offset = static_cast<std::int16_t>(w);
        ASSERT_EQ(core::offsetMatrixValueToRaw(core::offsetMatrixValueFromRaw(offset).value()).value(), offset);
    }
}

TEST(CalibrationConversions640Test, SnucScalePairs)
{
    // 0x0004FFFC: low half 0xFFFC is -4 quarters, lower -1.0; high half 4 quarters adds 1.0, so
    // upper 0.0.
    EXPECT_EQ(core::snucTableEntryFromRaw(0x0004FFFC).value(), Pair(-1.0f, 0.0f));
    EXPECT_EQ(core::validateSnucTableEntry({-1.0f, 0.0f}).value(), 0x0004FFFCu);
    // Lower 32767 quarters is 0x7FFF, and the difference -32767 is 0x8001.
    EXPECT_EQ(core::validateSnucTableEntry({8191.75f, 0.0f}).value(), 0x80017FFFu); // difference -32767 quarters
    EXPECT_EQ(core::validateSnucTableEntry({0.0f, -8192.0f}).value(), 0x80000000u);
    // Lower 32000 quarters fits, but the difference, -64000 quarters, does not. For 8192 the lower
    // value, 32768 quarters, is itself out of range.
    EXPECT_EQ(outcome(core::validateSnucTableEntry({8000.0f, -8000.0f})),
              VoidResult::createError("SNUC scale table value out of range!", "lower: 8000 upper: -8000"));
    EXPECT_EQ(outcome(core::validateSnucTableEntry({8192.0f, 8192.0f})).getMessage(),
              "SNUC scale table value out of range!");
    // Non-finite pairs get their own message, with an empty detail.
    for (const Pair& pair : {Pair{INF, 0.0f}, Pair{0.0f, NaN}, Pair{-INF, -INF}}) {
        EXPECT_EQ(outcome(core::validateSnucTableEntry(pair)),
                  VoidResult::createError("Invalid SNUC scale table value!", ""));
    }
    // Words of every sign combination come back as themselves.
    for (const std::uint32_t word : {0u, 0x7FFF8000u, 0x80007FFFu, 0xFFFFFFFFu, 0x12345678u}) {
        EXPECT_EQ(core::validateSnucTableEntry(core::snucTableEntryFromRaw(word).value()).value(), word);
    }
}

// The matrix check counts elements only; the SNUC matrix check also range-checks each value, and
// the table check rejects a NaN pair.
TEST(CalibrationChecks640Test, CountsAndRanges)
{
    const core::NucMatrix shortMatrix{std::vector<float>(307199, 1.0f)};
    core::SnucMatrix snuc{std::vector<float>(307200, 0.5f)};
    snuc.values[7] = 1.5f;
    core::SnucTable table{std::vector<Pair>(256, Pair{0.0f, 1.0f})};
    table.pairs[3] = {0.0f, NaN};
    core::GskTable gsk{std::vector<std::uint16_t>(256, 7647)};
    gsk.values[255] = 16193;

    EXPECT_EQ(core::validateNucMatrix640(shortMatrix), VoidResult::createError("Invalid matrix!", "size: 307199 expected: 307200"));
    // Gain and offset values are judged by the writer's conversion, not here.
    EXPECT_TRUE(core::validateNucMatrix640(core::NucMatrix{std::vector<float>(307200, -9.0f)}).isOk());
    EXPECT_EQ(core::validateSnucMatrix640(snuc), VoidResult::createError("Invalid SNUC matrix value!", "value: 1.5 min: 0 max: 1"));
    EXPECT_EQ(core::validateSnucMatrix640(core::SnucMatrix{{0.5f}}).getDetail(), "size: 1 expected: 307200");
    EXPECT_EQ(core::validateSnucTable640(core::SnucTable{std::vector<Pair>(255)}),
              VoidResult::createError("Invalid matrix!", "size: 255 expected: 256"));
    EXPECT_EQ(core::validateSnucTable640(table).getMessage(), "Invalid SNUC scale table value!");
    EXPECT_TRUE(core::validateGskTable640(gsk).isOk());
    gsk.values[10] = 7646;
    EXPECT_EQ(core::validateGskTable640(gsk),
              VoidResult::createError("GSK value out of range!", "value: 7646 min: 7647 max: 16193"));
    EXPECT_EQ(core::validateGskTable640(core::GskTable{{}}),
              VoidResult::createError("Invalid GSK table!", "size: 0 expected: 256"));

    EXPECT_EQ(core::nucMatrixText(shortMatrix), "Matrix size: 307199");
    EXPECT_EQ(core::snucTableText(table), "Matrix size: 256");
    EXPECT_EQ(core::gskTableText(gsk), "Gsk table size: 256");

    // 614400 bytes from 0xD1000000 ends at 0xD1095FFF. From 0xFFFFFF00 the end would pass
    // 0xFFFFFFFF, so the range is expected to collapse to its start. A 512-byte GSK table from
    // 0xFFFFFE00 ends exactly at 0xFFFFFFFF.
    EXPECT_EQ(core::tableRange640(0xD1000000, core::MATRIX_BYTES_640), (core::AddressRange{0xD1000000, 0xD1095FFF}));
    EXPECT_EQ(core::tableRange640(0xFFFFFF00, core::MATRIX_BYTES_640), (core::AddressRange{0xFFFFFF00, 0xFFFFFF00}));
    EXPECT_EQ(core::tableRange640(0xFFFFFE00, core::GSK_TABLE_BYTES_640), (core::AddressRange{0xFFFFFE00, 0xFFFFFFFF}));
}

// Matrices and tables through the protocol client and the simulated core's flash.
class CalibrationTransfer640Test : public testing_support::Device640Fixture {
protected:
    // Range of one full matrix, 614400 bytes, at FLASH_TABLE.
    const core::AddressRange matrixRange = core::tableRange640(FLASH_TABLE, core::MATRIX_BYTES_640);
    const core::FloatToWord640<std::int16_t> offsetToRaw = core::offsetMatrixValueToRaw;
    const core::WordToFloat640<std::int16_t> offsetFromRaw = core::offsetMatrixValueFromRaw;
    const core::FloatToWord640<std::uint16_t> snucToRaw = core::snucMatrixValueToRaw;
    const core::WordToFloat640<std::uint16_t> snucFromRaw = core::snucMatrixValueFromRaw;

    // Element i is (i mod 65536) - 32768, so the matrix covers every 16-bit signed word. Element 0
    // is -32768, element 32768 is 0, and element 307199 is 12287.
    static core::NucMatrix offsetMatrix()
    {
        core::NucMatrix matrix;
        for (std::size_t i = 0; i < core::MATRIX_ELEMENTS_640; ++i) {
            matrix.values.push_back(static_cast<float>(static_cast<int>(i % 65536) - 32768));
        }
        return matrix;
    }
};

TEST_F(CalibrationTransfer640Test, MatrixRoundTripIsByteExact)
{
    const auto writer = core::createMatrixWriter640<core::NucMatrix>(matrixRange, "offset matrix", offsetToRaw);
    const auto reader = core::createMatrixReader640<core::NucMatrix>(matrixRange, "offset matrix", offsetFromRaw);
    const core::NucMatrix matrix = offsetMatrix();
    ASSERT_TRUE(writer(device.get(), matrix, progress).isOk());

    // Word i at byte 2 i, least significant byte first; the byte after the block is untouched.
    const Bytes stored = core.memory().peek(FLASH_TABLE, core::MATRIX_BYTES_640 + 1);
    // Samples: element 0 is -32768 = 0x8000, stored as 0x00 0x80; element 32768 is 0, stored as
    // two zero bytes.
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{32768}, std::size_t{307199}}) {
        const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(matrix.values[i]));
        EXPECT_EQ(stored[2 * i], word & 0xFF) << i;
        EXPECT_EQ(stored[2 * i + 1], word >> 8) << i;
    }
    EXPECT_EQ(stored.back(), 0xFF);

    const core::ValueResult<core::NucMatrix> back = reader(device.get(), progress);
    ASSERT_TRUE(back.isOk()) << back.getDetail();
    EXPECT_EQ(back.value(), matrix);
}

// Both writers refuse before any request: sent() stays empty across both.
TEST_F(CalibrationTransfer640Test, RefusedValueSendsNothing)
{
    core::NucMatrix matrix = offsetMatrix();
    matrix.values.back() = NaN;
    const auto writer = core::createMatrixWriter640<core::NucMatrix>(matrixRange, "offset matrix", offsetToRaw);
    EXPECT_EQ(writer(device.get(), matrix, progress), invalidTable("value: nan min: -32768 max: 32767"));

    core::SnucTable table{std::vector<Pair>(256, Pair{0.0f, 0.25f})};
    table.pairs[255] = {8000.0f, -8000.0f};
    // 1024 bytes holds 256 four-byte pairs.
    const auto tableWriter = core::createSnucTableWriter640(core::tableRange640(FLASH_TABLE, 1024), "snuc table");
    EXPECT_EQ(tableWriter(device.get(), table, progress).getMessage(), "SNUC scale table value out of range!");
    EXPECT_TRUE(sent().empty());
}

TEST_F(CalibrationTransfer640Test, OneBadSnucWordFailsTheWholeRead)
{
    core.memory().poke(FLASH_TABLE, Bytes(core::MATRIX_BYTES_640, 0x00));
    // Bytes 0x01 0x40 are the word 0x4001 at element 1000. That one word makes the reader return
    // an error and no matrix.
    core.memory().poke(FLASH_TABLE + 2 * 1000, Bytes{0x01, 0x40}); // 16385
    const auto reader = core::createMatrixReader640<core::SnucMatrix>(matrixRange, "snuc matrix", snucFromRaw);
    EXPECT_EQ(reader(device.get(), progress).toVoidResult(), invalidTable("value: 16385 max: 16384"));
}

// A 100-byte range holds 50 two-byte words, 25 four-byte pairs or 50 GSK words; each reader
// compares that count with the size it needs.
TEST_F(CalibrationTransfer640Test, ReadersRefuseATableOfAnotherSize)
{
    const core::AddressRange shortRange{FLASH_TABLE, FLASH_TABLE + 99};
    EXPECT_EQ(core::createMatrixReader640<core::NucMatrix>(shortRange, "offset matrix", offsetFromRaw)(device.get(),
                                                                                                   progress)
                  .toVoidResult(),
              VoidResult::createError("Invalid matrix!", "size: 50 expected: 307200"));
    EXPECT_EQ(core::createSnucTableReader640(shortRange, "snuc table")(device.get(), progress).toVoidResult(),
              VoidResult::createError("Invalid matrix!", "size: 25 expected: 256"));
    EXPECT_EQ(core::createGskTableReader640(shortRange)(device.get()).toVoidResult(),
              VoidResult::createError("Invalid GSK table!", "size: 50 expected: 256"));
}

TEST_F(CalibrationTransfer640Test, CancellingStopsTheTransfer)
{
    const auto reader = core::createMatrixReader640<core::SnucMatrix>(matrixRange, "snuc matrix", snucFromRaw);
    // Cancelling at the third request must end the read well before the many requests a full
    // matrix would take.
    cancelAtRequest(3);
    const core::ValueResult<core::SnucMatrix> read = reader(device.get(), progress);
    EXPECT_EQ(read.getMessage(), "Read error!");
    EXPECT_EQ(read.getDetail(), "User cancelled");
    EXPECT_LT(sent().size(), 10u);

    // The write gets its own notifier and progress sub-task rather than those of the cancelled
    // read. Only requests after before are counted as the writer's.
    notifier = core::ProgressNotifier::create();
    progress = notifier->getProgressSequence().createSubTask("transfer", true);
    const std::size_t before = sent().size();
    cancelAtRequest(3);
    const auto writer = core::createMatrixWriter640<core::SnucMatrix>(matrixRange, "snuc matrix", snucToRaw);
    const VoidResult written = writer(device.get(), core::SnucMatrix{std::vector<float>(307200, 0.5f)}, progress);
    EXPECT_EQ(written.getMessage(), "Write error!");
    EXPECT_EQ(written.getDetail(), "User cancelled");
    EXPECT_LT(sent().size() - before, 10u);
}

TEST_F(CalibrationTransfer640Test, SnucAndGskTablesRoundTrip)
{
    const core::AddressRange snucRange = core::tableRange640(FLASH_TABLE, core::SNUC_TABLE_BYTES_640);
    core::SnucTable table;
    // Entry i has lower -64 + 0.25 i and upper 100 - 0.5 i. Entry 255 has lower -0.25 and upper
    // -27.5, a difference of -109 quarters, so both halves stay in range.
    for (int i = 0; i < 256; ++i) {
        table.pairs.emplace_back(-64.0f + 0.25f * static_cast<float>(i), 100.0f - 0.5f * static_cast<float>(i));
    }
    ASSERT_TRUE(core::createSnucTableWriter640(snucRange, "snuc table")(device.get(), table, progress).isOk());
    EXPECT_EQ(core.memory().peek(FLASH_TABLE, 4), (Bytes{0x00, 0xFF, 0x90, 0x02})); // lower -256, difference 656 quarters
    EXPECT_EQ(core::createSnucTableReader640(snucRange, "snuc table")(device.get(), progress).value(), table);

    // At 0x1000 past the SNUC table, clear of its 1024 bytes.
    const core::AddressRange gskRange = core::tableRange640(FLASH_TABLE + 0x1000, core::GSK_TABLE_BYTES_640);
    core::GskTable gsk;
    for (std::uint16_t i = 0; i < 256; ++i) {
        // 7647 + 33 i reaches 16062 at i = 255, within the GSK limits 7647..16193.
        gsk.values.push_back(static_cast<std::uint16_t>(7647 + 33 * i));
    }
    ASSERT_TRUE(core::createGskTableWriter640(gskRange)(device.get(), gsk).isOk());
    EXPECT_EQ(core.memory().peek(FLASH_TABLE + 0x1000, 2), (Bytes{0xDF, 0x1D}));
    EXPECT_EQ(core::createGskTableReader640(gskRange)(device.get()).value(), gsk);
}

// The builders on a property set: access by device type, the address check, and the value checks
// before any traffic.
class CalibrationBuilders640Test : public testing_support::Builders640Fixture {
protected:
    using Ids = core::PropertyIds;

    // A builder that fails stops this helper before anything is added.
    void add(const core::ValueResult<core::ValueAdapterPair>& pair)
    {
        ASSERT_TRUE(pair.isOk()) << pair.getDetail();
        Builders640Fixture::add(pair.value());
    }

    const core::AddressCheck640 noCheck;
};

// The gain matrix and GSK table go into different lists for the main firmware's access check.
TEST_F(CalibrationBuilders640Test, AccessByDeviceType)
{
    const core::PropertyId gain = Ids::presetGainMatrix(0);
    const core::PropertyId gsk = Ids::presetGskTable(0);
    add(core::makeNucMatrixAdapter640<std::uint16_t>(context, gain, 0xD1000000, "gain matrix",
                                                     core::gainMatrixValueFromRaw, core::gainMatrixValueToRaw, noCheck));
    add(core::makeGskTableAdapter640(context, gsk, 0xD1100000, noCheck));
    expectMainFirmwareAccess({gain, gsk}, {gain}, {gsk});
}

TEST_F(CalibrationBuilders640Test, AddressCheckAndValueChecksComeFirst)
{
    std::vector<core::AddressRange> checked;
    // Records every range it is asked about and refuses each one.
    const core::AddressCheck640 refuse = [&](const core::AddressRange& range) {
        checked.push_back(range);
        return VoidResult::createError("Invalid address range!", range.toString());
    };
    const auto refused = core::makeSnucTableAdapter640(context, Ids::presetSnucTable(0), 0x100, "snuc table", refuse);
    EXPECT_EQ(refused.getMessage(), "Invalid address range!");
    // The builder asks once, for 1024 bytes from 0x100, that is 0x100..0x4FF, and passes on the
    // check's error.
    EXPECT_EQ(checked, (std::vector<core::AddressRange>{{0x100, 0x4FF}}));

    const core::PropertyId snuc = Ids::presetSnucMatrix(0);
    add(core::makeSnucMatrixAdapter640<std::uint16_t>(context, snuc, 0xD1000000, "snuc matrix",
                                                      core::snucMatrixValueFromRaw, core::snucMatrixValueToRaw,
                                                      noCheck));
    properties->connect(core::DeviceTypeDod640::USER);
    const auto transaction = properties->createTransaction();
    const std::size_t writes = device->writeCount();
    // A one-element matrix is refused before any write reaches the device.
    EXPECT_EQ(set(transaction, snuc, core::SnucMatrix{{0.5f}}).getMessage(), "Invalid matrix!");
    EXPECT_EQ(device->writeCount(), writes);
    EXPECT_TRUE(set(transaction, snuc, core::SnucMatrix{std::vector<float>(307200, 0.25f)}).isOk());
    // 0.25 × 16384 = 4096 = 0x1000, stored low byte first at the last element.
    EXPECT_EQ(device->bytes(0xD1000000 + 2 * 307199, 2), (std::vector<std::uint8_t>{0x00, 0x10}));
    EXPECT_EQ(transaction.getPropertyValueAsString(snuc), "Matrix size: 307200");
}

} // namespace
