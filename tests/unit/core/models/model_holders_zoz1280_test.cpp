/*
 * Exercises the Zoz1280 holders: enum tables, persistence-group masks and the update-trigger
 * table. It then tests functions that reach registers only through ReadRegisterWord and
 * WriteRegisterWord callbacks. FakeRegister plays one register, and its reader and writer share
 * its word, read count, recorded writes and optional failure. readEnumFieldZoz1280 masks one field
 * out of a word, and writeEnumFieldZoz1280 reads, replaces that field and writes back.
 * saveGroupZoz1280 writes a group mask to a trigger register, then polls a dirty-flag register on
 * the installed manual clock until the group's bits clear, time runs out or a cancel arrives.
 */
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/progress_notifier.h"
#include "core/connection/result_device_info.h"
#include "core/types/device_types.h"
#include "core/models/zoz1280/model_holders_zoz1280.h"
#include "core/base/time_source.h"
#include "support/enum_table_check.h"

namespace {

using testing_support::expectEnumTable;

// One register of the core: reads give the current word (or a failure), writes are recorded and
// replace the word.
struct FakeRegister {
    // The word defaults to zero, so a default register reads every field at its zero code.
    explicit FakeRegister(std::uint32_t initial = 0) : word(initial) {}

    std::uint32_t word;
    // When set, both callbacks return this error instead of touching the word; reads are still
    // counted, but writes are not recorded.
    std::optional<core::VoidResult> failure;
    int reads = 0;
    std::vector<std::uint32_t> writes;

