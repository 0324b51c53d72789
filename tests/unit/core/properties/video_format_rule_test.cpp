// Which video format suits which plug-in type: the full grid of both tables, the rule's messages, and
// the rule at work in a property set, where a write's candidate is judged against the plug-in type.

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/connection/device_words.h"
#include "core/properties/property_dependency_validator_for2.h"
#include "core/properties/video_format_rule.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "support/test_properties.h"

namespace {

using core::OptionalResult;
using core::Plugin;
using core::PropertyId;
using core::PropertyIds;
using core::RankedValidationResult;
using core::ValueResult;
using core::VideoFormat;
using testing_support::Status;
using testing_support::TestAdapter;
using testing_support::TestProperties;

using PluginInput = OptionalResult<Plugin::Item>;
using FormatInput = OptionalResult<VideoFormat::Item>;
using Rule = RankedValidationResult (*)(const PluginInput&, const FormatInput&);
using Table = bool (*)(Plugin::Item, VideoFormat::Item);

// Wraps an item as a present value for the rule's plug-in input; a default-constructed PluginInput
// ({}) stands for the absent case in MissingOrFailedInputs.
PluginInput plugin(Plugin::Item item)
{
    return ValueResult<Plugin::Item>(item);
}

// Same as plugin, for the format input.
FormatInput format(VideoFormat::Item item)
{
    return ValueResult<VideoFormat::Item>(item);
}

// The error each rule is expected to return for a refused pair: the format number comes first and
// the plug-in number second in the detail, e.g. forbidden(1, 6) gives "video format: 1 firmware
// type: 6".
RankedValidationResult forbidden(int videoFormat, int pluginType)
{
    return RankedValidationResult::createError(
        "Invalid video format!", "video format: " + std::to_string(videoFormat) + " firmware type: " +
                                     std::to_string(pluginType));
}

// The formats each plug-in number allows, by format number: P(RE_IGC) = 0, I (POST_IGC) = 1,
// C (POST_COLORING) = 2. Plug-in 11 and format 3 lie outside both enumerations.
struct Row {
    // Cast straight to Plugin::Item, so 11 reaches the rule as a value outside the enumeration.
    int plugin;
    // Letters of the formats the 640 table allows; an empty string means every format is expected
    // to be refused.
    const char* allowed640;
    const char* allowed1280;
};
// Expected allowances, one row per plug-in number from 0 to 11; in the 1280 column only plug-in 6
// allows anything.
constexpr Row GRID[] = {
    {0, "P", ""},    // ONVIF
    {1, "C", ""},    // HDMI
    {2, "PI", ""},   // VEZ
    {3, "C", ""},    // CVBS
    {4, "PI", ""},   // GIGE
    {5, "", ""},     // ORMB
    {6, "PC", "PC"}, // USB
    {7, "PI", ""},   // CMOS
    {8, "", ""},     // SDI
    {9, "", ""},     // MIPI
    {10, "", ""},    // PLEORA_USB
    {11, "", ""},
};
// Indexed by format number; '?' at index 3 appears in no row, so format 3 is expected to be
// refused for every plug-in.
constexpr char FORMAT_LETTERS[] = "PIC?";

// Each table and its rule must give the same answer for 12 plug-ins times 4 formats, i.e. 48 pairs
// per table and 96 in all.
TEST(VideoFormatRuleTest, GridOfBothTables)
{
    const struct {
        const char* name;
        Table table;
        Rule rule;
        // Pointer to member that picks which column of Row this table is checked against.
        const char* Row::*allowed;
    } tables[] = {
        {"640", &core::isValidVideoFormat, &core::validatePluginVideoFormat, &Row::allowed640},
        {"1280", &core::isValidVideoFormatZoz1280, &core::validatePluginVideoFormatZoz1280, &Row::allowed1280},
    };
    for (const auto& t : tables) {
        for (const Row& row : GRID) {
            for (int videoFormat = 0; videoFormat < 4; ++videoFormat) {
                SCOPED_TRACE(std::string(t.name) + " plug-in " + std::to_string(row.plugin) + " format " +
                             std::to_string(videoFormat));
                // For example, in the 640 table plug-in 2 has "PI": format 1 finds 'I' and is
                // expected allowed, while format 2 looks for 'C' and is expected refused.
                const bool expected = std::string(row.*t.allowed).find(FORMAT_LETTERS[videoFormat]) != std::string::npos;
                const auto pluginItem = static_cast<Plugin::Item>(row.plugin);
                const auto formatItem = static_cast<VideoFormat::Item>(videoFormat);
                // The plain boolean table and the rule's verdict are checked separately, so either
                // can disagree with the grid on its own.
                EXPECT_EQ(t.table(pluginItem, formatItem), expected);
                EXPECT_EQ(t.rule(plugin(pluginItem), format(formatItem)),
                          expected ? RankedValidationResult::createOk() : forbidden(videoFormat, row.plugin));
            }
        }
    }
}

// The cases fix a precedence: an absent format wins over everything, then an absent plug-in, then
// a failed format, and a failed plug-in matters only when the format is present and good.
TEST(VideoFormatRuleTest, MissingOrFailedInputs)
{
    // Inputs that hold an error rather than a value; their message and detail must not leak into
    // the verdict.
    const PluginInput pluginError = core::makeOptionalError<Plugin::Item>("Camera is busy!", "plug-in busy");
    const FormatInput formatError = core::makeOptionalError<VideoFormat::Item>("Read error!", "format unreadable");
    const RankedValidationResult noFormat = RankedValidationResult::createNotReady("unknown video format");
    const RankedValidationResult noPlugin = RankedValidationResult::createNotReady("unknown firmware type");
    // The held errors' own texts never appear.
    const RankedValidationResult badFormat = RankedValidationResult::createError("Invalid video format!", "");
    const RankedValidationResult badPlugin = RankedValidationResult::createError("Invalid firmware type!", "");
    const struct {
        const char* name;
        PluginInput plugin;
        FormatInput format;
        RankedValidationResult expected;
    } cases[] = {
        {"both empty", {}, {}, noFormat},
        {"format empty, plug-in failed", pluginError, {}, noFormat},
        {"format empty, plug-in good", plugin(Plugin::USB), {}, noFormat},
        {"plug-in empty", {}, format(VideoFormat::PRE_IGC), noPlugin},
        {"plug-in empty, format failed", {}, formatError, noPlugin},
        {"both failed", pluginError, formatError, badFormat},
        {"format failed", plugin(Plugin::USB), formatError, badFormat},
        {"plug-in failed", pluginError, format(VideoFormat::PRE_IGC), badPlugin},
    };
    // Both rules are expected to treat absent and failed inputs identically.
    for (const Rule rule : {&core::validatePluginVideoFormat, &core::validatePluginVideoFormatZoz1280}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const RankedValidationResult verdict = rule(c.plugin, c.format);
            EXPECT_EQ(verdict, c.expected);
        }
    }
    // The two outcomes must also differ in rank, not only in text.
    EXPECT_EQ(noPlugin.getRank(), RankedValidationResult::RANK_NOT_READY);
    EXPECT_EQ(badPlugin.getRank(), RankedValidationResult::RANK_ERROR);
}

