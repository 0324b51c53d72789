// The preset metadata file of the 1280-class core and the preset identity it stores: the document
// checks, the scalars with their defaults, the time stamp limits, the size limit, updates that keep
// unknown keys, and the lens text and focus token tables.

#include <string>
#include <vector>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/base/cbor_document.h"
#include "core/models/zoz1280/preset_identity.h"
#include "core/models/zoz1280/preset_metadata_file.h"
#include "support/connection_checks.h"
#include "support/file_system_device.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::expectError;
namespace json = boost::json;
namespace pt = boost::posix_time;

// Encodes the value as CBOR and wraps the bytes in the JSON Buffer form that bolometer_scalars
// must hold. A plain JSON object in that key is refused, as the "scalars as a map" case shows.
json::object scalarsBuffer(const json::value& scalars)
{
    return core::binaryToJsonBuffer(core::encodeCbor(scalars).value());
}

// Smallest document that validatePresetMetadata accepts: bolometer_kind 2 and an empty scalars
// map. It has no timestamp_ms, so readPresetTimestamp fails on it, while every scalar read on it
// falls back to its default.
json::object minimalDocument()
{
    return json::object{{"bolometer_kind", 2u}, {"bolometer_scalars", scalarsBuffer(json::object{})}};
}

// Zero point of timestamp_ms. A stored 0 reads back as this time, and writes of earlier times are
// refused.
const pt::ptime EPOCH(boost::gregorian::date(1970, 1, 1));
// Identity with every field undefined. readPresetId returns it as a success, not an error, for
// stored identities it cannot use (see the loop at the end of RangeNamesAndStoredIdentities).
const core::PresetId EMPTY_ID{core::Lens::NOT_DEFINED, core::LensVariant::UNDEFINED,
                              core::PresetVersion::PRESET_VERSION_NOT_DEFINED, core::Range::NOT_DEFINED};
// A supported identity. Stored by setPresetMetadataId with focus token HE25, it becomes lens
// L-ZAV-35-HE25-B, name R2 and version 0.
const core::PresetId ID_35_B_R2{core::Lens::ZAV_35, core::LensVariant::B, core::PresetVersion::PRESET_VERSION_WITH_SNUC,
                                core::Range::R2};

