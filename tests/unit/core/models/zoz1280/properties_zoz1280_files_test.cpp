// The device-file properties of the 1280-class set on the simulated core: which device type reaches
// which list, palettes by index and file, the value texts, the checks that refuse a value before
// any transfer, a preset metadata file after a rewrite that a link fault cut short or that the reader
// refuses, the first write of a preset field on a new link whose read fails, and what a metadata write
// leaves held.

#include <string>
#include <vector>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include "core/base/cbor_document.h"
#include "core/models/zoz1280/preset_identity.h"
#include "core/models/zoz1280/preset_metadata_file.h"
#include "core/models/zoz1280/preset_table_file.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/types/property_ids.h"
#include "qvnlib/palette.h"
#include "sim/core_zoz1280.h"
#include "sim/sim_file_system.h"
#include "support/connection_checks.h"
#include "zoz1280_fixture.h"

namespace {

using core::PresetId;
using core::PropertiesZoz1280;
using core::PropertyIds;
using Pixels = std::vector<core::PixelCoordinates>;
using testing_support::expectError;
namespace json = boost::json;
namespace pt = boost::posix_time;

const PresetId STORED_IDENTITY{core::Lens::ZAV_35, core::LensVariant::A,
                               core::PresetVersion::PRESET_VERSION_WITH_SNUC, core::Range::R1};
const std::string METADATA = "/presets/0/metadata.cbor";
const pt::ptime STORED_TIME(boost::gregorian::date(2024, 3, 1), pt::hours(12));
const pt::ptime NEW_TIME(boost::gregorian::date(2025, 1, 2), pt::time_duration(3, 4, 5));

class PropertiesZoz1280FilesTest : public testing_support::Zoz1280Fixture {
protected:
    std::shared_ptr<PropertiesZoz1280> set =
        PropertiesZoz1280::create(core::Properties::Mode::DIRECT, nullptr, nullptr);

    std::string text(core::PropertyId id)
    {
        const auto transaction = set->createTransaction();
        return transaction.getValuesTransaction().getValue(id)->toString();
    }

    // The held value, read from the core only when nothing is held.
    template <typename T>
    core::OptionalResult<T> held(core::PropertyId id)
    {
        const auto transaction = set->createTransaction();
        return transaction.getValue<T>(id);
    }

    // Preset 1 (index 0) of a core in the administrator firmware whose article number names the focus
    // token HE25: an identity, a time stamp, a bolometer setting and a key of its own.
    json::object addPreset()
    {
        sim::becomeZoz1280(core, ADMIN);
        const std::string article = "ZOZ1280-R-P-H25-30";
        std::vector<std::uint8_t> bytes(article.begin(), article.end());
        bytes.resize(32, 0);
        core.memory().poke(0x130, bytes);
        setWord(0x900, 0x1);
        json::object document = core::createPresetMetadata(STORED_IDENTITY, "HE25").value();
        EXPECT_TRUE(core::writePresetTimestamp(document, STORED_TIME).isOk());
        EXPECT_TRUE(core::writeBolometerScalar(document, "gsk", 500).isOk());
        document["own"] = "kept";
        core.files().addCborFile(METADATA, document);
        return document;
    }

    // The preset's tables on the core, as files of the right sizes.
    void addTables()
    {
        using Bytes = std::vector<std::uint8_t>;
        core.files().addFile("/presets/0/gain.bin", Bytes(2 * core::PRESET_MATRIX_WORDS, 0));
        core.files().addFile("/presets/0/snuc_matrix.bin", Bytes(2 * core::PRESET_MATRIX_WORDS, 0));
        core.files().addFile("/presets/0/gsk_table.bin", Bytes(2 * core::PRESET_TABLE_ENTRIES, 0));
        core.files().addFile("/presets/0/snuc_table.bin", Bytes(4 * core::PRESET_TABLE_ENTRIES, 0));
    }

    // Whether each table of preset 1 is held; reads from the core what is not.
    void expectTablesHeld()
    {
        EXPECT_TRUE(held<core::NucMatrix>(PropertyIds::presetGainMatrix(0))->isOk());
        EXPECT_TRUE(held<core::SnucMatrix>(PropertyIds::presetSnucMatrix(0))->isOk());
        EXPECT_TRUE(held<core::GskTable>(PropertyIds::presetGskTable(0))->isOk());
        EXPECT_TRUE(held<core::SnucTable>(PropertyIds::presetSnucTable(0))->isOk());
    }