// PLUGIN_TYPE and a video-format property as words of the in-memory core, joined by the rule.
class VideoFormatRuleInSetTest : public ::testing::Test {
protected:
    // Word addresses in the memory device; each property covers the four bytes from its address to
    // address + 3.
    static constexpr std::uint32_t PLUGIN_ADDRESS = 0x10;
    static constexpr std::uint32_t FORMAT_ADDRESS = 0x20;

    // Builds an adapter for one enum property backed by a single 32-bit device word, registers it
    // with a PropertyValue of the same id, and returns it so tests can call validateValue and
    // count reads. The status sets access for every device type.
    template <typename E>
    std::shared_ptr<TestAdapter<E>> addItemProperty(PropertyId id, std::uint32_t address, Status status)
    {
        auto adapter = std::make_shared<TestAdapter<E>>(
            id, testing_support::statusForAll(status), properties->taskCreator(),
            core::connection::AddressRange{address, address + 3},
            [address](core::connection::IDeviceInterface* memory) -> ValueResult<E> {
                const ValueResult<std::uint32_t> word = core::connection::readWord(memory, address);
                // On a failed read, the word's error is retyped to E instead of a value being cast
                // from it.
                if (!word.isOk()) {
                    return core::errorAs<E>(word);
                }
                // Any word is cast to E unchecked, which is how an out-of-range value can reach
                // the rule.
                return static_cast<E>(word.value());
            },
            [address](core::connection::IDeviceInterface* memory, const E& item) {
                // Writes go back as the raw 32-bit value of the item.
                return core::connection::writeWord(memory, address, static_cast<std::uint32_t>(item));
            });
        properties->addValueAdapter(std::make_shared<core::PropertyValue<E>>(id), adapter);
        return adapter;
    }

    // The plug-in type is read on demand unless it is not readable.
    void build(PropertyId formatId, Rule rule, Plugin::Item onDevice, Status pluginStatus, Status formatStatus)
    {
        // The plug-in word is placed in memory before the properties are built, so any later read
        // of PLUGIN_TYPE returns onDevice.
        device->setWord(PLUGIN_ADDRESS, static_cast<std::uint32_t>(onDevice));
        pluginAdapter = addItemProperty<Plugin::Item>(PropertyIds::PLUGIN_TYPE, PLUGIN_ADDRESS, pluginStatus);
        formatAdapter = addItemProperty<VideoFormat::Item>(formatId, FORMAT_ADDRESS, formatStatus);
        // Joins PLUGIN_TYPE and the given format property through rule. The final argument returns
        // a reference to neverSet, which always holds false.
        properties->addDependencyValidator(
            std::make_shared<core::PropertyDependencyValidatorFor2<Plugin::Item, VideoFormat::Item>>(
                PropertyIds::PLUGIN_TYPE, formatId, rule, properties->getPropertyValues(),
                [this]() -> const bool& { return neverSet; }));
        // Connects as the 640 user device type; because statuses were set for all types, the given
        // statuses apply here.
        properties->connect(core::DeviceTypeDod640::USER);
    }