TEST(ZozPresetMetadataTest, DocumentChecksScalarsAndDefaults)
{
    const json::object minimal = minimalDocument();
    EXPECT_TRUE(core::validatePresetMetadata(minimal).isOk());
    // A key absent from the empty scalars map reads as whatever fallback the caller passes. These
    // are the same values a newly created file stores (see NewFileIsMadeOnlyForAnIdentity).
    const struct {
        const char* key;
        unsigned int fallback;
    } defaults[] = {{"gsk", 368}, {"gfid", 179}, {"cint", 5}, {"tint", 1260}};
    for (const auto& d : defaults) {
        EXPECT_EQ(core::readBolometerScalar(minimal, d.key, d.fallback).value(), d.fallback) << d.key;
    }
    // Unlike the scalars, the timestamp has no fallback, so a missing timestamp_ms is an error.
    expectError(core::readPresetTimestamp(minimal), "Invalid preset metadata!", "missing key: timestamp_ms", -1);

    // Builds a fresh minimal document with one key added or replaced, so each refused case breaks
    // exactly one rule.
    auto with = [](const char* key, json::value value) {
        json::object document = minimalDocument();
        document[key] = std::move(value);
        return document;
    };
    // Each document breaks one rule of validatePresetMetadata. All but the last report the generic
    // metadata message with a detail naming the rule. Bytes that do not decode as CBOR report the
    // CBOR conversion error instead, and that detail is not compared.
    const struct {
        const char* name;
        json::object document;
        const char* message;
        const char* detail;
    } refused[] = {
        {"kind 1", with("bolometer_kind", 1u), "Invalid preset metadata!", "bolometer_kind: 1 expected: 2"},
        {"no kind", json::object{{"bolometer_scalars", scalarsBuffer(json::object{})}}, "Invalid preset metadata!",
         "missing key: bolometer_kind"},
        {"no scalars", json::object{{"bolometer_kind", 2u}}, "Invalid preset metadata!",
         "missing key: bolometer_scalars"},
        {"scalars as a map", with("bolometer_scalars", json::object{{"gsk", 1u}}), "Invalid preset metadata!",
         "bolometer_scalars is not a Buffer object"},
        {"scalars as a number", with("bolometer_scalars", 3u), "Invalid preset metadata!",
         "bolometer_scalars is not a CBOR byte string"},
        {"scalars holding an array", with("bolometer_scalars", scalarsBuffer(json::array{1u})),
         "Invalid preset metadata!", "decoded bolometer_scalars is not an object"},
        {"scalars not CBOR", with("bolometer_scalars", core::binaryToJsonBuffer(Bytes{0xFF})), "CBOR conversion error!",
         nullptr},
    };
    for (const auto& c : refused) {
        const core::VoidResult result = core::validatePresetMetadata(c.document);
        EXPECT_EQ(result.getMessage(), c.message) << c.name;
        if (c.detail != nullptr) {
            EXPECT_EQ(result.getDetail(), c.detail) << c.name;
        }
    }

    // gsk is stored as the double 7.0, with an unknown key own beside it. A double that is an
    // exact whole number reads as an unsigned scalar.
    json::object document = with("bolometer_scalars", scalarsBuffer(json::object{{"gsk", 7.0}, {"own", "x"}}));
    EXPECT_EQ(core::readBolometerScalar(document, "gsk", 368).value(), 7u);
    // Writing one scalar keeps every other entry of the map as it was: the double gsk and the
    // unknown own survive next to the new unsigned tint.
    ASSERT_TRUE(core::writeBolometerScalar(document, "tint", 16383).isOk());
    EXPECT_EQ(core::readBolometerScalars(document).value(),
              (json::object{{"gsk", 7.0}, {"own", "x"}, {"tint", 16383u}}));
    // A negative number has no exact unsigned value. The read therefore fails with detail "not
    // exact" instead of returning the fallback.
    document = with("bolometer_scalars", scalarsBuffer(json::object{{"gsk", -1}}));
    expectError(core::readBolometerScalar(document, "gsk", 368), "Invalid preset metadata!", "not exact", -1);
}

TEST(ZozPresetMetadataTest, TimestampsInsideTheTimeTypeOnly)
{
    json::object document = minimalDocument();
    // Stored millisecond counts and the times they read as; the bounds are those of the ptime
    // type. 253402300799999 is the last millisecond of 9999-12-31 (86399999 ms into that day) and
    // is accepted. One millisecond more is refused, and so is 2^63, which no signed 64-bit count
    // holds; both refusals carry the stored number in the detail.
    const struct {
        json::value stored;
        const char* detail; // nullptr: accepted
        pt::ptime time;
    } reads[] = {
        {0u, nullptr, EPOCH},
        {5.0, nullptr, EPOCH + pt::milliseconds(5)},
        {253402300799999u, nullptr, pt::ptime(boost::gregorian::date(9999, 12, 31), pt::millisec(86399999))},
        {253402300800000u, "timestamp_ms: 253402300800000", {}},
        {9223372036854775808u, "timestamp_ms: 9223372036854775808", {}},
    };
    for (const auto& r : reads) {
        document["timestamp_ms"] = r.stored;
        const auto result = core::readPresetTimestamp(document);
        if (r.detail == nullptr) {
            ASSERT_TRUE(result.isOk()) << r.stored << ": " << result.getDetail();
            EXPECT_EQ(result.value(), r.time) << r.stored;
        } else {
            // Out-of-range counts use the timestamp message, unlike the not-exact refusal below,
            // which keeps the generic metadata message.
            expectError(result, "Invalid preset timestamp!", r.detail, -1, json::serialize(r.stored));
        }
    }
    // 5.5 is not a whole count of milliseconds, so it fails the exactness check rather than the
    // range check.
    document["timestamp_ms"] = 5.5;
    expectError(core::readPresetTimestamp(document), "Invalid preset metadata!", "not exact", -1);

    document["timestamp_ms"] = 42u;
    // Writing truncates to whole milliseconds: 1900 microseconds after the epoch is stored as 1,
    // replacing the 42.
    ASSERT_TRUE(core::writePresetTimestamp(document, EPOCH + pt::microseconds(1900)).isOk());
    EXPECT_EQ(document.at("timestamp_ms"), json::value(1u));
    // Times before the epoch are refused, including negative infinity, and so are the special
    // values positive infinity and not-a-date-time. The check inside the loop confirms that each
    // failed write leaves the stored 1 untouched.
    const struct {
        pt::ptime time;
        const char* detail;
    } refused[] = {
        {EPOCH - pt::milliseconds(1), "timestamp is before Unix epoch"},
        {pt::ptime(pt::neg_infin), "timestamp is before Unix epoch"},
        {pt::ptime(pt::pos_infin), "timestamp is not a valid time"},
        {pt::ptime(pt::not_a_date_time), "timestamp is not a valid time"},
    };
    for (const auto& r : refused) {
        expectError(core::writePresetTimestamp(document, r.time), "Invalid preset timestamp!", r.detail, -1,
                    r.detail);
        EXPECT_EQ(document.at("timestamp_ms"), json::value(1u));
    }
}

