/*
 * Checks the enumeration tables and the lookups built on them. Device-valued tables give each item
 * a display text, an identifier and a register value; name tables give only the first two.
 * expectEnumTable is called with each table's row count, which matches the ImageGenerator, Plugin
 * and BaudrateCommon checks below. The free functions map identifiers and device words to items,
 * items to register values, texts and identifiers, and refuse anything that has no row. The RUDE
 * status texts and the baud-rate conversion are checked as well.
 */
#include <clocale>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/types/baudrate.h"
#include "core/connection/rude_tables.h"
#include "core/types/enumerations.h"
#include "core/base/format.h"
#include "support/enum_table_check.h"

namespace {

using testing_support::expectEnumTable;

// Collects the keys in iteration order as ints, so a test can compare both the order and the gaps
// between a table's items.
template <typename Table>
std::vector<int> itemsOf(const Table& table)
{
    std::vector<int> items;
    for (const auto& [item, entry] : table) {
        items.push_back(static_cast<int>(item));
    }
    return items;
}

TEST(EnumHolderTest, DeviceValuedTables)
{
    expectEnumTable<core::AuxilaryPinTriggerMode>(3);
    expectEnumTable<core::AuxilaryPinTriggerState>(7);
    expectEnumTable<core::FirmwareType>(5);
    expectEnumTable<core::Framerate>(3);
    expectEnumTable<core::ImageGenerator>(3);
    expectEnumTable<core::InternalShutterState>(2);
    expectEnumTable<core::MotorFocusMode>(5);
    expectEnumTable<core::OnucState>(4);
    expectEnumTable<core::Plugin>(8);
    expectEnumTable<core::ReticleMode>(5);
    expectEnumTable<core::ShutterUpdateMode>(2);
    expectEnumTable<core::TimeDomainAveraging>(3);
    expectEnumTable<core::VideoFormat>(3);
    expectEnumTable<core::VideoStandartCvbs>(4);
    expectEnumTable<core::VideoStandartHdmi>(2);

    using core::EnumDeviceEntry;
    // Entries read as display text, identifier, then the value the device uses; that value need
    // not equal the item, as GIGE at 7 shows.
    EXPECT_EQ(core::ImageGenerator::nameTable.at(core::ImageGenerator::ADC_1),
              (EnumDeviceEntry{"Static test pattern", "ADC_1", 1}));
    EXPECT_EQ(core::FirmwareType::nameTable.at(core::FirmwareType::CMOS_GIGE),
              (EnumDeviceEntry{"CMOS/GigE", "CMOS_GIGE", 15}));
    EXPECT_EQ(core::Plugin::nameTable.at(core::Plugin::GIGE), (EnumDeviceEntry{"GigE", "GIGE", 7}));
    using State = core::AuxilaryPinTriggerState;
    EXPECT_EQ(State::nameTable.at(State::NUC_OFFSET_UPDATE_REQUEST_INPUT),
              (EnumDeviceEntry{"NUC Offset Update Request Input", "NUC_OFFSET_UPDATE_REQUEST_INPUT", 6}));
    EXPECT_EQ(core::TimeDomainAveraging::nameTable.at(core::TimeDomainAveraging::FRAMES_2),
              (EnumDeviceEntry{"2-frames", "FRAMES_2", 1}));

    // Iteration follows item values, which need not be contiguous.
    EXPECT_EQ(itemsOf(core::ImageGenerator::nameTable), (std::vector<int>{0, 1, 3}));
    // With keys 0, 1 and 3, value 2 has no row, and ADC_2 is not in the table.
    EXPECT_FALSE(core::ImageGenerator::nameTable.contains(core::ImageGenerator::ADC_2));
    // One-byte items compare unsigned.
    static_assert(sizeof(core::OnucState::Item) == 1 && core::OnucState::AUTO_DETECT > core::OnucState::OFF);
}

TEST(EnumHolderTest, NameTables)
{
    expectEnumTable<core::BaudrateCommon>(3);
    expectEnumTable<core::CommonTrigger>(4);
    expectEnumTable<core::Core>(2);
    expectEnumTable<core::DetectorSensitivity>(3);
    expectEnumTable<core::Focus>(6);
    expectEnumTable<core::ImageEqualizationType>(2);
    expectEnumTable<core::Lens>(19);
    expectEnumTable<core::LensVariant>(4);
    expectEnumTable<core::LoginRole>(4);
    expectEnumTable<core::PersistenceGroup>(12);
    expectEnumTable<core::PresetVersion>(3);
    expectEnumTable<core::Range>(7);
    expectEnumTable<core::ResetTrigger>(5);
    expectEnumTable<core::Sensor>(2);

    using core::EnumNameEntry;
    // In name tables the display text may equal the identifier, as it does for STAY_IN_LOADER.
    EXPECT_EQ(core::PresetVersion::nameTable.at(core::PresetVersion::PRESET_VERSION_WITH_SNUC),
              (EnumNameEntry{"SNUC", "PRESET_VERSION_WITH_SNUC"}));
    EXPECT_EQ(core::ResetTrigger::nameTable.at(core::ResetTrigger::STAY_IN_LOADER),
              (EnumNameEntry{"STAY_IN_LOADER", "STAY_IN_LOADER"}));
    EXPECT_EQ(core::Lens::nameTable.at(core::Lens::ZAV_75), (EnumNameEntry{"50 mm f/0.90 ZAV", "ZAV_75"}));
    EXPECT_EQ(core::DetectorSensitivity::nameTable.at(core::DetectorSensitivity::ULTIMATE_NETD_30MK),
              (EnumNameEntry{"U (ultimate NETd 30mK)(HG + SG)", "ULTIMATE_NETD_30MK"}));
    EXPECT_EQ(core::PersistenceGroup::nameTable.at(core::PersistenceGroup::PIXEL_REPLACEMENT),
              (EnumNameEntry{"Pixel replacement", "PIXEL_REPLACEMENT"}));

    // The degree sign is two UTF-8 bytes.
    const std::string r1(core::Range::nameTable.at(core::Range::R1).displayText);
    EXPECT_EQ(r1, "-50 \xC2\xB0" "C ... +160 \xC2\xB0" "C");
    // Byte count: "-50 " is 4, the degree sign 2, "C" 1, " ... " 5, "+160 " 5, the degree sign 2,
    // and "C" 1, which makes 20.
    EXPECT_EQ(r1.size(), 20u);
    // The same identifier in two tables names two distinct items.
    EXPECT_EQ(core::Lens::nameTable.at(core::Lens::NOT_DEFINED),
              core::Range::nameTable.at(core::Range::NOT_DEFINED));

    // Baud-rate texts are the bit rates in decimal digits.
    EXPECT_EQ(itemsOf(core::BaudrateCommon::nameTable), (std::vector<int>{4, 7, 9}));
    // Each baud-rate display text equals the item's bit rate formatted in decimal.
    for (const auto& [item, entry] : core::BaudrateCommon::nameTable) {
        EXPECT_EQ(entry.displayText, core::format("{}", core::baudrateToBitRate(item)));
    }
}

// Saves the current locale, switches to C.UTF-8 for the checks and restores the saved one at the
// end, so the result of the matching does not depend on the process locale.
TEST(EnumHolderTest, IdentifierInputIgnoresCaseAndControlCharactersUnderAnyLocale)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");

