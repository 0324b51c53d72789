// The calibration presets of the 1280-class core over the real serial stack, against the simulated
// core behind a pseudo-terminal: the present-preset register, availability that follows each
// preset's identity and the device type, identities, bolometer settings and tables kept in the
// preset's files, preset selection, and one full-size matrix through the link and back.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/base/cbor_document.h"
#include "core/connection/rude_packet.h"
#include "core/connection/serial_port_info.h"
#include "core/models/zoz1280/preset_identity.h"
#include "core/models/zoz1280/preset_metadata_file.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/types/gsk_table.h"
#include "core/types/nuc_matrix.h"
#include "core/types/property_ids.h"
#include "sim/core_zoz1280.h"
#include "support/captured_log.h"
#include "support/connection_checks.h"
#include "support/sim_core_runner.h"

namespace {

using core::PresetId;
using core::PropertiesZoz1280;
using core::PropertyIds;
using core::VoidResult;
using testing_support::expectError;
namespace json = boost::json;

// Status with the administrator bit set; USER has no bits set.
constexpr std::uint32_t ADMIN = sim::ADMIN_BIT_ZOZ1280;
constexpr std::uint32_t USER = 0;

// Two identities that differ in lens, lens variant and range.
const PresetId ZAV35_R1{core::Lens::ZAV_35, core::LensVariant::A, core::PresetVersion::PRESET_VERSION_WITH_SNUC,
                        core::Range::R1};
const PresetId ZAV50_R2{core::Lens::ZAV_50, core::LensVariant::B, core::PresetVersion::PRESET_VERSION_WITH_SNUC,
                        core::Range::R2};

// Stores the 32-bit value little-endian, e.g. 0xABCD0000 becomes the bytes 00 00 CD AB.
void pokeWord(sim::SimulatedCore& core, std::uint32_t address, std::uint32_t value)
{
    std::vector<std::uint8_t> bytes;
    sim::appendLittleEndian32(bytes, value);
    core.memory().poke(address, bytes);
}

// A core whose article number names the focus token HE25 and whose register lists the presets.
void setUpCore(sim::SimulatedCore& core, std::uint32_t status, std::uint32_t presentPresets)
{
    sim::becomeZoz1280(core, status);
    // The article number takes a 32-byte field at 0x130, zero-padded after the text.
    std::vector<std::uint8_t> article(32, 0);
    const std::string text = "ZOZ1280-R-P-H25-30";
    std::copy(text.begin(), text.end(), article.begin());
    core.memory().poke(0x130, article);
    // The register at 0x900 lists the present presets, one bit per preset.
    pokeWord(core, 0x900, presentPresets);
}

// The metadata file of a preset made with the identity and the given bolometer scalars.
void addPreset(sim::SimulatedCore& core, unsigned int preset, const PresetId& id, const json::object& scalars = {})
{
    // Starts from the metadata created for the identity, then overlays the given scalars; keys
    // they do not name keep their created values, and extra keys are kept as well.
    json::object document = core::createPresetMetadata(id, "HE25").value();
    json::object merged = core::readBolometerScalars(document).value();
    for (const auto& [key, value] : scalars) {
        merged[key] = value;
    }
    ASSERT_TRUE(core::storeBolometerScalars(document, merged).isOk());
    core.files().addCborFile(core::presetMetadataPath(preset), document);
}

class Zoz1280PresetsEndToEndTest : public ::testing::Test {
protected:
    // An ASSERT failure inside this helper only returns from start, so a test that calls it
    // carries on with the set unconnected.
    void start(const std::function<void(sim::SimulatedCore&)>& setUp)
    {
        simulator = std::make_unique<testing_support::SimCoreThread>(setUp);
        ASSERT_EQ(set->connectUart(set->createConnectionStateTransaction(),
                                   core::connection::getSerialPortInfo(simulator->portPath()),
                                   core::Baudrate::B_3000000, {}),
                  VoidResult::createOk());
    }

    // Disconnects before stopping the core; with no simulator there is nothing to tear down.
    void TearDown() override
    {
        if (simulator) {
            set->disconnect(set->createConnectionStateTransaction());
            simulator->stop();
        }
    }