TEST(ZozPresetMetadataTest, EncodedSizeLimit)
{
    // Pad an unknown key until the encoding hits the limit exactly.
    json::object document = minimalDocument();
    document["pad"] = "";
    // Encoded size of the document with an empty pad text; the padding length is derived from this
    // base.
    const std::size_t base = core::encodeCbor(document).value().size();
    document["pad"] = std::string(1024 - base - 2, 'x'); // a text of 24..255 bytes has a two-byte head
    // The limit is inclusive: an encoding of exactly 1024 bytes passes validation.
    ASSERT_EQ(core::encodeCbor(document).value().size(), 1024u);
    EXPECT_TRUE(core::validatePresetMetadata(document).isOk());
    // One more character gives 1025 bytes, and the refusal reports both the encoded size and the
    // limit.
    document["pad"] = std::string(1024 - base - 1, 'x');
    expectError(core::validatePresetMetadata(document), "Preset metadata too large!",
                "encoded size: 1025 max encoded CBOR size: 1024", -1);
}

TEST(ZozPresetIdentityTest, LensTextsAndTokens)
{
    using Pair = std::pair<core::Lens::Item, core::LensVariant::Item>;
    // Lens texts have hyphen-separated fields: L, ZAV, the lens number, a focus token and the
    // variant letter. Case does not matter, and a tab inside the number is ignored. The focus
    // token may be any single non-empty field. An empty field, an extra field or a wrong first
    // field makes the whole text invalid. A well-formed text with an unknown number or variant is
    // unsupported instead, and only the offending field appears in the detail.
    const struct {
        const char* text;
        const char* message; // nullptr: accepted
        const char* detail;
        Pair lens;
    } cases[] = {
        {"L-ZAV-35-HE25-A", nullptr, "", {core::Lens::ZAV_35, core::LensVariant::A}},
        {"l-zav-9-anything-c", nullptr, "", {core::Lens::ZAV_9, core::LensVariant::C}},
        {"L-ZAV-3\t5-B25-B", nullptr, "", {core::Lens::ZAV_35, core::LensVariant::B}},
        {"L-ZAV-75-X-b", nullptr, "", {core::Lens::ZAV_75, core::LensVariant::B}},
        {"L-ZAV-35--A", "Invalid ZAV preset lens!", "value: L-ZAV-35--A", {}},
        {"L-ZAV-35-HE-25-A", "Invalid ZAV preset lens!", "value: L-ZAV-35-HE-25-A", {}},
        {"X-ZAV-35-HE25-A", "Invalid ZAV preset lens!", "value: X-ZAV-35-HE25-A", {}},
        {"", "Invalid ZAV preset lens!", "value: ", {}},
        {"L-ZAV-36-HE25-A", "Unsupported ZAV preset lens!", "value: 36", {}},
        {"L-ZAV-35-HE25-D", "Unsupported ZAV preset lens variant!", "value: D", {}},
    };
    for (const auto& c : cases) {
        const auto result = core::parsePresetLens(c.text);
        if (c.message == nullptr) {
            ASSERT_TRUE(result.isOk()) << c.text << ": " << result.getDetail();
            EXPECT_EQ(result.value(), c.lens) << c.text;
        } else {
            expectError(result, c.message, c.detail, -1, c.text);
        }
    }

    // Formatting builds the same five-field text from the identity's lens and variant around the
    // caller's focus token.
    EXPECT_EQ(core::formatPresetLens(ID_35_B_R2, "HE25").value(), "L-ZAV-35-HE25-B");
    core::PresetId small = ID_35_B_R2;
    // VAZ_35 is a lens item with no ZAV text, so formatting refuses it.
    small.lens = core::Lens::VAZ_35;
    expectError(core::formatPresetLens(small, "HE25"), "Unsupported ZAV preset lens!", "value: 1", -1);
    small.lensVariant = core::LensVariant::UNDEFINED;
    // The token is empty, the lens is unsupported and the variant is undefined, all at once. The
    // empty token is what gets reported, so the token is checked first.
    expectError(core::formatPresetLens(small, ""), "Invalid ZAV lens focus token!", "focus token is empty", -1);
    expectError(core::formatPresetLensVariantToken(core::LensVariant::UNDEFINED),
                "Unsupported ZAV preset lens variant!", "value: 0", -1);
    // The ONUC version cannot be formatted, and parsing refuses the stored number 1; the SNUC
    // version is stored as 0 (see the next test).
    expectError(core::formatPresetVersion(core::PresetVersion::PRESET_VERSION_WITH_ONUC),
                "Unsupported ZAV preset version!", "value: 2", -1);
    expectError(core::parsePresetVersion(1), "Unsupported ZAV preset version!", "value: 1", -1);
    // Splitting keeps empty fields at both ends and between adjacent hyphens, and an empty text
    // yields one empty field. This is why "--" shows up as an empty field and an empty text as a
    // wrong field count, instead of being skipped.
    EXPECT_EQ(core::splitOnHyphen("-a--b-"), (std::vector<std::string>{"", "a", "", "b", ""}));
    EXPECT_EQ(core::splitOnHyphen(""), (std::vector<std::string>{""}));
}