    // Device and property set are replaced per case in
    // CandidateFormatIsJudgedAgainstThePluginType, so each case starts with fresh memory and fresh
    // read counts.
    std::shared_ptr<testing_support::MemoryDevice> device = std::make_shared<testing_support::MemoryDevice>();
    std::shared_ptr<TestProperties> properties = TestProperties::create(device);
    std::shared_ptr<TestAdapter<Plugin::Item>> pluginAdapter;
    std::shared_ptr<TestAdapter<VideoFormat::Item>> formatAdapter;
    // Kept as a member so the reference handed to the validator stays valid for the fixture's
    // lifetime.
    const bool neverSet = false;
};

// A candidate format is checked against the plug-in word on the device. For example, USB is "PC"
// in the 640 table, so format 2 is allowed but format 1 gives forbidden(1, 6). HDMI is allowed
// format 2 by the 640 table but not by the 1280 table, giving forbidden(2, 1).
TEST_F(VideoFormatRuleInSetTest, CandidateFormatIsJudgedAgainstThePluginType)
{
    const struct {
        const char* name;
        PropertyId formatId;
        Rule rule;
        Plugin::Item onDevice;
        Status pluginStatus;
        VideoFormat::Item candidate;
        RankedValidationResult expected;
    } cases[] = {
        {"640 USB post coloring", PropertyIds::VIDEO_FORMAT_CURRENT, &core::validatePluginVideoFormat, Plugin::USB,
         Status::READ, VideoFormat::POST_COLORING, RankedValidationResult::createOk()},
        {"640 USB post IGC", PropertyIds::VIDEO_FORMAT_CURRENT, &core::validatePluginVideoFormat, Plugin::USB,
         Status::READ, VideoFormat::POST_IGC, forbidden(1, 6)},
        {"640 HDMI post coloring", PropertyIds::VIDEO_FORMAT_IN_FLASH, &core::validatePluginVideoFormat, Plugin::HDMI,
         Status::READ, VideoFormat::POST_COLORING, RankedValidationResult::createOk()},
        {"1280 HDMI post coloring", PropertyIds::VIDEO_FORMAT_CURRENT, &core::validatePluginVideoFormatZoz1280,
         Plugin::HDMI, Status::READ, VideoFormat::POST_COLORING, forbidden(2, 1)},
        {"1280 USB post coloring", PropertyIds::VIDEO_FORMAT_CURRENT, &core::validatePluginVideoFormatZoz1280,
         Plugin::USB, Status::READ, VideoFormat::POST_COLORING, RankedValidationResult::createOk()},
        {"plug-in type unreadable", PropertyIds::VIDEO_FORMAT_CURRENT, &core::validatePluginVideoFormat, Plugin::USB,
         Status::NONE, VideoFormat::PRE_IGC, RankedValidationResult::createNotReady("unknown firmware type")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh device and set, so readsStarted counts only this case's reads.
        device = std::make_shared<testing_support::MemoryDevice>();
        properties = TestProperties::create(device);
        // The format is made writable so it can be judged as a candidate.
        build(c.formatId, c.rule, c.onDevice, c.pluginStatus, Status::READ_WRITE);
        // The plug-in type the rule needs is looked up through this transaction's values.
        const auto open = properties->createTransaction();
        EXPECT_EQ(formatAdapter->validateValue(c.candidate, open.getValuesTransaction()), c.expected);
        // The rule asked for the plug-in type, which was read when it could be.
        EXPECT_EQ(pluginAdapter->readsStarted(), c.pluginStatus == Status::NONE ? 0 : 1);
    }
}

// The reverse direction: a candidate plug-in is judged against format 1 (POST_IGC) read from the
// device. GIGE ("PI") allows it, while HDMI ("C") gives forbidden(1, 1).
TEST_F(VideoFormatRuleInSetTest, CandidatePluginTypeIsJudgedAgainstTheFormat)
{
    // The format word is stored before build connects the set.
    device->setWord(FORMAT_ADDRESS, VideoFormat::POST_IGC);
    build(PropertyIds::VIDEO_FORMAT_CURRENT, &core::validatePluginVideoFormat, Plugin::USB, Status::READ_WRITE,
          Status::READ);
    {
        // The first transaction closes at the end of this block, before the second one opens.
        const auto open = properties->createTransaction();
        EXPECT_EQ(pluginAdapter->validateValue(Plugin::GIGE, open.getValuesTransaction()),
                  RankedValidationResult::createOk());
        EXPECT_EQ(pluginAdapter->validateValue(Plugin::HDMI, open.getValuesTransaction()), forbidden(1, 1));
    }
    // The same question asked of the value the transaction holds.
    const auto open = properties->createTransaction();
    // The plug-in value held in the transaction is the device's USB (6), whose 640 allowance "PC"
    // lacks format 1, hence forbidden(1, 6).
    EXPECT_EQ(pluginAdapter->validateInTransaction(PropertyIds::PLUGIN_TYPE, open.getValuesTransaction()),
              forbidden(1, 6));
}

} // namespace
