/*
 * Tests the reader of .rerez firmware packages, which are zip archives whose manifest.cbor member
 * must be a CBOR map with text device and version entries. Each test builds its packages inside
 * the fixture's temporary directory through the helpers below. It then calls
 * core::readVadoUpdatePackage on the path and compares the result's message and detail with exact
 * strings. The success case checks that the whole archive file is kept as package data and that
 * the device check is case-sensitive. The refusal table covers one cause per row, and the last
 * test requires a malformed version to fail exactly as core::parseVersion fails.
 */
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/base/cbor_document.h"
#include "core/targets/rerez_package.h"
#include "support/file_contents.h"
#include "support/temporary_directory.h"
#include "support/zip_archive.h"
#include "support/test_values.h"

namespace {

namespace json = boost::json;
using testing_support::ZipMember;

using testing_support::cbor;

// A manifest that passes every check, reused by the refusal rows that change only the archive
// around it or the bytes next to it.
const std::string GOOD_MANIFEST = cbor(json::object{{"device", "ZOZ1280"}, {"version", "1.22.333"}});

class RerezPackageTest : public ::testing::Test {
protected:
    // Each package gets a file of its own, so a table can build them all before reading any.
    std::string package(const std::vector<ZipMember>& members, const std::string& extension = ".rerez")
    {
        // The counter is pre-incremented, so the first package is update-1 with the given
        // extension, and two calls never share a path; file() and folder() instead reuse the name
        // they are given.
        const std::string path = directory_.file("update-" + std::to_string(++packages_) + extension);
        testing_support::writeZipArchive(path, members);
        return path;
    }
    // Writes raw bytes that need not form an archive, for the empty and plain-text cases.
    std::string file(const std::string& name, const std::string& contents)
    {
        const std::string path = directory_.file(name);
        testing_support::writeFile(path, contents);
        return path;
    }
    // Names a path inside the temporary directory that no helper creates, so opening it fails; the
    // 'no file' row calls it once for the path and once for the expected detail, and needs both to
    // match.
    std::string missing() const { return directory_.file("missing.rerez"); }
    // Creates a real directory with a package-like name, so the reader meets a folder where it
    // expects a file.
    std::string folder(const std::string& name)
    {
        const std::string path = directory_.file(name);
        std::filesystem::create_directory(path);
        return path;
    }

private:
    // Every helper path lies inside this directory.
    testing_support::TemporaryDirectory directory_;
    // Counts the packages this fixture instance has built, only to keep their names distinct.
    int packages_ = 0;
};

TEST_F(RerezPackageTest, ReadsTheManifestAndKeepsTheWholeFile)
{
    // A non-manifest member, a manifest key beyond device and version, and a large firmware member
    // must not cause a refusal.
    const std::string path = package({{"firmware/main.bin", std::string(5000, '\x5A')},
                                      {"manifest.cbor", cbor(json::object{{"device", "ZOZ1280"},
                                                                          {"version", "1.22.333"},
                                                                          {"signature", "ignored"}})},
                                      {"notes.txt", "extra members are the core's business"}});
    const auto read = core::readVadoUpdatePackage(path);
    ASSERT_TRUE(read.isOk()) << read.getMessage() << " " << read.getDetail();
    EXPECT_EQ(read.value().device, "ZOZ1280");
    EXPECT_EQ(read.value().version, (core::Version{1, 22, 333}));
    // The kept data is the archive file byte for byte, not only one member of it.
    EXPECT_EQ(read.value().data, testing_support::readFileBytes(path));

    // A device name equal to the expected one gives Ok.
    EXPECT_TRUE(read.value().checkDevice("ZOZ1280").isOk());
    // Built directly rather than read, with the device in lower case, to show that the comparison
    // is case-sensitive and to pin the refusal's exact message and detail.
    const core::FirmwareZoz1280 lowerCase{"zoz1280", {1, 0, 0}, {}};
    const core::VoidResult refused = lowerCase.checkDevice("ZOZ1280");
    EXPECT_EQ(refused.getMessage(), "Invalid device type!");
    EXPECT_EQ(refused.getDetail(), "device type in manifest: zoz1280 expected: ZOZ1280");
}

TEST_F(RerezPackageTest, RefusalsNameTheirCause)
{
    // A valid map followed by one extra byte; the reader must refuse input that does not end where
    // the map ends.
    const std::string mapThenByte = GOOD_MANIFEST + std::string(1, '\0');
    // One byte prepended before the map, which the 'tag' row expects to be refused as not a valid
    // CBOR map.
    const std::string taggedMap = std::string(1, '\xC0') + GOOD_MANIFEST;
    // {"device": h'5A4F5A31323830', "version": "1.2.3"}: the device as a byte string.
    const std::string byteStringDevice =
        std::string("\xA2\x66" "device" "\x47" "ZOZ1280" "\x67" "version" "\x65" "1.2.3", 30);
    // what names the row in failure output; message and detail are compared exactly, an empty
    // detail included.
    struct Case {
        const char* what;
        std::string path;
        const char* message;
        std::string detail;
    };
    // Created before the table so that their paths can appear in the expected details.
    const std::string plain = file("plain.rerez", "not an archive");
    const std::string folderPackage = folder("folder.rerez");
    // The last row sizes the manifest MAX_MANIFEST_SIZE + 1 bytes, and its expected detail holds
    // only while that cap is 1048576, giving 1048577. The capitalised and foldered manifest names
    // show that the member name must match exactly at the archive root.
    const Case cases[] = {
        {"extension in capitals", package({{"manifest.cbor", GOOD_MANIFEST}}, ".REREZ"), "File is not .rerez!", ""},
        {"no file", missing(), "Failed to open firmware update.", "file: " + missing()},
        {"a folder", folderPackage, "Failed to open firmware update.", "file: " + folderPackage + " is a folder"},
        {"empty file", file("empty.rerez", ""), "Failed to read firmware update.", "Firmware file is empty."},
        {"plain text", plain, "Failed to open firmware update.", "libzip error: 19"},
        {"manifest in capitals", package({{"MANIFEST.CBOR", GOOD_MANIFEST}}), "Invalid firmware update.",
         "manifest.cbor is missing."},
        {"manifest in a folder", package({{"meta/manifest.cbor", GOOD_MANIFEST}}), "Invalid firmware update.",
         "manifest.cbor is missing."},
        {"manifest a folder", package({{"manifest.cbor/", ""}}), "Invalid firmware update.",
         "manifest.cbor is missing."},
        {"array root", package({{"manifest.cbor", cbor(json::array{1, 2})}}), "Invalid firmware update.",
         "manifest.cbor is not a valid CBOR map."},
        {"empty manifest", package({{"manifest.cbor", ""}}), "Invalid firmware update.",
         "manifest.cbor is not a valid CBOR map."},
        {"trailing byte", package({{"manifest.cbor", mapThenByte}}), "Invalid firmware update.",
         "manifest.cbor is not a valid CBOR map."},
        {"tag", package({{"manifest.cbor", taggedMap}}), "Invalid firmware update.",
         "manifest.cbor is not a valid CBOR map."},
        {"byte-string device", package({{"manifest.cbor", byteStringDevice}}), "Invalid firmware update.",
         "Manifest device is missing or invalid."},
        {"both keys missing", package({{"manifest.cbor", cbor(json::object{{"other", 1}})}}),
         "Invalid firmware update.", "Manifest device is missing or invalid."},
        {"version a number", package({{"manifest.cbor", cbor(json::object{{"device", "ZOZ1280"}, {"version", 3}})}}),
         "Invalid firmware update.", "Manifest version is missing or invalid."},
        {"manifest over 1 MiB", package({{"manifest.cbor", std::string(core::MAX_MANIFEST_SIZE + 1, '\xA0')}}),
         "Invalid firmware update.", "manifest.cbor is too large: 1048577 bytes, at most 1048576"},
    };
    // ASSERT_FALSE ends the test at the first row that is wrongly accepted, and the later rows
    // then go unchecked.
    for (const Case& c : cases) {
        const auto read = core::readVadoUpdatePackage(c.path);
        ASSERT_FALSE(read.isOk()) << c.what;
        EXPECT_EQ(read.getMessage(), c.message) << c.what;
        EXPECT_EQ(read.getDetail(), c.detail) << c.what;
    }
}

TEST_F(RerezPackageTest, AMalformedVersionFailsAsTheVersionParserSays)
{
    // '2.1' has only two parts. The test does not fix the wording: it asks core::parseVersion for
    // its refusal and expects the package reader to pass that message and detail through
    // unchanged.
    const auto read = core::readVadoUpdatePackage(
        package({{"manifest.cbor", cbor(json::object{{"device", "ZOZ1280"}, {"version", "2.1"}})}}));
    const auto parsed = core::parseVersion("2.1");
    // Confirms that the parser does refuse, so that the equal strings cannot come from two Ok
    // results.
    ASSERT_FALSE(parsed.isOk());
    ASSERT_FALSE(read.isOk());
    EXPECT_EQ(read.getMessage(), parsed.getMessage());
    EXPECT_EQ(read.getDetail(), parsed.getDetail());
}

} // namespace