TEST(ZozPresetIdentityTest, RangeNamesAndStoredIdentities)
{
    // Range names match case-insensitively and also by a range's display text with degree signs.
    // Anything unknown or empty, including R9, gives NOT_DEFINED rather than an error.
    const struct {
        const char* name;
        core::Range::Item range;
    } names[] = {
        {"R1", core::Range::R1},
        {"r1", core::Range::R1},
        {"-50 \xC2\xB0" "C ... +160 \xC2\xB0" "C", core::Range::R1},
        {"high gain", core::Range::HIGH_GAIN},
        {"NOT_DEFINED", core::Range::NOT_DEFINED},
        {"", core::Range::NOT_DEFINED},
        {"R9", core::Range::NOT_DEFINED},
    };
    for (const auto& n : names) {
        EXPECT_EQ(core::presetRangeFromName(n.name), n.range) << n.name;
    }

    json::object document{{"lens", "untouched"}};
    // Setting the identity replaces the existing lens and adds name and version; the SNUC preset
    // version is stored as the number 0.
    ASSERT_TRUE(core::setPresetMetadataId(document, ID_35_B_R2, "HE25").isOk());
    EXPECT_EQ(document, (json::object{{"lens", "L-ZAV-35-HE25-B"}, {"name", "R2"}, {"version", 0u}}));
    EXPECT_EQ(core::readPresetId(document).value(), ID_35_B_R2);

    // Copy of the good document. It proves that refused sets change nothing and serves as the base
    // for the broken variants below.
    const json::object stored = document;
    core::PresetId onuc = ID_35_B_R2;
    onuc.presetVersion = core::PresetVersion::PRESET_VERSION_WITH_ONUC;
    expectError(core::setPresetMetadataId(document, onuc, "HE25"), "Unsupported ZAV preset version!", "value: 2", -1);
    // The lens text grows around the token: "L-ZAV-35-" (9 characters) plus 250 plus "-B" (2)
    // gives 261, above the 256 limit.
    expectError(core::setPresetMetadataId(document, ID_35_B_R2, std::string(250, 'F')), "Preset lens too long!",
                "size: 261 max: 256", -1);
    // Both refusals leave the document exactly as it was, so the checks run before any key is
    // written.
    EXPECT_EQ(document, stored);

    // Copy of the stored identity with one key replaced, or with that key removed when the value
    // is null.
    auto changed = [&](const char* key, json::value value) {
        json::object copy = stored;
        if (value.is_null()) {
            copy.erase(key);
        } else {
            copy[key] = std::move(value);
        }
        return copy;
    };
    // These all read successfully as the empty identity rather than failing: a version other than
    // 0, a version stored as text, a missing name, the NOT_DEFINED name and an unsupported lens
    // number.
    const json::object empties[] = {
        changed("version", 1u),        changed("version", "0"), changed("name", nullptr),
        changed("name", "NOT_DEFINED"), changed("lens", "L-ZAV-36-HE25-B"),
    };
    for (const auto& e : empties) {
        EXPECT_EQ(core::readPresetId(e).value(), EMPTY_ID) << json::serialize(e);
    }
}