    // Checks between exchanges, under the core's own lock.
    std::optional<std::vector<std::uint8_t>> fileContent(const std::string& path)
    {
        // inspect runs the lambda while holding the core's lock, so the file is not read halfway
        // through a change.
        return simulator->core().inspect([&](sim::SimulatedCore& core) { return core.files().fileContent(path); });
    }
    std::optional<json::value> cborFileContent(const std::string& path)
    {
        return simulator->core().inspect([&](sim::SimulatedCore& core) { return core.files().cborFileContent(path); });
    }
    json::object storedScalars(unsigned int preset)
    {
        const auto document = cborFileContent(core::presetMetadataPath(preset));
        EXPECT_TRUE(document && document->is_object());
        // Gives an empty object when the file is missing or not an object, after the EXPECT has
        // recorded the failure.
        return document ? core::readBolometerScalars(document->as_object()).value() : json::object{};
    }
    std::vector<std::uint8_t> peek(std::uint32_t address)
    {
        return simulator->core().inspect([&](sim::SimulatedCore& core) { return core.memory().peek(address, 4); });
    }

    template <typename T>
    core::OptionalResult<T> read(core::PropertyId id)
    {
        const auto transaction = set->createTransaction();
        // Forces a new read from the core rather than a value the transaction already holds.
        transaction.forceReadProperty(id);
        return transaction.getValue<T>(id);
    }

    // The refusal before any transfer, or the transfer's outcome.
    template <typename T>
    VoidResult write(core::PropertyId id, const T& value)
    {
        const auto transaction = set->createTransaction();
        const VoidResult accepted = transaction.setValue<T>(id, value);
        // A refused setValue is returned as is; an accepted one returns the result of the transfer
        // it started.
        return accepted.isOk() ? transaction.getLastWriteResult(id) : accepted;
    }

    std::string text(core::PropertyId id)
    {
        const auto transaction = set->createTransaction();
        return transaction.getPropertyValueAsString(id);
    }

