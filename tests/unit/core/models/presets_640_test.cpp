// The calibration presets of the 640-class cores against the simulated core's preset table: which
// per-preset properties an attach makes, how failures of the table are handled, how the preset
// identifier gates the calibration properties, the lens ranges and the selection of a preset.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "core/base/progress_notifier.h"
#include "core/base/time_source.h"
#include "core/connection/rude_packet.h"
#include "core/models/common640/presets_640.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "sim/in_memory_link.h"
#include "sim/preset_table_640.h"
#include "support/captured_log.h"
#include "support/testable_red640a2.h"
#include "sim/outcome.h"

namespace {

using core::PresetAttribute;
using core::PresetId;
using core::PropertiesDod640;
using core::PropertyId;
using core::VoidResult;
using Ids = core::PropertyIds;
using L = core::Lens;
using V = core::LensVariant;
using P = core::PresetVersion;
using R = core::Range;
using RUDEPacket = core::connection::RUDEPacket;
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using sim::Firmware640;

// PRESET_ID words and the identifiers they hold.
constexpr std::uint32_t SNUC_WORD = 0x00001010; // VAZ_25, A, WITH_SNUC, R1
// Words follow the 640-class identifier layout: 0x01 is lens code 0x00 with range 1, and 0x1010 is
// lens code 0x10 with version 0x1000. NO_LENS_WORD sets only the lens nibble, leaving variant,
// version and range at their zero codes, as NO_LENS_PRESET states.
constexpr std::uint32_t ONUC_WORD = 0x00000001; // VAZ_35, A, WITH_ONUC, R2
constexpr std::uint32_t NO_LENS_WORD = 0x000000F0;
const PresetId SNUC_PRESET{L::VAZ_25, V::A, P::PRESET_VERSION_WITH_SNUC, R::R1};
const PresetId ONUC_PRESET{L::VAZ_35, V::A, P::PRESET_VERSION_WITH_ONUC, R::R2};
const PresetId NO_LENS_PRESET{L::NOT_DEFINED, V::A, P::PRESET_VERSION_WITH_ONUC, R::R1};

// Registers of the simulated core holding the preset index to switch to and the index currently
// active; the SetPreset tests watch writes to the first and preset the second.
constexpr std::uint32_t SELECTED_INDEX_ADDRESS = 0xA00;
constexpr std::uint32_t CURRENT_INDEX_ADDRESS = 0xA04;
using sim::TRIGGER_ADDRESS;

// Reads the first four payload bytes as a little-endian word, e.g. {0x10, 0, 0, 0} gives 0x10; the
// payload must hold at least four bytes.
std::uint32_t presetWordOf(std::span<const std::uint8_t> bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16
        | std::uint32_t{bytes[3]} << 24;
}

// A simulated 640-class core serving a preset table, on a link that refuses the requests a test
// names (as a core that cannot answer them).
class Presets640Fixture : public ::testing::Test {
protected:
    // Every request is parsed. When a refuse predicate is set and matches, the link answers with a
    // WRONG_ADDRESS error response for the same packet id and address instead of passing the bytes
    // to the core. refuse is consulted per request, so tests may change it at any time, even after
    // attach.
    Presets640Fixture()
    {
        link = std::make_shared<sim::InMemoryLink>([this](std::span<const std::uint8_t> bytes) {
            const RUDEPacket request(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            if (refuse && refuse(request)) {
                const RUDEPacket refusal = RUDEPacket::createErrorResponse(
                    request.getPacketId(), request.getAddress(), RUDEPacket::Status::WRONG_ADDRESS);
                return std::vector<sim::Reply>{{0, refusal.getPacketData()}};
            }
            return core.receive(bytes);
        });
    }

    // Lays out a fresh table for the counts and installs it in the core, replacing any earlier
    // one, so a test may serve again in a loop; table keeps the layout for addressOf.
    void serve(std::uint8_t attributeCount, std::uint8_t presetCount)
    {
        table = sim::layoutPresetTable640(attributeCount, presetCount);
        sim::servePresetTable640(core, table);
    }
    // Attribute numbers follow the attribute list from 1, so attribute 2 is PRESET_ID and each
    // word becomes the identifier of the preset at its position.
    void setPresetIds(const std::vector<std::uint32_t>& words)
    {
        for (std::size_t index = 0; index < words.size(); ++index) {
            sim::setRegister(core, table.addressOf(static_cast<std::uint8_t>(index), 2), words[index]);
        }
    }
    // Refuses the attribute-address request of the attribute (as asked) for the preset.
    void refuseQuery(std::uint8_t presetIndex, std::uint8_t askedAttribute)
    {
        // Matches only a four-byte write to the preset request address whose byte 0 is the
        // attribute and byte 2 the preset index, so other queries still get answers; it replaces
        // any earlier predicate.
        refuse = [=](const RUDEPacket& request) {
            const auto payload = request.getPayloadData();
            return request.getCommand() == static_cast<std::uint8_t>(RUDEPacket::Command::WRITE)
                && request.getAddress() == sim::PRESET_REQUEST_ADDRESS_640 && payload.size() == 4
                && payload[0] == askedAttribute && payload[2] == presetIndex;
        };
    }
    // The payloads written at the address since the mark.
    std::vector<std::vector<std::uint8_t>> writesTo(std::uint32_t address, std::size_t since = 0) const
    {
        std::vector<std::vector<std::uint8_t>> writes;
        const std::vector<RUDEPacket> requests = core.requests();
        // Scans the core's request log from the position mark() returned, so requests made before
        // it, such as those of the attach, are left out.
        for (std::size_t index = since; index < requests.size(); ++index) {
            const RUDEPacket& request = requests[index];
            if (request.getCommand() == static_cast<std::uint8_t>(RUDEPacket::Command::WRITE)
                && request.getAddress() == address) {
                const auto payload = request.getPayloadData();
                writes.emplace_back(payload.begin(), payload.end());
            }
        }
        return writes;
    }
    std::size_t mark() const { return core.requests().size(); }

    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    // Built from clock, so it must be declared after it.
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    sim::PresetTable640 table;
    // Empty means nothing is refused.
    std::function<bool(const RUDEPacket&)> refuse;
    std::shared_ptr<sim::InMemoryLink> link;
};

class PresetsDod640Test : public Presets640Fixture {
protected:
    PresetsDod640Test() { sim::becomeDod640(core, Firmware640::USER); }