    // A time stamp write that three busy answers to the file write cut short: the file is left empty.
    void cutTimestampWrite(const pt::ptime& time = NEW_TIME)
    {
        core.injectFault(sim::Fault::busy(3).only(Command::FILE_WRITE));
        EXPECT_EQ(write(*set, PropertyIds::presetTimestamp(0), time).getMessage(), "Write error!");
        EXPECT_EQ(core.files().fileContent(METADATA), std::vector<std::uint8_t>());
    }
};

TEST_F(PropertiesZoz1280FilesTest, FactoryListAndItsFlagBelongToTheAdministratorType)
{
    const struct {
        std::uint32_t status;
        bool factoryReadable;
        bool factoryFlagWritable;
    } cases[] = {{0x00000000, false, false}, {0x80000000, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        sim::becomeZoz1280(core, c.status);
        ASSERT_TRUE(attach(*set).isOk());
        const auto transaction = set->createTransaction();
        EXPECT_EQ(transaction.isPropertyAvailable(PropertyIds::DEAD_PIXELS_FACTORY_CURRENT), c.factoryReadable);
        EXPECT_TRUE(transaction.isPropertyWritable(PropertyIds::DEAD_PIXELS_CURRENT));
        EXPECT_TRUE(transaction.isPropertyAvailable(PropertyIds::DEAD_PIXELS_CORRECTION_ENABLED_FACTORY_CURRENT));
        EXPECT_EQ(transaction.isPropertyWritable(PropertyIds::DEAD_PIXELS_CORRECTION_ENABLED_FACTORY_CURRENT),
                  c.factoryFlagWritable);
        EXPECT_TRUE(transaction.isPropertyWritable(PropertyIds::paletteCurrent(15)));
    }
}

TEST_F(PropertiesZoz1280FilesTest, ListsAndPalettesGoToTheirFiles)
{
    ASSERT_TRUE(attach(*set).isOk());
    const Pixels three{{1, 2}, {3, 4}, {1, 2}};
    ASSERT_TRUE(write(*set, PropertyIds::DEAD_PIXELS_CURRENT, three).isOk());
    EXPECT_EQ(core.files().cborFileContent("/deadpixels.cbor"),
              boost::json::value(boost::json::parse(R"({"pixels": [[2, 1], [4, 3], [2, 1]], "version": 1})")));
    EXPECT_EQ(text(PropertyIds::DEAD_PIXELS_CURRENT), "Dead pixels size: 3");
    EXPECT_EQ(read<Pixels>(*set, PropertyIds::DEAD_PIXELS_CURRENT).value().value(), three);

    const qvnlib::Palette gray;
    const core::PropertyId factory14 = PropertyIds::paletteCurrent(13);
    const core::PropertyId user1 = PropertyIds::paletteCurrent(14);
    ASSERT_EQ(factory14.getName(), "PALETTE_FACTORY_14_CURRENT");
    ASSERT_EQ(user1.getName(), "PALETTE_USER_1_CURRENT");
    ASSERT_TRUE(write(*set, factory14, gray).isOk());
    EXPECT_TRUE(core.files().fileContent("/palettes/13.cbor").has_value());
    EXPECT_EQ(text(factory14), "Palette: gray");
    core.files().addFile("/palettes/14.cbor", *core.files().fileContent("/palettes/13.cbor"));
    EXPECT_EQ(read<qvnlib::Palette>(*set, user1).value().value().getName(), "gray");

    ASSERT_TRUE(write(*set, PropertyIds::PALETTE_INDEX_CURRENT, 15u).isOk());
    EXPECT_EQ(word(0x20C) & 15, 15u);
}

TEST_F(PropertiesZoz1280FilesTest, InvalidValuesAreRefusedBeforeAnyTask)
{
    ASSERT_TRUE(attach(*set).isOk());
    const std::size_t before = core.requests().size();
    expectError(write(*set, PropertyIds::DEAD_PIXELS_CURRENT, Pixels(2049)), "Too many ZAV dead pixels!",
                "size: 2049 max: 2048", -1);
    expectError(write(*set, PropertyIds::paletteCurrent(0), qvnlib::Palette("", qvnlib::Palette().getRgb())),
                "Invalid ZAV palette!", "name is empty", -1);
    EXPECT_FALSE(write(*set, PropertyIds::PALETTE_INDEX_CURRENT, 16u).isOk());
    EXPECT_EQ(core.requests().size(), before);
}

TEST_F(PropertiesZoz1280FilesTest, FocusTokenComesFromTheArticleNumberRegister)
{
    ASSERT_TRUE(attach(*set).isOk());
    const std::string article = "ZOZ1280-R-P-e34-30";
    std::vector<std::uint8_t> bytes(article.begin(), article.end());
    bytes.resize(32, 0);
    core.memory().poke(0x130, bytes);
    EXPECT_EQ(PropertiesZoz1280::readLensFocusToken(set->getRudeDeviceInterface().get()).value(), "HE34");
    core.memory().poke(0x130, std::vector<std::uint8_t>(32, 0));
    expectError(PropertiesZoz1280::readLensFocusToken(set->getRudeDeviceInterface().get()),
                "Invalid ZAV article number!", "value: ", -1);
    EXPECT_EQ(PropertiesZoz1280::presetMetadataPath(7), "/presets/7/metadata.cbor");
}

TEST_F(PropertiesZoz1280FilesTest, MetadataRewriteCutShortIsRebuiltFromWhatTheLinkLastSaw)
{
    const json::object stored = addPreset();
    ASSERT_TRUE(attach(*set).isOk());
    EXPECT_EQ(held<PresetId>(PropertyIds::presetPresetId(0))->value(), STORED_IDENTITY);
    EXPECT_EQ(held<unsigned int>(PropertyIds::presetGsk(0))->value(), 500u);
    cutTimestampWrite();

    // Nothing read before the failure hides the empty file: the preset's values read as the core
    // holds them, while the preset stays in reach.
    EXPECT_EQ(held<PresetId>(PropertyIds::presetPresetId(0))->getMessage(), "CBOR conversion error!");
    EXPECT_EQ(held<unsigned int>(PropertyIds::presetGsk(0))->getMessage(), "CBOR conversion error!");

    // The retried write leaves the whole file: the new time stamp, and every other field as it was.
    ASSERT_EQ(write(*set, PropertyIds::presetTimestamp(0), NEW_TIME), core::VoidResult::createOk());
    json::object updated = stored;
    ASSERT_TRUE(core::writePresetTimestamp(updated, NEW_TIME).isOk());
    EXPECT_EQ(core.files().cborFileContent(METADATA), json::value(updated));
    EXPECT_EQ(held<unsigned int>(PropertyIds::presetGsk(0))->value(), 500u);

    // After another cut, the identity it had is sent all the same, and mends the file too.
    cutTimestampWrite(STORED_TIME);
    const std::size_t writes = requestsWith(Command::FILE_WRITE);
    ASSERT_EQ(write(*set, PropertyIds::presetPresetId(0), STORED_IDENTITY), core::VoidResult::createOk());
    EXPECT_GT(requestsWith(Command::FILE_WRITE), writes);
    EXPECT_EQ(core.files().cborFileContent(METADATA), json::value(updated));
}

TEST_F(PropertiesZoz1280FilesTest, FailedMetadataWriteThatLeftTheFileWholeForgetsTheSettingsReadBefore)
{
    const json::object stored = addPreset();
    ASSERT_TRUE(attach(*set).isOk());
    EXPECT_EQ(held<unsigned int>(PropertyIds::presetGsk(0))->value(), 500u);
    // Both openings for writing are refused (the second after making the directory): the file is not
    // touched.
    const sim::Fault refused = sim::Fault::errorStatus(sim::Status::FILE_ERROR, 2).only(Command::FILE_OPEN);
    core.injectFault(refused.at(sim::SimFileSystem::MODE_WRITE));
    EXPECT_FALSE(write(*set, PropertyIds::presetTimestamp(0), NEW_TIME).isOk());
    EXPECT_EQ(core.files().cborFileContent(METADATA), json::value(stored));

    // The setting read before is forgotten, so writing the same value again is not skipped.
    const std::size_t writes = requestsWith(Command::FILE_WRITE);
    ASSERT_EQ(write(*set, PropertyIds::presetGsk(0), 500u), core::VoidResult::createOk());
    EXPECT_GT(requestsWith(Command::FILE_WRITE), writes);
    EXPECT_EQ(core.files().cborFileContent(METADATA), json::value(stored));
}

TEST_F(PropertiesZoz1280FilesTest, MetadataWritesLeaveThePresetsTablesHeld)
{
    addPreset();
    addTables();
    ASSERT_TRUE(attach(*set).isOk());
    expectTablesHeld();
    // Whether the write of a field of the metadata file completes or is cut short, the tables live in
    // files of their own: reading them again costs no request.
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut write" : "complete write");
        if (cut) {
            cutTimestampWrite(STORED_TIME);
        } else {
            ASSERT_EQ(write(*set, PropertyIds::presetTimestamp(0), NEW_TIME), core::VoidResult::createOk());
        }
        const std::size_t requests = core.requests().size();
        expectTablesHeld();
        EXPECT_EQ(core.requests().size(), requests);
    }
}

TEST_F(PropertiesZoz1280FilesTest, CutWriteStaysFailedForTheRestOfItsTransaction)
{
    const json::object stored = addPreset();
    ASSERT_TRUE(attach(*set).isOk());
    EXPECT_EQ(held<PresetId>(PropertyIds::presetPresetId(0))->value(), STORED_IDENTITY);
    const auto transaction = set->createTransaction();
    const auto& values = transaction.getValuesTransaction();
    auto* timestamp = dynamic_cast<core::PropertyAdapterValue<pt::ptime>*>(
        transaction.getAdapter(PropertyIds::presetTimestamp(0)));
    auto* gsk = dynamic_cast<core::PropertyAdapterValue<unsigned int>*>(transaction.getAdapter(PropertyIds::presetGsk(0)));
    ASSERT_TRUE(timestamp != nullptr && gsk != nullptr);

    core.injectFault(sim::Fault::busy(3).only(Command::FILE_WRITE));
    ASSERT_TRUE(timestamp->setValue(NEW_TIME, values).isOk());
    EXPECT_EQ(timestamp->getLastWriteResult().getMessage(), "Write error!");
    // The next field's write mends the file from what the link last saw; the cut write stays failed.
    ASSERT_TRUE(gsk->setValue(600u, values).isOk());
    EXPECT_EQ(gsk->getLastWriteResult(), core::VoidResult::createOk());
    EXPECT_EQ(timestamp->getLastWriteResult().getMessage(), "Write error!");
    json::object mended = stored;
    ASSERT_TRUE(core::writeBolometerScalar(mended, "gsk", 600).isOk());
    EXPECT_EQ(core.files().cborFileContent(METADATA), json::value(mended));
}

TEST_F(PropertiesZoz1280FilesTest, AfterAReconnectACutMetadataFileIsMendedByItsIdentity)
{
    addPreset();
    ASSERT_TRUE(attach(*set).isOk());
    EXPECT_EQ(held<PresetId>(PropertyIds::presetPresetId(0))->value(), STORED_IDENTITY);
    cutTimestampWrite();

    // A new link knows nothing of the file's content before the cut: a field cannot be written, and
    // the refusal names the file and the write that mends it.
    ASSERT_TRUE(attach(*set).isOk());
    EXPECT_EQ(held<PresetId>(PropertyIds::presetPresetId(0))->getMessage(), "CBOR conversion error!");
    // The refusal does not take the fields out of reach: a second write is refused the same way.
    for (const core::PropertyId field : {PropertyIds::presetTimestamp(0), PropertyIds::presetGsk(0)}) {
        const core::VoidResult refused = field == PropertyIds::presetGsk(0)
                                             ? write(*set, field, 400u)
                                             : write(*set, field, NEW_TIME);
        EXPECT_EQ(refused.getMessage(), "Unable to read /presets/0/metadata.cbor! Write PRESET_1_PRESET_ID first.");
        EXPECT_EQ(refused.getDetail().rfind("CBOR conversion error! ", 0), 0u) << refused.getDetail();
    }
    EXPECT_EQ(core.files().fileContent(METADATA), std::vector<std::uint8_t>());
    EXPECT_FALSE(set->createTransaction().isPropertyReadable(PropertyIds::presetGainMatrix(0)));

    // The identity starts the file anew, as for a new preset; after another reconnect the preset reads
    // and writes as usual.
    ASSERT_EQ(write(*set, PropertyIds::presetPresetId(0), STORED_IDENTITY), core::VoidResult::createOk());
    const json::object created = core::createPresetMetadata(STORED_IDENTITY, "HE25").value();
    EXPECT_EQ(core.files().cborFileContent(METADATA), json::value(created));
    ASSERT_TRUE(attach(*set).isOk());
    EXPECT_EQ(held<PresetId>(PropertyIds::presetPresetId(0))->value(), STORED_IDENTITY);
    EXPECT_EQ(held<unsigned int>(PropertyIds::presetGsk(0))->value(), core::PRESET_DEFAULT_GSK);
    ASSERT_EQ(write(*set, PropertyIds::presetTimestamp(0), NEW_TIME), core::VoidResult::createOk());
    json::object updated = created;
    ASSERT_TRUE(core::writePresetTimestamp(updated, NEW_TIME).isOk());
    EXPECT_EQ(core.files().cborFileContent(METADATA), json::value(updated));
}

TEST_F(PropertiesZoz1280FilesTest, CutCreationOfANewPresetCanBeRetried)
{
    addPreset();
    ASSERT_TRUE(attach(*set).isOk());
    const std::string path = "/presets/3/metadata.cbor";
    const PresetId identity{core::Lens::ZAV_35, core::LensVariant::B, core::PresetVersion::PRESET_VERSION_WITH_SNUC,
                            core::Range::R2};
    core.injectFault(sim::Fault::busy(3).only(Command::FILE_WRITE));
    EXPECT_EQ(write(*set, PropertyIds::presetPresetId(3), identity).getMessage(), "Write error!");
    EXPECT_EQ(core.files().fileContent(path), std::vector<std::uint8_t>());

    ASSERT_EQ(write(*set, PropertyIds::presetPresetId(3), identity), core::VoidResult::createOk());
    EXPECT_EQ(core.files().cborFileContent(path), json::value(core::createPresetMetadata(identity, "HE25").value()));
}

TEST_F(PropertiesZoz1280FilesTest, FieldWriteAfterAFailedReadKeepsWhatAnotherWriterStored)
{
    json::object stored = addPreset();
    ASSERT_TRUE(attach(*set).isOk());
    EXPECT_EQ(held<unsigned int>(PropertyIds::presetGsk(0))->value(), 500u);
    // Another writer changes the file; then the link fails the read that a field's write starts with.
    ASSERT_TRUE(core::writeBolometerScalar(stored, "gsk", 700).isOk());
    core.files().addCborFile(METADATA, stored);
    core.injectFault(sim::Fault::busy(3).only(Command::FILE_OPEN).at(sim::SimFileSystem::MODE_READ));

    const core::VoidResult refused = write(*set, PropertyIds::presetTimestamp(0), NEW_TIME);
    // The read's own error: nothing kept from before stands in for a file that was not read.
    EXPECT_EQ(refused.getMessage(), "File open error!");
    EXPECT_EQ(core.files().cborFileContent(METADATA), json::value(stored));
    EXPECT_EQ(read<unsigned int>(*set, PropertyIds::presetGsk(0))->value(), 700u);
}

struct MetadataFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

// The stored document as the core's file, behind the CBOR self-describe tag, or with one pair more whose
// key is an integer: well-formed CBOR that the reader refuses. And files of another kind in its place,
// whose first byte opens a CBOR string longer than the file, so that the decoder runs out of input in
// them as it does in a cut document.
std::vector<MetadataFile> refusedFiles(const json::object& stored)
{
    const std::vector<std::uint8_t> whole = core::encodeCbor(stored).value();
    std::vector<std::uint8_t> tagged{0xD9, 0xD9, 0xF7};
    tagged.insert(tagged.end(), whole.begin(), whole.end());
    EXPECT_EQ(whole.front(), 0xA7); // a map of seven pairs
    std::vector<std::uint8_t> integerKey = whole;
    integerKey.front() = 0xA8;
    integerKey.insert(integerKey.end(), {0x01, 0x01});
    return {{"tagged", tagged},
            {"integer key", integerKey},
            {"JSON text", bytesOf("{\"gsk\": 500, \"name\": \"outdoor\"}\n")},
            {"JSON list", bytesOf("[500, 600]")},
            {"INI text", bytesOf("[preset]\ngsk=500\n")},
            {"one byte", bytesOf("x")}};
}

TEST_F(PropertiesZoz1280FilesTest, MetadataFileTheReaderRefusesStaysThroughEveryWrite)
{
    const json::object stored = addPreset();
    const PresetId other{core::Lens::ZAV_35, core::LensVariant::B, core::PresetVersion::PRESET_VERSION_WITH_SNUC,
                         core::Range::R2};
    for (const MetadataFile& file : refusedFiles(stored)) {
        SCOPED_TRACE(file.name);
        core.files().addCborFile(METADATA, stored);
        ASSERT_TRUE(attach(*set).isOk());
        EXPECT_EQ(held<unsigned int>(PropertyIds::presetGsk(0))->value(), 500u);
        // Another writer leaves a file this link cannot read: neither what it kept nor a new document
        // replaces it, on this link or the next.
        core.files().addFile(METADATA, file.bytes);
        for (const bool reconnected : {false, true}) {
            SCOPED_TRACE(reconnected ? "after a reconnect" : "on the link that read it");
            if (reconnected) {
                ASSERT_TRUE(attach(*set).isOk());
            }
            const std::size_t fileWrites = core.requestCount(Command::FILE_WRITE);
            EXPECT_EQ(write(*set, PropertyIds::presetPresetId(0), other).getMessage(), "CBOR conversion error!");
            EXPECT_FALSE(write(*set, PropertyIds::presetGsk(0), 600u).isOk());
            // Refused before a byte is written: not even a rewrite of what was there.
            EXPECT_EQ(core.requestCount(Command::FILE_WRITE), fileWrites);
            EXPECT_EQ(core.files().fileContent(METADATA), file.bytes);
        }
    }
}

TEST_F(PropertiesZoz1280FilesTest, IdentityWriteStartsAnewOnlyAMetadataFileThatEndsEarly)
{
    const json::object stored = addPreset();
    const std::vector<std::uint8_t> whole = core::encodeCbor(stored).value();
    std::vector<MetadataFile> cut;
    // Every length a rewrite can be cut to, the empty file included.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        cut.push_back({"cut to " + std::to_string(size), {whole.begin(), whole.begin() + size}});
    }
    const json::object created = core::createPresetMetadata(STORED_IDENTITY, "HE25").value();
    for (const auto& [files, mended] : {std::pair{refusedFiles(stored), false}, std::pair{cut, true}}) {
        for (const MetadataFile& file : files) {
            SCOPED_TRACE(file.name);
            core.files().addFile(METADATA, file.bytes);
            ASSERT_TRUE(attach(*set).isOk());
            const core::VoidResult written = write(*set, PropertyIds::presetPresetId(0), STORED_IDENTITY);
            if (mended) {
                EXPECT_EQ(written, core::VoidResult::createOk());
                EXPECT_EQ(core.files().cborFileContent(METADATA), json::value(created));
            } else {
                EXPECT_EQ(written.getMessage(), "CBOR conversion error!");
                EXPECT_EQ(core.files().fileContent(METADATA), file.bytes);
            }
        }
    }
}