TEST(ZozPresetIdentityTest, FocusTokenFromTheArticleNumber)
{
    // The focus token is the fourth hyphen field of a five-field article number. Letters match
    // case-insensitively and the result is upper case: H25 becomes HE25, e34 becomes HE34, and B25
    // comes back unchanged. A four-field number, an empty token field and an empty text are
    // refused.
    const struct {
        const char* article;
        const char* message; // nullptr: accepted
        const char* detail;
    } cases[] = {
        {"ZOZ1280-R-P-H25-30", nullptr, "HE25"},
        {"zoz1280-r-p-e34-30", nullptr, "HE34"},
        {"ZOZ1280-R-P-B25-30", nullptr, "B25"},
        {"ZOZ1280-R-P-H25", "Invalid ZAV article number!", "value: ZOZ1280-R-P-H25"},
        {"ZOZ1280-R-P--30", "Invalid ZAV article number!", "missing focus token"},
        {"", "Invalid ZAV article number!", "value: "},
    };
    for (const auto& c : cases) {
        const auto result = core::focusTokenFromArticleNumber(c.article);
        if (c.message == nullptr) {
            ASSERT_TRUE(result.isOk()) << c.article << ": " << result.getDetail();
            EXPECT_EQ(result.value(), c.detail) << c.article;
        } else {
            expectError(result, c.message, c.detail, -1, c.article);
        }
    }
}

// Each test runs against a simulated core with a file system. device is what the code under test
// talks to, and core exposes the simulated files and the requests sent.
class ZozPresetMetadataFileTest : public ::testing::Test, protected testing_support::SimulatedFileSystemDevice {};