    testing_support::CapturedLog log;
    std::shared_ptr<PropertiesZoz1280> set = PropertiesZoz1280::create(core::Properties::Mode::DIRECT, nullptr, nullptr);
    std::unique_ptr<testing_support::SimCoreThread> simulator;
};

TEST_F(Zoz1280PresetsEndToEndTest, PresentPresetsComeFromTheLowEightBitsOfTheRegister)
{
    // 0xA5 is binary 1010 0101, so bits 0, 2, 5 and 7 are set; 0xFFFFFF00 has a zero low byte, so
    // no preset is present even though every higher bit is set.
    const struct {
        std::uint32_t word;
        std::vector<unsigned int> indexes;
        const char* text;
    } cases[] = {{0x000000A5, {0, 2, 5, 7}, "0, 2, 5, 7"}, {0xFFFFFF00, {}, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets a new simulator; c is captured by reference and is still alive while the
        // set-up runs.
        start([&](sim::SimulatedCore& core) { setUpCore(core, USER, c.word); });
        EXPECT_EQ(read<std::vector<unsigned int>>(PropertyIds::AVAILABLE_PRESET_INDEXES)->value(), c.indexes);
        EXPECT_EQ(text(PropertyIds::AVAILABLE_PRESET_INDEXES), c.text);
        // Tearing down and resetting by hand lets the next start begin afresh, and leaves the
        // fixture's own TearDown nothing to do.
        TearDown();
        simulator.reset();
    }
}

TEST_F(Zoz1280PresetsEndToEndTest, PresetPropertiesNeedAnIdentityAndAdministratorRightsToWrite)
{
    for (const std::uint32_t status : {USER, ADMIN}) {
        SCOPED_TRACE(status);
        start([&](sim::SimulatedCore& core) {
            // 0x7 marks presets 0, 1 and 2 as present.
            setUpCore(core, status, 0x7);
            addPreset(core, 0, ZAV35_R1);
            // Preset 1 has no metadata file; preset 2 names no lens the core knows.
            json::object unknownLens = core::createPresetMetadata(ZAV35_R1, "HE25").value();
            // Preset 2 gets metadata whose lens name the core does not know.
            unknownLens["lens"] = "L-ZAV-XX-HE25-A";
            core.files().addCborFile(core::presetMetadataPath(2), unknownLens);
        });
        {
            const auto transaction = set->createTransaction();
            EXPECT_TRUE(transaction.isPropertyReadable(PropertyIds::presetGsk(0)));
            EXPECT_TRUE(transaction.isPropertyReadable(PropertyIds::presetGainMatrix(0)));
            // Both statuses can read preset 0's settings; only the administrator can write them.
            EXPECT_EQ(transaction.isPropertyWritable(PropertyIds::presetGsk(0)), status == ADMIN);
            EXPECT_EQ(transaction.isPropertyWritable(PropertyIds::presetPresetId(0)), status == ADMIN);
            EXPECT_EQ(transaction.getValue<PresetId>(PropertyIds::presetPresetId(0))->value(), ZAV35_R1);

            // Without a metadata file, preset 1's identity fails to read, yet stays readable.
            EXPECT_FALSE(transaction.getValue<PresetId>(PropertyIds::presetPresetId(1))->isOk());
            EXPECT_TRUE(transaction.isPropertyReadable(PropertyIds::presetPresetId(1)));
            // An unknown lens name reads as Lens::NOT_DEFINED instead of an error.
            EXPECT_EQ(transaction.getValue<PresetId>(PropertyIds::presetPresetId(2))->value().lens,
                      core::Lens::NOT_DEFINED);
            // Presets 1 and 2 lack a usable identity, so their settings can be neither read nor
            // written.
            for (const unsigned int preset : {1u, 2u}) {
                for (const core::PropertyId id : {PropertyIds::presetGsk(preset), PropertyIds::presetTimestamp(preset),
                                                  PropertyIds::presetSnucTable(preset)}) {
                    EXPECT_FALSE(transaction.isPropertyReadable(id)) << id.getName();
                    EXPECT_FALSE(transaction.isPropertyWritable(id)) << id.getName();
                }
            }
            // Only presets 1 to 8 of the catalogue's sixteen belong to this core.
            EXPECT_EQ(transaction.getAdapter(PropertyIds::presetPresetId(8)), nullptr);
            // There is no IFD property for any preset of this core.
            EXPECT_EQ(transaction.getAdapter(PropertyIds::presetIfd(0)), nullptr);
        }
        TearDown();
        simulator.reset();
    }
}

TEST_F(Zoz1280PresetsEndToEndTest, WritingAnIdentityCreatesThePresetAndMakesItAvailable)
{
    // Only preset 0 is present; preset 3 starts with no metadata.
    start([](sim::SimulatedCore& core) { setUpCore(core, ADMIN, 0x1); });
    // Without an identity the preset's settings cannot be written, so nothing reaches the core.
    expectError(write(PropertyIds::presetGsk(3), 400u), "Unable to write!",
                "adapter in non-writable mode - property: PRESET_4_GSK", -1);
    // The refused write of the GSK created no file for preset 3.
    EXPECT_FALSE(fileContent("/presets/3/metadata.cbor").has_value());

    // Writing the identity creates preset 3's metadata file.
    ASSERT_EQ(write(PropertyIds::presetPresetId(3), ZAV50_R2), VoidResult::createOk());
    const auto stored = cborFileContent("/presets/3/metadata.cbor");
    ASSERT_TRUE(stored && stored->is_object());
    EXPECT_EQ(core::readPresetId(stored->as_object()).value(), ZAV50_R2);
    EXPECT_EQ(stored->as_object().at("bolometer_kind"), 2);

    const auto transaction = set->createTransaction();
    EXPECT_TRUE(transaction.isPropertyWritable(PropertyIds::presetGsk(3)));
    // Only the identity was written, so 368 is the GSK held in the newly created metadata.
    EXPECT_EQ(transaction.getValue<unsigned int>(PropertyIds::presetGsk(3))->value(), 368u);
    // The literal is split after each \xB0 so that the following C is not read as part of the hex
    // escape; \xC2\xB0 is the degree sign in UTF-8.
    EXPECT_EQ(transaction.getPropertyValueAsString(PropertyIds::presetPresetId(3)),
              "Lens: 50 mm f/1.05 ZAV, LensVariant: B, Version: SNUC, Name: -50 \xC2\xB0" "C ... +600 \xC2\xB0" "C");
}

TEST_F(Zoz1280PresetsEndToEndTest, BolometerSettingsLiveInTheMetadataFile)
{
    start([](sim::SimulatedCore& core) {
        setUpCore(core, ADMIN, 0x3);
        // Preset 0 gets gsk 500, an unknown cint of 6 and an extra key; preset 1 keeps the created
        // values.
        addPreset(core, 0, ZAV35_R1, json::object{{"gsk", 500}, {"cint", 6}, {"extra", 7}});
        addPreset(core, 1, ZAV50_R2);
    });
    EXPECT_EQ(read<unsigned int>(PropertyIds::presetGsk(0))->value(), 500u);
    // gfid and tint were not overlaid, so these are the values from the created metadata.
    EXPECT_EQ(read<unsigned int>(PropertyIds::presetGfid(0))->value(), 179u);
    EXPECT_EQ(read<unsigned int>(PropertyIds::presetTint(0))->value(), 1260u);
    // A stored cint of 6 does not map to any CINT item, so the read fails with the raw value as
    // detail, while preset 1's created value decodes normally.
    expectError(*read<core::SensorCint::Item>(PropertyIds::presetCint(0)), "Unknown ZAV CINT value!", "6", -1);
    EXPECT_EQ(read<core::SensorCint::Item>(PropertyIds::presetCint(1))->value(), core::SensorCint::CINT_6_0_GAIN_1_00);

    // The two writes change only their own keys: cint becomes 1 and gfid 200, while gsk 500 and
    // the extra key stay.
    ASSERT_EQ(write(PropertyIds::presetCint(0), core::SensorCint::CINT_2_0_GAIN_3_00), VoidResult::createOk());
    ASSERT_EQ(write(PropertyIds::presetGfid(0), 200u), VoidResult::createOk());
    const json::object scalars = storedScalars(0);
    EXPECT_EQ(scalars.at("cint"), 1);
    EXPECT_EQ(scalars.at("gfid"), 200);
    EXPECT_EQ(scalars.at("gsk"), 500);
    EXPECT_EQ(scalars.at("extra"), 7);
    EXPECT_EQ(read<core::SensorCint::Item>(PropertyIds::presetCint(0))->value(), core::SensorCint::CINT_2_0_GAIN_3_00);

    // tint is limited to 0 to 16383; 16384 is refused before any transfer, so the stored 1260
    // stays.
    expectError(write(PropertyIds::presetTint(1), 16384u), "Value out of range!", "value: 16384 min: 0 max: 16383",
                -1);
    EXPECT_EQ(storedScalars(1).at("tint"), 1260);
}

TEST_F(Zoz1280PresetsEndToEndTest, GskTablesAboveTheLimitAreRefusedBothWays)
{
    // 512 bytes hold 256 little-endian 16-bit values; position 100 uses bytes 200 and 201, 0x00
    // and 0x04, giving 0x0400 = 1024.
    std::vector<std::uint8_t> stored(512, 0);
    stored[2 * 100] = 0x00; // value 1024 at position 100
    stored[2 * 100 + 1] = 0x04;
    start([&](sim::SimulatedCore& core) {
        setUpCore(core, ADMIN, 0x1);
        addPreset(core, 0, ZAV35_R1);
        core.files().addFile("/presets/0/gsk_table.bin", stored);
    });
    // Reading refuses a table with any value above 1023.
    expectError(*read<core::GskTable>(PropertyIds::presetGskTable(0)), "GSK value out of range!",
                "value: 1024 min: 0 max: 1023", -1);

    // 256 entries of 1023 would pass; setting entry 9 to 1024 makes the write fail, as does a
    // table of 255 entries, and neither failure changes the file.
    core::GskTable table{std::vector<std::uint16_t>(256, 1023)};
    table.values[9] = 1024;
    expectError(write(PropertyIds::presetGskTable(0), table), "GSK value out of range!", "value: 1024 min: 0 max: 1023",
                -1);
    expectError(write(PropertyIds::presetGskTable(0), core::GskTable{std::vector<std::uint16_t>(255, 1)}),
                "Invalid table!", "size: 255 expected: 256", -1);
    EXPECT_EQ(fileContent("/presets/0/gsk_table.bin"), stored);

    // 0x0102 = 258 is in range; entry 9 lands at bytes 18 and 19, stored low byte first.
    table.values[9] = 0x0102;
    ASSERT_EQ(write(PropertyIds::presetGskTable(0), table), VoidResult::createOk());
    const auto written = fileContent("/presets/0/gsk_table.bin");
    ASSERT_TRUE(written && written->size() == 512);
    EXPECT_EQ((*written)[18], 0x02);
    EXPECT_EQ((*written)[19], 0x01);
    EXPECT_EQ(text(PropertyIds::presetGskTable(0)), "Table size: 256");
}

TEST_F(Zoz1280PresetsEndToEndTest, SelectingAPresetWritesItsIndexThenFiresTheTrigger)
{
    start([](sim::SimulatedCore& core) {
        // 0x9 marks presets 0 and 3 as present; the index field in the low half of 0x90C starts at
        // 0, which is preset 0, and the upper half holds 0xABCD.
        setUpCore(core, USER, 0x9);
        addPreset(core, 0, ZAV35_R1);
        addPreset(core, 3, ZAV50_R2);
        pokeWord(core, 0x904, 0x0);
        pokeWord(core, 0x90C, 0xABCD0000);
    });
    using Command = core::connection::RUDEPacket::Command;
    // Collects the addresses of the WRITE requests the core received from index first on.
    const auto writesFrom = [this](std::size_t first) {
        std::vector<std::uint32_t> addresses;
        const auto requests = simulator->core().requests();
        for (std::size_t i = first; i < requests.size(); ++i) {
            if (requests[i].getCommand() == static_cast<std::uint8_t>(Command::WRITE)) {
                addresses.push_back(requests[i].getAddress());
            }
        }
        return addresses;
    };

    std::size_t before = simulator->core().requests().size();
    EXPECT_EQ(set->setPreset(PropertyIds::SELECTED_LENS_RANGE_CURRENT, PropertyIds::ACTIVE_LENS_RANGE, ZAV35_R1, {}),
              VoidResult::createOk());
    // ZAV35_R1 is preset 0, already the selection the core holds, so no write is sent.
    EXPECT_TRUE(writesFrom(before).empty());

    before = simulator->core().requests().size();
    EXPECT_EQ(set->setPreset(PropertyIds::SELECTED_LENS_RANGE_CURRENT, PropertyIds::ACTIVE_LENS_RANGE, ZAV50_R2, {}),
              VoidResult::createOk());
    // The index goes to 0x90C first, then the trigger at 0x4; the index write keeps the upper
    // half, so 0x90C becomes 0xABCD0003.
    EXPECT_EQ(writesFrom(before), (std::vector<std::uint32_t>{0x90C, 0x4}));
    EXPECT_EQ(peek(0x90C), (std::vector<std::uint8_t>{0x03, 0x00, 0xCD, 0xAB}));
    EXPECT_EQ(peek(0x4), (std::vector<std::uint8_t>{0x08, 0x00, 0x00, 0x00}));

    // A confirmation reads the index and the presets back and recomputes the selection from them; a
    // selection the core does not hold is not confirmed, and the property still shows the core's.
    const auto exclusive = set->createConnectionExclusiveTransaction(false);
    // The core now holds ZAV50_R2, so confirming it succeeds while confirming ZAV35_R1 fails.
    EXPECT_EQ(exclusive.confirmValue(PropertyIds::SELECTED_LENS_RANGE_CURRENT, ZAV50_R2), VoidResult::createOk());
    EXPECT_EQ(exclusive.confirmValue(PropertyIds::SELECTED_LENS_RANGE_CURRENT, ZAV35_R1).getMessage(),
              "setValueAndConfirm verification failed");
    EXPECT_EQ(exclusive.getPropertiesTransaction().getValue<PresetId>(PropertyIds::SELECTED_LENS_RANGE_CURRENT)->value(),
              ZAV50_R2);
}

TEST_F(Zoz1280PresetsEndToEndTest, AFullSizeGainMatrixGoesToItsFileAndBack)
{
    start([](sim::SimulatedCore& core) {
        setUpCore(core, ADMIN, 0x1);
        addPreset(core, 0, ZAV35_R1);
    });
    // A gain matrix must have exactly 1310720 entries; one fewer is refused.
    expectError(write(PropertyIds::presetGainMatrix(0), core::NucMatrix{std::vector<float>(1310719, 1.0f)}),
                "Invalid matrix!", "size: 1310719 expected: 1310720", -1);

    core::NucMatrix matrix{std::vector<float>(1310720)};
    for (std::size_t i = 0; i < matrix.values.size(); ++i) {
        // Values repeat every 65536 entries and are whole multiples of 1/16384 below 4, so each
        // one has an exact two-byte word and the read-back can compare equal.
        matrix.values[i] = static_cast<float>(i % 65536) / 16384.0f;
    }
    ASSERT_EQ(write(PropertyIds::presetGainMatrix(0), matrix), VoidResult::createOk());
    const auto file = fileContent("/presets/0/gain.bin");
    ASSERT_TRUE(file.has_value());
    // 1310720 entries of two bytes each give 2621440 bytes.
    EXPECT_EQ(file->size(), 2621440u);
    EXPECT_EQ((*file)[2 * 65537], 0x01); // the word of value 1 / 16384, little-endian

    const auto back = read<core::NucMatrix>(PropertyIds::presetGainMatrix(0));
    ASSERT_TRUE(back && back->isOk()) << (back ? back->getMessage() : "nothing");
    // Exact equality of every float, not a comparison within a tolerance.
    EXPECT_TRUE(back->value() == matrix);
    EXPECT_EQ(text(PropertyIds::presetGainMatrix(0)), "Matrix size: 1310720");
}

} // namespace