    VoidResult attach()
    {
        // Returns the attach result only; table failures show in the log and the preset count, as
        // TableFailures checks.
        return properties->setDeviceInterface(properties->createConnectionStateTransaction(), link, {});
    }
    bool has(PropertyId id) const { return properties->getAdapters().contains(id); }
    bool readable(PropertyId id) { return properties->createTransaction().isPropertyReadable(id); }
    template <typename T>
    core::OptionalResult<T> value(PropertyId id)
    {
        return properties->createTransaction().getValue<T>(id);
    }

    std::shared_ptr<PropertiesDod640> properties = PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr);
};

TEST(Presets640Test, HeaderGivesTheAttributesOfEveryPreset)
{
    using A = PresetAttribute;
    const std::vector<A> all{A::TIMESTAMP, A::PRESET_ID, A::GAIN_MATRIX, A::ONUC_MATRIX, A::GSK_TABLE, A::GSK, A::GFID,
        A::CINT, A::TINT, A::VOFF, A::IFD, A::NFD, A::MFD, A::SNUC_TABLE, A::SNUC_MATRIX};
    struct Case {
        std::vector<std::uint8_t> header;
        core::PresetTableHeader640 expected;
        std::vector<A> attributes;
    };
    // Byte 0 of the header is the attribute count and byte 2 the preset count; bytes 1 and 3 are
    // ignored. Counts of 13 or more give all fifteen attributes. Below that the list holds the
    // first count attributes plus the two SNUC ones, so 12 lacks only MFD and 0 leaves just the
    // SNUC pair. A three-byte header is an error.
    const Case cases[] = {
        {{14, 0xAA, 2, 0x55}, {15, 2}, all}, // 14 stands for all fifteen
        {{15, 0, 3, 0}, {15, 3}, all},
        {{13, 0, 1, 0}, {13, 1}, all},
        {{12, 0, 1, 0}, {12, 1},
            {A::TIMESTAMP, A::PRESET_ID, A::GAIN_MATRIX, A::ONUC_MATRIX, A::GSK_TABLE, A::GSK, A::GFID, A::CINT,
                A::TINT, A::VOFF, A::IFD, A::NFD, A::SNUC_TABLE, A::SNUC_MATRIX}},
        {{0, 0, 0, 0}, {0, 0}, {A::SNUC_TABLE, A::SNUC_MATRIX}},
        {{200, 0, 255, 0}, {200, 255}, all},
    };
    for (const Case& c : cases) {
        const auto header = core::parsePresetTableHeader640(c.header);
        ASSERT_TRUE(header.isOk());
        EXPECT_EQ(header.value(), c.expected);
        EXPECT_EQ(core::presetAttributeList640(header.value().attributeCount), c.attributes) << int(c.header[0]);
    }
    EXPECT_EQ(core::parsePresetTableHeader640(std::vector<std::uint8_t>{15, 0, 3}).getMessage(), "Preset table error!");
}

TEST(Presets640Test, TimestampWords)
{
    using core::TimestampRange640;
    EXPECT_EQ(core::presetTimestampFromWord640(0), time_from_string("1970-01-01 00:00:00"));
    EXPECT_EQ(core::presetTimestampFromWord640(0xFFFFFFFF), time_from_string("2106-02-07 06:28:15"));

    struct Case {
        ptime value;
        std::optional<std::uint32_t> wrapped;
        std::optional<std::uint32_t> refused; // the word when REFUSE accepts it
    };
    // Words count seconds from 1970, so 0xFFFFFFFF is 2106-02-07 06:28:15. WRAP keeps the low 32
    // bits of the seconds, truncated toward zero: one second before 1970 becomes 0xFFFFFFFF, half
    // a second before becomes 0, and 2^32 seconds becomes 0. REFUSE accepts only times the word
    // holds, and both reject not_a_date_time and infinity.
    const Case cases[] = {
        {time_from_string("1970-01-01 00:00:01.900"), 1, 1}, // truncated
        {time_from_string("2106-02-07 06:28:15"), 0xFFFFFFFF, 0xFFFFFFFF},
        {time_from_string("1969-12-31 23:59:59"), 0xFFFFFFFF, std::nullopt},
        {time_from_string("1969-12-31 23:59:59.500"), 0, std::nullopt},
        {time_from_string("2106-02-07 06:28:16"), 0, std::nullopt},
        {ptime(boost::posix_time::not_a_date_time), std::nullopt, std::nullopt},
        {ptime(boost::posix_time::pos_infin), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto wrapped = core::presetTimestampToWord640(c.value, TimestampRange640::WRAP);
        const auto refused = core::presetTimestampToWord640(c.value, TimestampRange640::REFUSE);
        const std::string text = boost::posix_time::to_simple_string(c.value);
        EXPECT_EQ(wrapped.isOk() ? std::optional(wrapped.value()) : std::nullopt, c.wrapped) << text;
        EXPECT_EQ(refused.isOk() ? std::optional(refused.value()) : std::nullopt, c.refused) << text;
        if (!refused.isOk()) {
            EXPECT_EQ(refused.getMessage(), "Invalid value!") << text;
        }
    }
}

TEST(Presets640Test, IdentifierTextAndCodes)
{
    EXPECT_EQ(core::presetIdText(SNUC_PRESET),
        "Lens 25 mm f/1.20, Range -50 \xC2\xB0"
        "C ... +160 \xC2\xB0"
        "C, LensVariant A, version SNUC");
    // The 1280-class lenses have no code on these cores.
    const VoidResult refused = core::validatePresetIdCodes640({L::Item(14), V::A, P::PRESET_VERSION_WITH_SNUC, R::R1});
    EXPECT_EQ(refused.getMessage(), "Value out of range!");
    EXPECT_TRUE(core::validatePresetIdCodes640(NO_LENS_PRESET).isOk());
}

TEST_F(PresetsDod640Test, AttachMakesEveryAttributeOfEachReportedPreset)
{
    // A header count of 14 stands for all fifteen attributes.
    serve(14, 4);
    ASSERT_TRUE(attach().isOk());

    EXPECT_EQ(properties->getPresetCount(), 4);
    for (unsigned index = 0; index < 4; ++index) {
        for (const auto& [attribute, id] : core::presetAttributeIds640(index)) {
            EXPECT_TRUE(has(id)) << id.getName();
        }
    }
    EXPECT_FALSE(has(Ids::presetPresetId(4)));
    // One request per preset and attribute; the SNUC matrix is asked for as the ONUC matrix.
    const auto requests = writesTo(sim::PRESET_REQUEST_ADDRESS_640);
    // Fifteen queries per preset, with byte 0 the attribute number and byte 2 the preset index.
    // The SNUC matrix (15) is queried with number 4, the ONUC matrix's, so 60 requests are made
    // while 0x0F never appears.
    EXPECT_EQ(requests.size(), 4u * 15u);
    const std::set<std::vector<std::uint8_t>> asked(requests.begin(), requests.end());
    EXPECT_TRUE(asked.contains({0x04, 0x00, 0x03, 0x00}));
    EXPECT_TRUE(asked.contains({0x05, 0x00, 0x03, 0x00}));
    EXPECT_FALSE(asked.contains({0x0F, 0x00, 0x03, 0x00}));
}

TEST_F(PresetsDod640Test, PresetIdentifierGatesTheCalibrationProperties)
{
    serve(15, 3);
    setPresetIds({SNUC_WORD, ONUC_WORD, NO_LENS_WORD});
    ASSERT_TRUE(attach().isOk());

    struct Case {
        unsigned index;
        PropertyId (*id)(std::uint32_t);
        bool readable;
    };
    // Readability follows the version in each identifier. The SNUC preset exposes the SNUC matrix
    // and table but not the ONUC matrix, the ONUC preset the reverse, and the preset without a
    // lens leaves only its PRESET_ID readable.
    const Case cases[] = {
        {0, Ids::presetGainMatrix, true},
        {0, Ids::presetSnucMatrix, true},
        {0, Ids::presetSnucTable, true},
        {0, Ids::presetOnucMatrix, false},
        {0, Ids::presetTimestamp, true},
        {0, Ids::presetGsk, true},
        {1, Ids::presetGainMatrix, true},
        {1, Ids::presetOnucMatrix, true},
        {1, Ids::presetSnucMatrix, false},
        {1, Ids::presetSnucTable, false},
        {2, Ids::presetPresetId, true},
        {2, Ids::presetGainMatrix, false},
        {2, Ids::presetTimestamp, false},
        {2, Ids::presetCint, false},
        {2, Ids::presetOnucMatrix, false},
    };
    for (const Case& c : cases) {
        const PropertyId id = c.id(c.index);
        EXPECT_EQ(readable(id), c.readable) << id.getName();
    }
}

TEST_F(PresetsDod640Test, LensRangesFollowThePresets)
{
    serve(15, 3);
    // Preset 1 has no lens, and the current index register marks preset 2 as active.
    setPresetIds({SNUC_WORD, NO_LENS_WORD, ONUC_WORD});
    sim::setRegister(core, CURRENT_INDEX_ADDRESS, 2);
    ASSERT_TRUE(attach().isOk());

    // The preset without a lens stays out of the list, yet the indexes count it.
    EXPECT_EQ(value<std::vector<PresetId>>(Ids::ALL_VALID_LENS_RANGES)->value(),
        (std::vector<PresetId>{SNUC_PRESET, ONUC_PRESET}));
    // Index 2 still selects ONUC_PRESET although it is second in the list.
    EXPECT_EQ(value<PresetId>(Ids::ACTIVE_LENS_RANGE)->value(), ONUC_PRESET);
    // The text counts the listed presets, not the three in the table.
    EXPECT_EQ(properties->createTransaction().getPropertyValueAsString(Ids::ALL_VALID_LENS_RANGES), "Presets count: 2");

    sim::setRegister(core, CURRENT_INDEX_ADDRESS, 5);
    // Re-reads the current index so the active lens range is taken from 5 rather than the 2 read
    // at attach; 5 lies beyond the three presets.
    properties->createTransaction().forceReadProperty(Ids::CURRENT_PRESET_INDEX);
    const auto beyond = value<PresetId>(Ids::ACTIVE_LENS_RANGE);
    EXPECT_EQ(beyond->getMessage(), "Invalid preset");
    EXPECT_EQ(beyond->getDetail(), "preset index: 5 presets count: 3");
}

// Each case: the header, what the core cannot do, and what the attach leaves.
TEST_F(PresetsDod640Test, TableFailures)
{
    struct Case {
        const char* name;
        std::uint8_t attributeCount;
        std::uint8_t presetCount;
        std::function<void()> fault;
        unsigned presets;
        bool snucTable; // PRESET_1_SNUC_TABLE exists
        std::string logged;
    };
    // Returns a fault that drops one attribute's address from the layout and serves the table
    // again; index and attribute are copied because the closure runs after this call returns.
    const auto unplace = [this](std::uint8_t index, std::uint8_t attribute) {
        return [=, this] {
            table.addresses.erase({index, attribute});
            sim::servePresetTable640(core, table);
        };
    };
    // Returns a fault that refuses the query for that one attribute of that preset.
    const auto refuseAddress
        = [this](std::uint8_t index, std::uint8_t attribute) { return [=, this] { refuseQuery(index, attribute); }; };
    // A refused optional SNUC table (count 13) only loses that adapter with a warning. A refused
    // listed SNUC table, a gain matrix outside flash, a missing PRESET_ID or an unreadable header
    // leaves no presets. A SNUC table outside flash drops only the table, and 20 reported presets
    // are cut to 16 with a warning.
    const Case cases[] = {
        {"no presets", 15, 0, {}, 0, false, ""},
        {"optional SNUC table not placed", 13, 2, refuseAddress(0, 14), 2, false,
            "[WARNING] Optional SNUC preset adapter not available!"},
        {"listed SNUC table not placed", 15, 2, refuseAddress(0, 14), 0, false, "[CRITICAL] Preset table error!"},
        {"SNUC table outside flash", 15, 2, unplace(0, 14), 2, false,
            "[CRITICAL] Failed to create SNUC table with error - Invalid memory range - flash expected!"},
        {"third gain matrix outside flash", 15, 3, unplace(2, 3), 0, false,
            "[CRITICAL] Preset table error!Invalid memory range - flash expected!"},
        {"more presets than identifiers", 15, 20, {}, 16, true, "[WARNING] Preset table reports 20 presets"},
        {"no PRESET_ID among the attributes", 1, 2, {}, 0, false, "[CRITICAL] Preset table error!"},
        {"header not readable", 15, 2,
            [this] { refuse = [](const RUDEPacket& r) { return r.getAddress() == sim::PRESET_HEADER_ADDRESS_640; }; },
            0, false, "[CRITICAL] Preset table error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared first, or a previous case's refusal would still apply to this attach.
        refuse = {};
        serve(c.attributeCount, c.presetCount);
        if (c.fault) {
            c.fault();
        }
        const std::string before = log.text();
        // The attach succeeds in every case; failures show only in the count, the adapters and the
        // log.
        ASSERT_TRUE(attach().isOk());
        EXPECT_EQ(properties->getPresetCount(), c.presets);
        EXPECT_EQ(has(Ids::presetPresetId(0)), c.presets > 0);
        // Identifier properties exist only below PRESET_COUNT, so the missing-next check is
        // skipped once the count is reached.
        if (c.presets < Ids::PRESET_COUNT) {
            EXPECT_FALSE(has(Ids::presetPresetId(c.presets)));
        }
        EXPECT_EQ(has(Ids::presetSnucTable(0)), c.snucTable);
        // Only the log text added during this case is searched.
        EXPECT_NE(log.text().substr(before.size()).find(c.logged), std::string::npos)
            << log.text().substr(before.size());
        // Whatever failed, the lens ranges hold exactly the presets that exist.
        setPresetIds(std::vector<std::uint32_t>(c.presetCount, 0xFFFFFFFF));
        const auto all = value<std::vector<PresetId>>(Ids::ALL_VALID_LENS_RANGES);
        ASSERT_TRUE(all && all->isOk());
        EXPECT_TRUE(all->value().empty());
    }
}

TEST_F(PresetsDod640Test, PresetsStayReachableWhenTheSameCoreIsAttachedAgain)
{
    serve(15, 1);
    setPresetIds({SNUC_WORD});
    ASSERT_TRUE(attach().isOk());
    // A second attach of the same core keeps the preset adapters usable and the identifier
    // readable from the core.
    ASSERT_TRUE(attach().isOk()); // no change of device type in between
    EXPECT_TRUE(readable(Ids::presetGainMatrix(0)));
    EXPECT_EQ(value<PresetId>(Ids::presetPresetId(0))->value(), SNUC_PRESET);

    // A null link detaches: preset adapters are removed and the count drops to zero.
    ASSERT_TRUE(properties->setDeviceInterface(properties->createConnectionStateTransaction(), nullptr, {}).isOk());
    EXPECT_FALSE(has(Ids::presetPresetId(0)));
    EXPECT_EQ(properties->getPresetCount(), 0);
}

TEST_F(PresetsDod640Test, TheLoaderHasNoPresets)
{
    sim::becomeDod640(core, Firmware640::LOADER);
    serve(15, 2);
    ASSERT_TRUE(attach().isOk());
    EXPECT_EQ(properties->getPresetCount(), 0);
    // The loader firmware never asks for the table header.
    for (const RUDEPacket& request : core.requests()) {
        EXPECT_NE(request.getAddress(), sim::PRESET_HEADER_ADDRESS_640);
    }
}

TEST_F(PresetsDod640Test, AdminWritesOfPresetValues)
{
    sim::becomeDod640(core, Firmware640::ADMIN);
    serve(15, 1);
    setPresetIds({SNUC_WORD});
    ASSERT_TRUE(attach().isOk());
    // Attribute 2, PRESET_ID, of preset 0.
    const std::uint32_t idAddress = table.addressOf(0, 2);
    const auto transaction = properties->createTransaction();

    // An identifier with a 1280-class lens has no word here: refused, nothing written.
    const std::size_t before = mark();
    // The refused identifier leaves no write at the identifier address after the mark.
    const VoidResult refused = transaction.setValue<PresetId>(
        Ids::presetPresetId(0), PresetId{L::Item(14), V::A, P::PRESET_VERSION_WITH_SNUC, R::R1});
    EXPECT_EQ(refused.getMessage(), "Value out of range!");
    EXPECT_TRUE(writesTo(idAddress, before).empty());

    EXPECT_TRUE(transaction.setValue<PresetId>(Ids::presetPresetId(0), ONUC_PRESET).isOk());
    EXPECT_EQ(sim::registerWord(core, idAddress), ONUC_WORD);

    // This core keeps the low 32 bits of the seconds.
    EXPECT_TRUE(transaction.setValue<ptime>(Ids::presetTimestamp(0), time_from_string("1969-12-31 23:59:59")).isOk());
    // One second before 1970 wraps to 0xFFFFFFFF here, whereas the Red640A2 refuses it (see
    // TimestampsTheCoreCannotHoldAreRefused).
    EXPECT_EQ(sim::registerWord(core, table.addressOf(0, 1)), 0xFFFFFFFFu);

    struct Limit {
        PropertyId id;
        unsigned value;
        bool accepted;
    };
    // GSK accepts 7647 and 16193 but not 7646, and a TINT of 0 is refused.
    for (const Limit& c : {Limit{Ids::presetGsk(0), 7647, true}, Limit{Ids::presetGsk(0), 16193, true},
             Limit{Ids::presetGsk(0), 7646, false}, Limit{Ids::presetTint(0), 0, false}}) {
        EXPECT_EQ(transaction.setValue<unsigned int>(c.id, c.value).isOk(), c.accepted) << c.id.getName() << c.value;
    }
}

TEST_F(PresetsDod640Test, SetPreset)
{
    // VAZ_50 appears in no served identifier.
    const PresetId unknown{L::VAZ_50, V::A, P::PRESET_VERSION_WITH_SNUC, R::R1};
    struct Case {
        const char* name;
        std::vector<std::uint32_t> presets;
        PresetId requested;
        std::string message;
        std::optional<std::uint32_t> index; // written to SELECTED_PRESET_INDEX_CURRENT, then the trigger
    };
    // With the current index at 0, selecting preset 0 writes nothing. Otherwise the first matching
    // preset's index is written, then the trigger word 0x10. With a duplicate this is index 1,
    // though preset 2 matches too.
    const Case cases[] = {
        {"already active", {SNUC_WORD, ONUC_WORD}, SNUC_PRESET, "", std::nullopt},
        {"another preset", {SNUC_WORD, ONUC_WORD}, ONUC_PRESET, "", 1},
        {"shared by two presets: the first", {SNUC_WORD, ONUC_WORD, ONUC_WORD}, ONUC_PRESET, "", 1},
        {"lens not defined", {SNUC_WORD, NO_LENS_WORD}, NO_LENS_PRESET, "Lens not defined!", std::nullopt},
        {"no such preset", {SNUC_WORD, ONUC_WORD}, unknown, "Invalid lens range combination!", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(15, static_cast<std::uint8_t>(c.presets.size()));
        setPresetIds(c.presets);
        sim::setRegister(core, CURRENT_INDEX_ADDRESS, 0);
        ASSERT_TRUE(attach().isOk());
        const std::size_t before = mark();

        const VoidResult selected = properties->setActiveLensRange(c.requested, {});
        EXPECT_EQ(selected.isOk() ? "" : selected.getMessage(), c.message);
        const auto indexWrites = writesTo(SELECTED_INDEX_ADDRESS, before);
        const auto triggers = writesTo(TRIGGER_ADDRESS, before);
        if (c.index) {
            ASSERT_EQ(indexWrites.size(), 1u);
            EXPECT_EQ(presetWordOf(indexWrites[0]), *c.index);
            ASSERT_EQ(triggers.size(), 1u);
            EXPECT_EQ(presetWordOf(triggers[0]), 0x10u);
        } else {
            EXPECT_TRUE(indexWrites.empty());
            EXPECT_TRUE(triggers.empty());
        }
    }
}

// Firing the trigger after a refused index would switch to whatever preset was selected before.
TEST_F(PresetsDod640Test, SetPresetFiresNothingWhenTheCoreRefusesTheIndex)
{
    // Both index registers start at 0, so an unchanged selected index after the refused write
    // shows nothing reached it.
    serve(15, 2);
    setPresetIds({SNUC_WORD, ONUC_WORD});
    sim::setRegister(core, CURRENT_INDEX_ADDRESS, 0);
    sim::setRegister(core, SELECTED_INDEX_ADDRESS, 0);
    ASSERT_TRUE(attach().isOk());
    // Installed after attach so only the index write of the selection is refused.
    refuse = [](const RUDEPacket& request) {
        return request.getCommand() == static_cast<std::uint8_t>(RUDEPacket::Command::WRITE)
            && request.getAddress() == SELECTED_INDEX_ADDRESS;
    };
    const std::size_t before = mark();

    EXPECT_FALSE(properties->setActiveLensRange(ONUC_PRESET, {}).isOk());
    EXPECT_TRUE(writesTo(TRIGGER_ADDRESS, before).empty());
    EXPECT_EQ(sim::registerWord(core, SELECTED_INDEX_ADDRESS), 0u);
}

TEST_F(PresetsDod640Test, SetPresetReportsATriggerThatNeverEnds)
{
    serve(15, 2);
    setPresetIds({SNUC_WORD, ONUC_WORD});
    ASSERT_TRUE(attach().isOk());
    // The running bit is set after attach and never cleared, so the wait for the trigger cannot
    // end.
    sim::setStatusDod640(core, Firmware640::USER, sim::StatusBitsDod640::TRIGGER_RUNNING);
    const auto notifier = core::ProgressNotifier::create();
    std::vector<std::string> tasks;
    std::vector<std::string> texts;
    // Records the task names and status texts the controller reports.
    notifier->taskStarted.connect([&](const std::string& name, bool) { tasks.push_back(name); });
    notifier->textChanged.connect([&](const std::string& text) { texts.push_back(text); });
    const core::ProgressController progress = notifier->getProgressSequence();

    EXPECT_EQ(properties->setActiveLensRange(ONUC_PRESET, progress).getMessage(), "Trigger unfinished!");
    // The call opens one sub-task named "Set preset" and reports the failure text through it.
    EXPECT_EQ(tasks, std::vector<std::string>{"Set preset"});
    EXPECT_EQ(texts, std::vector<std::string>{"Trigger unfinished!"});
    // The index stays written; the core may still switch.
    EXPECT_EQ(sim::registerWord(core, SELECTED_INDEX_ADDRESS), 1u);
}

// ---- Red640A2 ----

class PresetsRed640A2Test : public Presets640Fixture {
protected:
    PresetsRed640A2Test() { sim::become640(core, Firmware640::USER); }

    void attach(const core::DeviceType& type)
    {
        // The dynamic preset adapters are removed and then added again from the served table under
        // an exclusive transaction.
        properties->attach(link, type);
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        properties->removeDynamicPresetAdapters();
        properties->addDynamicPresetAdapters(exclusive);
    }
    bool has(PropertyId id) const { return properties->getAdapters().contains(id); }

    std::shared_ptr<testing_support::TestableRed640A2> properties = testing_support::TestableRed640A2::create();
};

TEST_F(PresetsRed640A2Test, OptionalSnucAttributesAndVersionGates)
{
    serve(13, 2);
    setPresetIds({SNUC_WORD, ONUC_WORD});
    // Count 13 makes the SNUC table optional, so refusing its query for preset 1 drops only that
    // preset's table.
    refuseQuery(1, 14);
    attach(core::DeviceTypeRed640A2::USER);

    EXPECT_EQ(properties->getPresetCount(), 2);
    EXPECT_TRUE(has(Ids::presetSnucTable(0)));
    EXPECT_FALSE(has(Ids::presetSnucTable(1)));
    EXPECT_NE(log.text().find("[WARNING] Optional SNUC preset adapter not available!"), std::string::npos);

    const auto transaction = properties->createTransaction();
    // Readability follows each preset's version as on the Dod640.
    EXPECT_TRUE(transaction.isPropertyReadable(Ids::presetSnucMatrix(0)));
    EXPECT_FALSE(transaction.isPropertyReadable(Ids::presetOnucMatrix(0)));
    EXPECT_TRUE(transaction.isPropertyReadable(Ids::presetOnucMatrix(1)));
    EXPECT_FALSE(transaction.isPropertyReadable(Ids::presetSnucMatrix(1)));
    // The preset properties are readable in the user firmware, written by the admin only.
    EXPECT_FALSE(transaction.isPropertyWritable(Ids::presetGsk(0)));
    EXPECT_TRUE(transaction.isPropertyWritable(Ids::presetGainMatrix(0)));
}

TEST_F(PresetsRed640A2Test, TimestampsTheCoreCannotHoldAreRefused)
{
    serve(15, 1);
    setPresetIds({SNUC_WORD});
    attach(core::DeviceTypeRed640A2::ADMIN);
    const std::uint32_t address = table.addressOf(0, 1);
    // A known word, so a refused write can be detected.
    sim::setRegister(core, address, 1234);
    const auto transaction = properties->createTransaction();

    // Here an out-of-range time is refused rather than wrapped: one second before 1970, one second
    // past the word's range and not_a_date_time all fail and leave the word at 1234.
    for (const ptime& refused : {time_from_string("1969-12-31 23:59:59"), time_from_string("2106-02-07 06:28:16"),
             ptime(boost::posix_time::not_a_date_time)}) {
        EXPECT_EQ(transaction.setValue<ptime>(Ids::presetTimestamp(0), refused).getMessage(), "Invalid value!");
    }
    EXPECT_EQ(sim::registerWord(core, address), 1234u);
    // The largest time the word holds is accepted and stored as 0xFFFFFFFF.
    EXPECT_TRUE(transaction.setValue<ptime>(Ids::presetTimestamp(0), time_from_string("2106-02-07 06:28:15")).isOk());
    EXPECT_EQ(sim::registerWord(core, address), 0xFFFFFFFFu);
}

TEST_F(PresetsRed640A2Test, SetPresetWritesTheIndexAndFiresTheTrigger)
{
    serve(15, 2);
    setPresetIds({SNUC_WORD, ONUC_WORD});
    attach(core::DeviceTypeRed640A2::USER);

    std::size_t before = mark();
    // Preset 0 already counts as active, so nothing is written.
    EXPECT_TRUE(properties->setActiveLensRange(SNUC_PRESET, {}).isOk());
    EXPECT_TRUE(writesTo(SELECTED_INDEX_ADDRESS, before).empty());
    EXPECT_TRUE(writesTo(TRIGGER_ADDRESS, before).empty());

    before = mark();
    // Selecting preset 1 writes index 1 and then fires the trigger with 0x10.
    EXPECT_TRUE(properties->setActiveLensRange(ONUC_PRESET, {}).isOk());
    EXPECT_EQ(sim::registerWord(core, SELECTED_INDEX_ADDRESS), 1u);
    const auto triggers = writesTo(TRIGGER_ADDRESS, before);
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_EQ(presetWordOf(triggers[0]), 0x10u);
}

} // namespace