TEST_F(ZozPresetMetadataFileTest, NewFileIsMadeOnlyForAnIdentity)
{
    // Other updates need a stored file and create nothing.
    EXPECT_EQ(core::readPresetMetadata(device.get(), 3).getMessage(), "File open error!");
    // The failed read leaves no preset directory behind.
    EXPECT_FALSE(core.files().isDirectory("/presets/3"));

    // With no stored file, this makes the preset directory and returns a new document for the
    // identity, which the next call stores.
    auto document = core::readOrCreatePresetMetadata(device.get(), 3, ID_35_B_R2, "HE25");
    ASSERT_TRUE(document.isOk()) << document.getDetail();
    EXPECT_TRUE(core.files().isDirectory("/presets/3"));
    ASSERT_TRUE(core::writePresetMetadata(device.get(), 3, document.value()).isOk());

    // Keys in ascending byte order, at both levels.
    const Bytes file = *core.files().fileContent("/presets/3/metadata.cbor");
    // Finds the first occurrence of each key in the raw bytes. The scalar keys lie between
    // bolometer_scalars and lens because the encoded scalars map is embedded there as a byte
    // string, so the order inside it is checked too.
    const std::string text(file.begin(), file.end());
    std::size_t last = 0;
    for (const char* key : {"bolometer_kind", "bolometer_scalars", "cint", "gfid", "gsk", "tint", "lens", "name",
                            "timestamp_ms", "version"}) {
        const std::size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    const auto stored = core::readPresetMetadata(device.get(), 3);
    ASSERT_TRUE(stored.isOk()) << stored.getDetail();
    // A newly created document starts at timestamp 0, the epoch.
    EXPECT_EQ(stored.value().at("timestamp_ms"), json::value(0u));
    EXPECT_EQ(core::readPresetId(stored.value()).value(), ID_35_B_R2);
    // The new file stores all four scalar defaults explicitly, with the same values the fallback
    // reads use.
    EXPECT_EQ(core::readBolometerScalars(stored.value()).value(),
              (json::object{{"cint", 5u}, {"gfid", 179u}, {"gsk", 368u}, {"tint", 1260u}}));

    // An unsupported identity fails before the core is asked anything.
    core::PresetId small = ID_35_B_R2;
    // VAZ_19 cannot be formatted as a ZAV lens. Creation fails, and no directory for preset 5
    // appears.
    small.lens = core::Lens::VAZ_19;
    expectError(core::readOrCreatePresetMetadata(device.get(), 5, small, "HE25"), "Unsupported ZAV preset lens!",
                "value: 9", -1);
    EXPECT_FALSE(core.files().isDirectory("/presets/5"));
}

TEST_F(ZozPresetMetadataFileTest, UpdatesKeepUnknownKeysAndRefuseBadStoredFiles)
{
    json::object document = minimalDocument();
    // The stored file carries an unknown top-level key own and an unknown scalar mine. Both must
    // survive every update below.
    document["own"] = "kept";
    document["bolometer_scalars"] = scalarsBuffer(json::object{{"mine", 1u}});
    core.files().addCborFile("/presets/1/metadata.cbor", document);

    const auto read = core::readPresetMetadata(device.get(), 1);
    ASSERT_TRUE(read.isOk()) << read.getDetail();
    json::object updated = read.value();
    ASSERT_TRUE(core::writeBolometerScalar(updated, "gsk", 1023).isOk());
    ASSERT_TRUE(core::writePresetTimestamp(updated, EPOCH + pt::seconds(1)).isOk());
    ASSERT_TRUE(core::writePresetMetadata(device.get(), 1, updated).isOk());
    // A stored file that passes the checks is returned as it is, not replaced by a new one. That
    // is why own is still present in the final file.
    const auto identity = core::readOrCreatePresetMetadata(device.get(), 1, ID_35_B_R2, "HE34");
    ASSERT_TRUE(identity.isOk()) << identity.getDetail();
    updated = identity.value();
    ASSERT_TRUE(core::setPresetMetadataId(updated, ID_35_B_R2, "HE34").isOk());
    ASSERT_TRUE(core::writePresetMetadata(device.get(), 1, updated).isOk());

    // The final file holds the changes of both write rounds: the scalar and timestamp from the
    // first (one second is 1000 ms) and the HE34 lens from the second.
    const json::value stored = *core.files().cborFileContent("/presets/1/metadata.cbor");
    EXPECT_EQ(stored.at("own"), json::value("kept"));
    EXPECT_EQ(stored.at("timestamp_ms"), json::value(1000u));
    EXPECT_EQ(stored.at("lens"), json::value("L-ZAV-35-HE34-B"));
    EXPECT_EQ(core::readBolometerScalars(stored.as_object()).value(), (json::object{{"gsk", 1023u}, {"mine", 1u}}));

    // A stored file that fails the checks is not replaced by a new one.
    document["bolometer_kind"] = 1u;
    core.files().addCborFile("/presets/2/metadata.cbor", document);
    expectError(core::readOrCreatePresetMetadata(device.get(), 2, ID_35_B_R2, "HE25"), "Invalid preset metadata!",
                "bolometer_kind: 1 expected: 2", -1);
    expectError(core::writePresetMetadata(device.get(), 2, document), "Invalid preset metadata!",
                "bolometer_kind: 1 expected: 2", -1);
    EXPECT_EQ(core.files().cborFileContent("/presets/2/metadata.cbor"), json::value(document));
    // A root that is not a map fails as invalid metadata.
    core.files().addCborFile("/presets/4/metadata.cbor", json::array{});
    EXPECT_EQ(core::readPresetMetadata(device.get(), 4).getMessage(), "Invalid preset metadata!");
}

} // namespace