TEST_F(PropertiesZoz1280FilesTest, FirstFieldWriteOnANewLinkFailsWithTheErrorOfItsRead)
{
    const struct {
        const char* name;
        sim::Fault fault;
        const char* message;
    } faults[] = {
        {"busy at the open", sim::Fault::busy().only(Command::FILE_OPEN), "File open error!"},
        {"busy at the read", sim::Fault::busy().only(Command::FILE_READ), "File read error!"},
        {"silence", sim::Fault::silence().only(Command::FILE_READ), "File read error!"},
        {"bad checksum", sim::Fault::badChecksum().only(Command::FILE_READ), "File read error!"},
    };
    const json::object stored = addPreset();
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        core.files().addCborFile(METADATA, stored);
        ASSERT_TRUE(attach(*set).isOk());
        core.injectFault(f.fault);
        EXPECT_EQ(write(*set, PropertyIds::presetTimestamp(0), NEW_TIME).getMessage(), f.message);
        EXPECT_EQ(core.files().cborFileContent(METADATA), json::value(stored));
        // The preset is in reach: the next write reads its identity again and goes through.
        ASSERT_EQ(write(*set, PropertyIds::presetTimestamp(0), NEW_TIME), core::VoidResult::createOk());
        EXPECT_EQ(read<pt::ptime>(*set, PropertyIds::presetTimestamp(0))->value(), NEW_TIME);
    }
}

} // namespace