    using Mode = core::AuxilaryPinTriggerMode;
    struct Case {
        std::string text;
        Mode::Item expected;
    };
    // Case is ignored, and the CR LF, the leading tab, the trailing NUL and the two bytes of the é
    // are all removed. The last text therefore reduces to EXTERNAL_CONTINUOUS_TRIGGER.
    const Case accepted[] = {
        {"EXTERNAL_ONE_SHOT_TRIGGER", Mode::EXTERNAL_ONE_SHOT_TRIGGER},
        {"external_one_shot_trigger", Mode::EXTERNAL_ONE_SHOT_TRIGGER},
        {"External_One_Shot_Trigger\r\n", Mode::EXTERNAL_ONE_SHOT_TRIGGER},
        {std::string("\tinternal_trigger\0", 18), Mode::INTERNAL_TRIGGER},
        {"external_\xC3\xA9" "continuous_trigger", Mode::EXTERNAL_CONTINUOUS_TRIGGER},
    };
    for (const auto& c : accepted) {
        EXPECT_EQ(core::itemFromIdentifier(Mode::nameTable, c.text), c.expected) << c.text;
    }
    // Display texts never match, nor do identifiers whose underscores became blanks.
    for (const char* text : {"External One-Shot Trigger", "EXTERNAL ONE SHOT TRIGGER", " INTERNAL_TRIGGER", ""}) {
        try {
            core::itemFromIdentifier(Mode::nameTable, text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid enum value!");
        }
    }
    // Identifiers are reduced too, so a mixed-case identifier is met by its upper-case spelling.
    EXPECT_EQ(core::itemFromIdentifier(core::LensVariant::nameTable, "UNDEFINED"), core::LensVariant::UNDEFINED);
    // A baud rate that the common table does not name is refused.
    EXPECT_THROW(core::itemFromIdentifier(core::BaudrateCommon::nameTable, "B_9600"), std::runtime_error);

    std::setlocale(LC_ALL, saved.c_str());
}

// itemFromDeviceWord masks the word before it looks up the device value column: 0x1F & 0xF is 15,
// which gives CMOS, while 0x14 & 0xF is 4, which has no row. Values 4, 5, 6, 8 and 10 lie between
// rows and are refused.
TEST(EnumHolderTest, DeviceValuesConvertOnlyForRowsOfTheTable)
{
    struct Case {
        std::uint32_t word;
        std::uint32_t mask;
        int item; // -1: refused
    };
    const Case plugin[] = {
        {7, 0xFFFFFFFF, core::Plugin::GIGE}, {11, 0xFFFFFFFF, core::Plugin::ORMB},
        {14, 0xFFFFFFFF, core::Plugin::USB}, {15, 0xFFFFFFFF, core::Plugin::CMOS},
        {0x1F, 0xF, core::Plugin::CMOS},     {4, 0xFFFFFFFF, -1},
        {5, 0xFFFFFFFF, -1},                 {6, 0xFFFFFFFF, -1},
        {8, 0xFFFFFFFF, -1},                 {10, 0xFFFFFFFF, -1},
        {0x14, 0xF, -1},
    };
    for (const auto& c : plugin) {
        const auto result = core::itemFromDeviceWord(core::Plugin::nameTable, c.word, c.mask);
        if (c.item < 0) {
            // The detail names the whole word, not the masked field.
            EXPECT_EQ(result, core::ValueResult<core::Plugin::Item>::createError(
                                  "Value out of range!", core::format("value: {}", c.word)));
        } else {
            EXPECT_EQ(result.value(), c.item) << c.word;
        }
    }

    // Without a mask the whole word is looked up; 0 is a row only in some tables. deviceValueOf
    // gives the register value of an item, such as 3 for ANALOG.
    EXPECT_EQ(core::itemFromDeviceWord(core::FirmwareType::nameTable, 0).value(), core::FirmwareType::ALL);
    EXPECT_EQ(core::deviceValueOf(core::FirmwareType::nameTable, core::FirmwareType::ANALOG).value(), 3u);
    EXPECT_EQ(core::deviceValueOf(core::MotorFocusMode::nameTable, core::MotorFocusMode::MFD).value(), 5u);
    EXPECT_FALSE(core::itemFromDeviceWord(core::MotorFocusMode::nameTable, 0).isOk());
    EXPECT_FALSE(core::itemFromDeviceWord(core::ShutterUpdateMode::nameTable, 0).isOk());

    // An item outside the table has no register value and nothing would be written for it.
    EXPECT_EQ(core::deviceValueOf(core::ImageGenerator::nameTable, core::ImageGenerator::TEST_PATTERN_STATIC),
              core::ValueResult<std::uint32_t>::createError("Value out of range!", "value: 4"));
    // For an item outside the table, the detail carries the item's own number.
    EXPECT_EQ(core::deviceValueOf(core::OnucState::nameTable, static_cast<core::OnucState::Item>(200)).getDetail(),
              "value: 200");
}

// displayTextOf and identifierOf need the item to be present; an absent item throws out_of_range
// from the map lookup.
TEST(EnumHolderTest, LookupsThatRequirePresence)
{
    EXPECT_EQ(core::displayTextOf(core::Range::nameTable, core::Range::HIGH_GAIN), "High gain");
    EXPECT_EQ(core::identifierOf(core::Lens::nameTable, core::Lens::VAZ_7_5), "VAZ_7_5");
    try {
        core::displayTextOf(core::ImageGenerator::nameTable, core::ImageGenerator::ADC_2);
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid map<K, T> key");
    }
    // A table copies into an ordered map unchanged.
    const std::map copy(core::Plugin::nameTable.begin(), core::Plugin::nameTable.end());
    EXPECT_EQ(copy.size(), 8u);
    EXPECT_EQ(copy.at(core::Plugin::GIGE).identifier, "GIGE");
}

TEST(EnumHolderTest, RudeStatusTextsAndBaudRates)
{
    using core::connection::findRudeStatus;
    using core::connection::rudeStatuses;
    using Status = core::connection::RUDEPacket::Status;
    // Twelve statuses are keyed by their number. findRudeStatus takes a raw number and returns
    // null past the end, where at() throws. The texts are pinned exactly, blank or underscore
    // alike.
    EXPECT_EQ(rudeStatuses.size(), 12u);
    EXPECT_EQ(rudeStatuses.at(Status::OK).text, "OK");
    EXPECT_EQ(rudeStatuses.at(Status::OK).deviceCode, core::connection::NO_DEVICE_CODE);
    EXPECT_EQ(rudeStatuses.at(Status::WRONG_ADDRESS).text, "WRONG ADDRESS");
    EXPECT_EQ(rudeStatuses.at(Status::OPERATION_UNAVAILABLE).text, "OPERATION_UNAVAILABLE");
    EXPECT_EQ(findRudeStatus(11)->text, "FILE NOT OPEN");
    EXPECT_EQ(findRudeStatus(12), nullptr);
    EXPECT_THROW(rudeStatuses.at(static_cast<Status>(12)), std::out_of_range);

    // allBaudrateItems walks the ten items in ascending bit-rate order; items outside the set
    // convert to 0.
    const std::vector<std::int32_t> rates = {9600,   19200,  38400,  57600,   115200,
                                             230400, 460800, 921600, 2000000, 3000000};
    std::vector<std::int32_t> walked;
    for (const auto item : core::allBaudrateItems) {
        walked.push_back(core::baudrateToBitRate(item));
    }
    EXPECT_EQ(walked, rates);
    for (const int outside : {-1, 10, 1000}) {
        EXPECT_EQ(core::baudrateToBitRate(static_cast<core::Baudrate::Item>(outside)), 0) << outside;
    }
}

} // namespace