    // The callable captures this, so the FakeRegister must outlive it, and changes to word or
    // failure between calls are seen by the next read. The error is rebuilt from message, detail
    // and specific info so the device code survives into the ValueResult.
    core::ReadRegisterWord reader()
    {
        return [this]() -> core::ValueResult<std::uint32_t> {
            ++reads;
            if (failure) {
                return core::ValueResult<std::uint32_t>::createError(failure->getMessage(), failure->getDetail(),
                                                                     failure->getSpecificInfo());
            }
            return word;
        };
    }
    // On success the value is recorded and becomes the word read next, so a read-modify-write can
    // be checked by its single recorded write.
    core::WriteRegisterWord writer()
    {
        return [this](std::uint32_t value) {
            if (failure) {
                return *failure;
            }
            writes.push_back(value);
            word = value;
            return core::VoidResult::createOk();
        };
    }
};

using core::connection::ResultDeviceInfo;
// Carries a device info code, so equality with this constant proves a failure passed through
// unchanged rather than being rebuilt.
const core::VoidResult NO_RESPONSE =
    core::VoidResult::createError("Read error!", "timeout", ResultDeviceInfo::get(ResultDeviceInfo::NO_RESPONSE));

TEST(ModelHoldersZoz1280Test, Tables)
{
    expectEnumTable<core::BaudrateZoz1280>(3);
    expectEnumTable<core::BolometerConfigurationSelectZoz1280>(2);
    expectEnumTable<core::ImageEqualizationTypeZoz1280>(2);
    expectEnumTable<core::ImageGeneratorZoz1280>(5);
    expectEnumTable<core::PluginZoz1280>(10);
    expectEnumTable<core::SensorCintZoz1280>(6);
    expectEnumTable<core::ShutterUpdateModeZoz1280>(2);

    using core::EnumDeviceEntry;
    EXPECT_EQ(core::BaudrateZoz1280::nameTable.at(core::Baudrate::B_921600),
              (EnumDeviceEntry{"921600", "B_921600", 1}));
    EXPECT_EQ(core::ImageEqualizationTypeZoz1280::nameTable.at(core::ImageEqualizationType::MANUAL_GAIN_CONTROL),
              (EnumDeviceEntry{"Manual", "MANUAL_GAIN_CONTROL", 0}));
    EXPECT_EQ(core::ImageGeneratorZoz1280::nameTable.at(core::ImageGenerator::TEST_PATTERN_STATIC),
              (EnumDeviceEntry{"Internal static test pattern", "TEST_PATTERN_STATIC", 4}));
    EXPECT_EQ(core::PluginZoz1280::nameTable.at(core::Plugin::PLEORA_USB),
              (EnumDeviceEntry{"Pleora USB", "PLEORA_USB", 9}));
    EXPECT_EQ(core::PluginZoz1280::nameTable.at(core::Plugin::GIGE), (EnumDeviceEntry{"GigE", "GIGE", 7}));
    EXPECT_FALSE(core::PluginZoz1280::nameTable.contains(core::Plugin::VEZ));
    EXPECT_EQ(core::SensorCintZoz1280::nameTable.at(core::SensorCint::CINT_4_0_GAIN_1_50),
              (EnumDeviceEntry{"4.0 pF (1.5x)", "CINT_4_0_GAIN_1_50", 3}));
    using Bolometer = core::BolometerConfigurationSelectZoz1280;
    EXPECT_EQ(Bolometer::nameTable.at(Bolometer::PRESET),
              (EnumDeviceEntry{"Preset", "PRESET", 1}));

    EXPECT_EQ(core::persistenceGroupMasks.size(), 12u);
    // GENERAL is bit 0, PALETTE bit 10 and ALL every bit; these are the masks saveGroupZoz1280
    // writes to the trigger and waits on below.
    EXPECT_EQ(core::persistenceGroupMasks.at(core::PersistenceGroup::GENERAL), 0x1u);
    EXPECT_EQ(core::persistenceGroupMasks.at(core::PersistenceGroup::PALETTE), 0x400u);
    EXPECT_EQ(core::persistenceGroupMasks.at(core::PersistenceGroup::ALL), 0xFFFFFFFFu);

    const auto& triggers = core::updateTriggerTableZoz1280();
    // Asserted first because the loop indexes entries 0 to 2 with at(). Each trigger covers
    // registers 0x4 to 0x7, is open to USER and ADMIN, and writes 32, 64 or 128 by request number.
    ASSERT_EQ(triggers.size(), 3u);
    const std::set<core::DeviceType> both{core::DeviceTypeZoz1280::USER, core::DeviceTypeZoz1280::ADMIN};
    const std::uint32_t values[] = {32, 64, 128};
    for (std::int32_t request = 0; request < 3; ++request) {
        const core::TriggerInfo& entry = triggers.at(request);
        EXPECT_EQ(entry.range, (core::connection::AddressRange{0x4, 0x7}));
        EXPECT_EQ(entry.value, values[request]);
        EXPECT_EQ(entry.allowedDeviceTypes, both);
    }
}

TEST(ModelHoldersZoz1280Test, ReadingAFieldIgnoresTheOtherBits)
{
    struct Case {
        std::uint32_t word;
        int item; // -1: "Unknown enum value!"
        const char* detail;
    };
    // The plugin field is the low four bits: 0xFFFFFFF1 reads as code 1 and 0x1D as 13. Codes 4, 6
    // and 13 have no row and fail with the masked code in decimal as detail, not the whole word.
    const Case plugin[] = {
        {0xFFFFFFF1, core::Plugin::HDMI, ""}, {2, core::Plugin::SDI, ""},   {9, core::Plugin::PLEORA_USB, ""},
        {11, core::Plugin::ORMB, ""},         {15, core::Plugin::CMOS, ""}, {4, -1, "4"},
        {0x1D, -1, "13"},                     {6, -1, "6"},
    };
    for (const auto& c : plugin) {
        FakeRegister reg{c.word};
        const auto result = core::readEnumFieldZoz1280<core::PluginZoz1280>(reg.reader());
        if (c.item < 0) {
            EXPECT_EQ(result, core::ValueResult<core::Plugin::Item>::createError("Unknown enum value!", c.detail));
        } else {
            EXPECT_EQ(result.value(), c.item) << c.word;
        }
    }

    // Word 7 is reported as code 3, so bit 2 lies outside the baud field.
    FakeRegister baud{0x00000006};
    EXPECT_EQ(core::readEnumFieldZoz1280<core::BaudrateZoz1280>(baud.reader()).value(), core::Baudrate::B_3000000);
    baud.word = 0x00000007;
    EXPECT_EQ(core::readEnumFieldZoz1280<core::BaudrateZoz1280>(baud.reader()).getDetail(), "3");

    // The capacitance field lies within the low three bits: 0xFFFFFFF8 masks to 0 and reads as
    // CINT_1_0, while 7 passes the mask but has no row.
    FakeRegister cint{5};
    EXPECT_EQ(core::readEnumFieldZoz1280<core::SensorCintZoz1280>(cint.reader()).value(),
              core::SensorCint::CINT_6_0_GAIN_1_00);
    cint.word = 0xFFFFFFF8;
    EXPECT_EQ(core::readEnumFieldZoz1280<core::SensorCintZoz1280>(cint.reader()).value(),
              core::SensorCint::CINT_1_0_GAIN_6_00);
    cint.word = 7;
    EXPECT_FALSE(core::readEnumFieldZoz1280<core::SensorCintZoz1280>(cint.reader()).isOk());

    // A failed read comes back unchanged, its device code included.
    FakeRegister broken;
    broken.failure = NO_RESPONSE;
    // toVoidResult drops the value type so the error compares directly with NO_RESPONSE, device
    // info included.
    EXPECT_EQ(core::readEnumFieldZoz1280<core::PluginZoz1280>(broken.reader()).toVoidResult(), NO_RESPONSE);
}

TEST(ModelHoldersZoz1280Test, WritingAFieldKeepsTheOtherBits)
{
    using core::ImageEqualizationType;
    struct Case {
        std::uint32_t before;
        std::uint32_t after;
        core::VoidResult (*write)(FakeRegister&);
    };
    // Each case shows the other bits surviving: B_921600 (code 1) into 0xFFFFFFF0 gives
    // 0xFFFFFFF1, and CINT_6_0 (code 5) into 0xFFFFFFF8 gives 0xFFFFFFFD. The equalization pair
    // flips only bit 0, and the shutter case clears bit 1 while setting bit 0, so the field is
    // cleared before the new code goes in.
    const Case cases[] = {
        {0xFFFFFFF0, 0xFFFFFFF1,
         [](FakeRegister& r) {
             return core::writeEnumFieldZoz1280<core::BaudrateZoz1280>(core::Baudrate::B_921600, r.reader(),
                                                                        r.writer());
         }},
        {0x00000010, 0x00000011,
         [](FakeRegister& r) {
             return core::writeEnumFieldZoz1280<core::ImageEqualizationTypeZoz1280>(
                 ImageEqualizationType::AUTO_GAIN_CONTROL, r.reader(), r.writer());
         }},
        {0x00000011, 0x00000010,
         [](FakeRegister& r) {
             return core::writeEnumFieldZoz1280<core::ImageEqualizationTypeZoz1280>(
                 ImageEqualizationType::MANUAL_GAIN_CONTROL, r.reader(), r.writer());
         }},
        {0xFFFFFFF8, 0xFFFFFFFD,
         [](FakeRegister& r) {
             return core::writeEnumFieldZoz1280<core::SensorCintZoz1280>(core::SensorCint::CINT_6_0_GAIN_1_00,
                                                                          r.reader(), r.writer());
         }},
        {0x00000102, 0x00000101,
         [](FakeRegister& r) {
             return core::writeEnumFieldZoz1280<core::ShutterUpdateModeZoz1280>(core::ShutterUpdateMode::ADAPTIVE,
                                                                                 r.reader(), r.writer());
         }},
    };
    for (const auto& c : cases) {
        FakeRegister reg{c.before};
        EXPECT_TRUE(c.write(reg).isOk());
        // Exactly one write per call, holding the expected whole word.
        EXPECT_EQ(reg.writes, (std::vector<std::uint32_t>{c.after})) << c.before;
    }

    // An item the core does not offer touches nothing.
    FakeRegister reg{0x1234};
    // VEZ has no Zoz1280 row, so it is refused before any read; the detail carries the item's own
    // number, as there is no device code to show.
    EXPECT_EQ(core::writeEnumFieldZoz1280<core::PluginZoz1280>(core::Plugin::VEZ, reg.reader(), reg.writer()),
              core::VoidResult::createError("Value is not valid for this device!", "value: 2"));
    EXPECT_EQ(reg.reads, 0);
    EXPECT_TRUE(reg.writes.empty());

    // A failed read writes nothing.
    reg.failure = NO_RESPONSE;
    // USB passes validation, so the read is attempted; its failure comes back as is, and nothing
    // is written.
    EXPECT_EQ(core::writeEnumFieldZoz1280<core::PluginZoz1280>(core::Plugin::USB, reg.reader(), reg.writer()),
              NO_RESPONSE);
    EXPECT_TRUE(reg.writes.empty());
}

TEST(ModelHoldersZoz1280Test, PresetCapacitanceCodes)
{
    // Preset capacitance codes are a separate mapping: codes 0 to 5 map to items, and 6 fails with
    // the code as detail. In the other direction CINT_3_0 gives code 2, while CINT_5_5 has no code
    // and fails with its item number.
    EXPECT_EQ(core::presetCintFromCodeZoz1280(0).value(), core::SensorCint::CINT_1_0_GAIN_6_00);
    EXPECT_EQ(core::presetCintFromCodeZoz1280(5).value(), core::SensorCint::CINT_6_0_GAIN_1_00);
    EXPECT_EQ(core::presetCintFromCodeZoz1280(6),
              core::ValueResult<core::SensorCint::Item>::createError("Unknown ZAV CINT value!", "6"));
    EXPECT_EQ(core::presetCintToCodeZoz1280(core::SensorCint::CINT_3_0_GAIN_2_00).value(), 2u);
    EXPECT_EQ(core::presetCintToCodeZoz1280(core::SensorCint::CINT_5_5_GAIN_1_18),
              core::ValueResult<std::uint32_t>::createError("CINT value is not valid for ZAV!", "value: 1"));
}

// scoped_ installs clock_ for each test, so the waits inside saveGroupZoz1280 advance and are
// recorded on it; it is declared after clock_ because it is built from it.
class GroupSaveTest : public ::testing::Test {
protected:
    core::ManualTimeSource clock_;
    core::ScopedTimeSource scoped_{clock_};
    FakeRegister trigger_;
    FakeRegister dirtyFlags_;
};

TEST_F(GroupSaveTest, SucceedsOnceTheGroupsBitsClear)
{
    // Bit 10 clears on the second read while other groups stay dirty. Each read takes 30 ms, so the
    // next one comes 100 ms after the previous check, not 100 ms after the read returned.
    std::vector<std::uint32_t> flags = {0xFFFFFFFF, 0xFFFFFBFF};
    // A hand-written reader that costs 30 ms of clock time per call and returns the next flag
    // word, counting reads in dirtyFlags_ so the count can be checked.
    auto read = [&]() -> core::ValueResult<std::uint32_t> {
        clock_.advance(core::milliseconds(30));
        const std::uint32_t word = flags[static_cast<std::size_t>(dirtyFlags_.reads)];
        ++dirtyFlags_.reads;
        return word;
    };
    EXPECT_TRUE(core::saveGroupZoz1280(core::PersistenceGroup::PALETTE, trigger_.writer(), read).isOk());
    EXPECT_EQ(trigger_.writes, (std::vector<std::uint32_t>{0x400}));
    EXPECT_EQ(dirtyFlags_.reads, 2);
    // One sleep separates the two reads: 100 ms after the first check minus the 30 ms the read
    // took gives 70 ms.
    EXPECT_EQ(clock_.sleptTotal(), core::milliseconds(70));
}

TEST_F(GroupSaveTest, SavingAllWaitsForTheWholeWord)
{
    // Bit 31 stays set until the fifth read. With ALL any set bit keeps the wait going, and four
    // 100 ms sleeps between five instant reads make 400 ms.
    auto read = [&]() -> core::ValueResult<std::uint32_t> { return ++dirtyFlags_.reads < 5 ? 0x80000000u : 0u; };
    EXPECT_TRUE(core::saveGroupZoz1280(core::PersistenceGroup::ALL, trigger_.writer(), read).isOk());
    EXPECT_EQ(trigger_.writes, (std::vector<std::uint32_t>{0xFFFFFFFF}));
    EXPECT_EQ(dirtyFlags_.reads, 5);
    EXPECT_EQ(clock_.sleptTotal(), core::milliseconds(400));
}

TEST_F(GroupSaveTest, TimesOutAfterTenSeconds)
{
    // Bit 0, the GENERAL mask, never clears.
    dirtyFlags_.word = 0x1;
    const core::VoidResult result =
        core::saveGroupZoz1280(core::PersistenceGroup::GENERAL, trigger_.writer(), dirtyFlags_.reader());
    // Polling stops on the ten-second limit after 101 reads; the detail gives the waited time in
    // milliseconds.
    EXPECT_EQ(result, core::VoidResult::createError("Group save unfinished!", "timedout: 10100[ms]"));
    EXPECT_EQ(dirtyFlags_.reads, 101);
    EXPECT_EQ(trigger_.writes, (std::vector<std::uint32_t>{0x1}));
}

TEST_F(GroupSaveTest, ACancelEndsTheWaitAndLeavesTheTriggerWritten)
{
    dirtyFlags_.word = 0x1;
    const std::shared_ptr<core::ProgressNotifier> notifier = core::ProgressNotifier::create();
    const core::ProgressController cancel = notifier->getProgressSequence().createSubTask("save", true);
    // The cancel check turns true once three reads are made. The wait stops before a third sleep,
    // so 200 ms are recorded; the trigger write is not undone.
    cancel.getSequence()->setCancelCheck([this] { return dirtyFlags_.reads >= 3; });
    EXPECT_EQ(core::saveGroupZoz1280(core::PersistenceGroup::GENERAL, trigger_.writer(), dirtyFlags_.reader(), cancel),
              core::VoidResult::createError("Group save unfinished!", "User cancelled",
                                            core::connection::ResultDeviceInfo::get(7)));
    EXPECT_EQ(dirtyFlags_.reads, 3);
    EXPECT_EQ(clock_.sleptTotal(), core::milliseconds(200));
    EXPECT_EQ(trigger_.writes, (std::vector<std::uint32_t>{0x1}));
}

TEST_F(GroupSaveTest, Failures)
{
    // Item 12 has no mask in the table, so it is refused before the trigger is written.
    EXPECT_EQ(core::saveGroupZoz1280(static_cast<core::PersistenceGroup::Item>(12), trigger_.writer(),
                                     dirtyFlags_.reader()),
              core::VoidResult::createError("Value is not valid for this device!", "value: 12"));
    EXPECT_TRUE(trigger_.writes.empty());

    trigger_.failure = NO_RESPONSE;
    // A failed trigger write ends the save at once, and the dirty flags are never read.
    EXPECT_EQ(core::saveGroupZoz1280(core::PersistenceGroup::NUC, trigger_.writer(), dirtyFlags_.reader()),
              NO_RESPONSE);
    EXPECT_EQ(dirtyFlags_.reads, 0);

    trigger_.failure.reset();
    dirtyFlags_.failure = NO_RESPONSE;
    // A failed dirty-flag read comes back as is on the first poll, before any sleep.
    EXPECT_EQ(core::saveGroupZoz1280(core::PersistenceGroup::NUC, trigger_.writer(), dirtyFlags_.reader()),
              NO_RESPONSE);
    EXPECT_EQ(clock_.sleptTotal(), 0);
}

} // namespace
