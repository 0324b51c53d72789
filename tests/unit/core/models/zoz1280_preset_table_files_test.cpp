// The calibration tables of a preset of the 1280-class core: word conversions at their edges, the
// checks every writer runs before sending anything, and the files on the simulated core.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/format.h"
#include "core/base/progress_notifier.h"
#include "core/models/zoz1280/preset_table_file.h"
#include "support/connection_checks.h"
#include "support/file_system_device.h"
#include "support/test_values.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::uint16_t>;
using testing_support::expectError;

using testing_support::NaN;

// Expected file bytes for 16-bit words, low byte first, which is the layout of gsk_table.bin.
Bytes littleEndian(const Words& words)
{
    Bytes bytes;
    for (const std::uint16_t word : words) {
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return bytes;
}

TEST(ZozPresetTableTest, WordsConvertToValues)
{
    // Gain words are fixed-point with 16384 as one: 0x4000 is 1.0, and 0xFFFF is 65535/16384 =
    // 3.99993896484375, the largest gain.
    const Words matrixWords{0x4000, 0xFFFF, 0, 16384};
    EXPECT_EQ(core::gainMatrixFromWords(matrixWords).values,
              (std::vector<float>{1.0f, 3.99993896484375f, 0.0f, 1.0f}));
    // SNUC matrix words use the same scale but may not exceed 16384 (1.0), so this conversion
    // returns a result and refuses 16385. The gain conversion has no refusal.
    EXPECT_EQ(core::snucMatrixFromWords(Words{16384, 0}).value().values, (std::vector<float>{1.0f, 0.0f}));
    expectError(core::snucMatrixFromWords(Words{0, 16385, 65535}), "Invalid SNUC matrix value!",
                "value: 16385 max: 16384", -1);
    // Table words come in pairs of signed quarters: the lower value, then the width up to the
    // upper value. -8 and 40 give -2.0 and -2.0 + 10 = 8.0. 0x7FFF gives 8191.75, and 0x8000
    // (-32768 quarters) gives a width of -8192, so the upper value is -0.25.
    const Words table{static_cast<std::uint16_t>(-8), 40, 0x7FFF, 0x8000};
    EXPECT_EQ(core::snucTableFromWords(table).pairs,
              (std::vector<std::pair<float, float>>{{-2.0f, 8.0f}, {8191.75f, 8191.75f - 8192.0f}}));
}

TEST(ZozPresetTableTest, ValuesEncodeOrAreRefused)
{
    // Encoding multiplies by the scale and rounds, as these cases show: 2.5 becomes 3; -0.164
    // (from -0.00001) becomes 0 and is kept; -0.5 becomes -1 and is refused. The range is 0 to
    // 65535/16384 = 3.99994, so 4.0 gives 65536 and fails. 1e35 and NaN get the invalid-value
    // message instead.
    const struct {
        float value;
        const char* message; // nullptr: accepted
        const char* detail;
        std::uint16_t word;
    } cases[] = {
        {1.0f, nullptr, "", 0x4000},
        {-0.00001f, nullptr, "", 0},
        {3.99993896484375f, nullptr, "", 65535},
        {2.5f / 16384, nullptr, "", 3},
        {4.0f, "Preset value out of range!", "value: 4 min: 0 max: 3.99994", 0},
        {-0.5f, "Preset value out of range!", "value: -0.5 min: 0 max: 3.99994", 0},
        {-0.5f / 16384, "Preset value out of range!", "value: -3.05176e-05 min: 0 max: 3.99994", 0},
        {1e35f, "Invalid preset value!", "value: 1e+35", 0},
        {NaN, "Invalid preset value!", "value: nan", 0},
    };
    for (const auto& c : cases) {
        const auto result = core::checkPresetValueRange(c.value, 16384.0f);
        if (c.message == nullptr) {
            ASSERT_TRUE(result.isOk()) << c.value << ": " << result.getDetail();
            EXPECT_EQ(result.value(), c.word) << c.value;
        } else {
            expectError(result, c.message, c.detail, -1, std::to_string(c.value));
        }
    }
}

class ZozPresetTableFilesTest : public ::testing::Test, protected testing_support::SimulatedFileSystemDevice {
protected:
    ZozPresetTableFilesTest()
    {
        // Records every task the notifier starts as its name, step count and cancellable flag.
        notifier->taskStartedWithSteps.connect([this](const std::string& name, int steps, bool cancellable) {
            tasks.push_back(core::format("{} {} {}", name, steps, cancellable));
        });
    }

    // Source of progress sequences. Transfers passed {} instead of a sequence report no task.
    std::shared_ptr<core::ProgressNotifier> notifier = core::ProgressNotifier::create();
    std::vector<std::string> tasks;
};

TEST_F(ZozPresetTableFilesTest, SmallTablesRoundTripAndMakeTheirDirectory)
{
    core::GskTable gsk;
    for (unsigned i = 0; i < 256; ++i) {
        gsk.values.push_back(static_cast<std::uint16_t>(i * 257)); // above the value object's 1023 too
    }
    // Writing to preset 2 creates its directory, and the file holds the 256 words as 512
    // little-endian bytes.
    ASSERT_TRUE(core::writeGskTableFile(device.get(), 2, gsk, notifier->getProgressSequence()).isOk());
    EXPECT_TRUE(core.files().isDirectory("/presets/2"));
    EXPECT_EQ(core.files().fileContent("/presets/2/gsk_table.bin"), littleEndian(gsk.values));
    EXPECT_EQ(core::readGskTableFile(device.get(), 2, notifier->getProgressSequence()).value(), gsk);

    // 256 pairs of two words each make a 1024-byte file.
    core::SnucTable table{std::vector<std::pair<float, float>>(256, {0.0f, 0.0f})};
    // 1.3 and 1.2 are not whole quarters. The lower value is stored as 5 quarters (1.25) and the
    // width as 0, so both read back as 1.25.
    table.pairs[0] = {1.3f, 1.2f};
    table.pairs[1] = {-2.0f, 8.0f};
    table.pairs[255] = {-8192.0f, -0.25f}; // the widest width, 32767 quarters
    ASSERT_TRUE(core::writeSnucTableFile(device.get(), 2, table, {}).isOk());
    const Bytes stored = *core.files().fileContent("/presets/2/snuc_table.bin");
    ASSERT_EQ(stored.size(), 1024u);
    // The first eight bytes are the words 5 and 0, then -8 (0xFFF8) and 40: the quarters of -2.0
    // and a width of 10.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 8), (Bytes{5, 0, 0, 0, 0xF8, 0xFF, 40, 0}));
    // The last pair stores -8192 as 0x8000 and its width of 8191.75 as 0x7FFF.
    EXPECT_EQ(Bytes(stored.end() - 4, stored.end()), (Bytes{0x00, 0x80, 0xFF, 0x7F}));
    const auto back = core::readSnucTableFile(device.get(), 2, {});
    ASSERT_TRUE(back.isOk()) << back.getDetail();
    EXPECT_EQ(back.value().pairs[0], (std::pair<float, float>{1.25f, 1.25f}));
    EXPECT_EQ(back.value().pairs[1], (std::pair<float, float>{-2.0f, 8.0f}));
    EXPECT_EQ(back.value().pairs[255], (std::pair<float, float>{-8192.0f, -0.25f}));
    // Only the GSK transfers got the notifier's sequence, so only they appear, each with 512
    // steps. The write is recorded as not cancellable and the read as cancellable.
    EXPECT_EQ(tasks, (std::vector<std::string>{"writing /presets/2/gsk_table.bin 512 0",
                                               "reading /presets/2/gsk_table.bin 512 1"}));
}

TEST_F(ZozPresetTableFilesTest, MatricesRoundTrip)
{
    // PRESET_MATRIX_WORDS words of two bytes each give the 2621440-byte file checked below.
    core::NucMatrix gain{std::vector<float>(core::PRESET_MATRIX_WORDS, 1.0f)};
    gain.values.front() = 3.99993896484375f;
    gain.values.back() = 0.0f;
    ASSERT_TRUE(core::writeGainMatrixFile(device.get(), 7, gain, {}).isOk());
    const Bytes stored = *core.files().fileContent("/presets/7/gain.bin");
    ASSERT_EQ(stored.size(), 2621440u);
    // The first word is the largest gain, 0xFFFF, and the second is 1.0, 0x4000, both written low
    // byte first.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 4), (Bytes{0xFF, 0xFF, 0x00, 0x40}));
    EXPECT_EQ(core::readGainMatrixFile(device.get(), 7, {}).value(), gain);

    core::SnucMatrix snuc{std::vector<float>(core::PRESET_MATRIX_WORDS, 0.5f)};
    // 0.5 and the maximum 1.0 are exact in the 16384 scale, so the read returns an equal matrix.
    snuc.values[9] = 1.0f;
    ASSERT_TRUE(core::writeSnucMatrixFile(device.get(), 7, snuc, {}).isOk());
    EXPECT_EQ(core::readSnucMatrixFile(device.get(), 7, {}).value(), snuc);
}

TEST_F(ZozPresetTableFilesTest, RefusalsComeBeforeAnyTransfer)
{
    // All-zero SNUC matrix with one value replaced, so each case hides a single bad value in an
    // otherwise valid matrix.
    auto matrixWith = [](float value) {
        core::SnucMatrix matrix{std::vector<float>(core::PRESET_MATRIX_WORDS, 0.0f)};
        matrix.values[1000] = value;
        return matrix;
    };
    core::SnucTable table{std::vector<std::pair<float, float>>(256, {0.0f, 0.0f})};
    core::SnucTable wide = table;
    // A width of 8192 is 32768 quarters, one more than a signed word holds.
    wide.pairs[3] = {0.0f, 8192.0f};
    core::SnucTable notANumber = table;
    notANumber.pairs[0] = {NaN, 1.0f};
    // Every write runs while the array is built, and the check after the loop confirms that preset
    // 0 never got a directory. SNUC values meet the shared range check first, so -0.5 and NaN get
    // its messages. The SNUC limit of 1 applies only after that, and it refuses 1.0001.
    const struct {
        const char* name;
        core::VoidResult result;
        const char* message;
        const char* detail;
    } cases[] = {
        {"gain count", core::writeGainMatrixFile(device.get(), 0, core::NucMatrix{std::vector<float>(1310721)}, {}),
         "Invalid preset value size!", "gain matrix size: 1310721 expected: 1310720"},
        {"gain too large", core::writeGainMatrixFile(device.get(), 0, core::NucMatrix{matrixWith(4.0f).values}, {}),
         "Preset value out of range!", "value: 4 min: 0 max: 3.99994"},
        {"snuc count", core::writeSnucMatrixFile(device.get(), 0, core::SnucMatrix{}, {}), "Invalid preset value size!",
         "SNUC matrix size: 0 expected: 1310720"},
        {"snuc above 1", core::writeSnucMatrixFile(device.get(), 0, matrixWith(1.0001f), {}),
         "Invalid SNUC matrix value!", "value: 1.0001 min: 0 max: 1"},
        {"snuc negative", core::writeSnucMatrixFile(device.get(), 0, matrixWith(-0.5f), {}),
         "Preset value out of range!", "value: -0.5 min: 0 max: 3.99994"},
        {"snuc NaN", core::writeSnucMatrixFile(device.get(), 0, matrixWith(NaN), {}), "Invalid preset value!",
         "value: nan"},
        {"gsk count", core::writeGskTableFile(device.get(), 0, core::GskTable{Words(255)}, {}),
         "Invalid preset value size!", "GSK table size: 255 expected: 256"},
        {"table count", core::writeSnucTableFile(device.get(), 0, core::SnucTable{}, {}), "Invalid preset value size!",
         "SNUC table size: 0 expected: 256"},
        {"table width", core::writeSnucTableFile(device.get(), 0, wide, {}), "SNUC scale table value out of range!",
         "lower: 0 upper: 8192"},
        {"table NaN", core::writeSnucTableFile(device.get(), 0, notANumber, {}), "Invalid SNUC scale table value!", ""},
    };
    for (const auto& c : cases) {
        expectError(c.result, c.message, c.detail, -1, c.name);
    }
    EXPECT_FALSE(core.files().isDirectory("/presets/0"));
}

TEST_F(ZozPresetTableFilesTest, ASecondFailedWriteIsReported)
{
    // A full file system stands in for a write that fails in a directory that exists.
    core.files() = sim::SimFileSystem(100);
    // The preset directory is added by hand, so only the file write itself meets the full file
    // system.
    core.files().addDirectory("/presets/1");
    const core::VoidResult result =
        core::writeGskTableFile(device.get(), 1, core::GskTable{Words(256)}, notifier->getProgressSequence());
    EXPECT_FALSE(result.isOk());
    // The failure comes from the transfer, not from the size check that runs before it.
    EXPECT_NE(result.getMessage(), "Invalid preset value size!") << result;
    // The retry does not start a second progress task.
    EXPECT_EQ(tasks, (std::vector<std::string>{"writing /presets/1/gsk_table.bin 512 0"}));
    std::size_t writeOpens = 0;
    for (const auto& request : core.requests()) {
        using Command = core::connection::RUDEPacket::Command;
        // Counts file-open requests in write mode sent to the simulated core.
        writeOpens += request.getCommand() == static_cast<std::uint8_t>(Command::FILE_OPEN) &&
                      request.getAddress() == sim::SimFileSystem::MODE_WRITE;
    }
    EXPECT_EQ(writeOpens, 2u); // the first write and the one retry
}

TEST_F(ZozPresetTableFilesTest, WrongSizesAndMissingFilesFailTheRead)
{
    // A gain file one byte short of 2621440 bytes is refused, with its path, actual size and
    // expected size in the detail.
    core.files().addFile("/presets/0/gain.bin", Bytes(2621439, 0));
    expectError(core::readGainMatrixFile(device.get(), 0, {}), "Invalid preset file size!",
                "path: /presets/0/gain.bin size: 2621439 expected: 2621440", -1);
    core.files().addFile("/presets/0/gsk_table.bin", Bytes{});
    expectError(core::readGskTableFile(device.get(), 0, {}), "Invalid preset file size!",
                "path: /presets/0/gsk_table.bin size: 0 expected: 512", -1);
    // No SNUC table file exists for preset 0, so the read fails at opening.
    EXPECT_EQ(core::readSnucTableFile(device.get(), 0, {}).getMessage(), "File open error!");
    const auto plain = make<testing_support::PlainDevice>();
    // A device without file system access refuses the read with the unsupported-operation error.
    expectError(core::readGskTableFile(plain.get(), 0, {}), "Unsupported operation.",
                "Device filesystem access is not supported by current device interface.", -1);
}

} // namespace
