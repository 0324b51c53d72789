/*
 * Tests the reader of .vezi firmware packages: zip archives whose config.json lists parts, each
 * with a digest, a member name and a flash address. validPackage builds a package as a config
 * object plus members, and each test changes it. VeziPackageTest::write then zips it and read
 * passes the path to core::readVazUpdatePackage. Tables compare the exact message and detail of
 * every refusal, while other tests count bytes read or written. TMPDIR points at a second
 * temporary directory that TearDown expects empty after every test. Two hand-built archives cover
 * members whose declared size differs from what they hold.
 */
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/base/sha256_hex.h"
#include "core/targets/vezi_package.h"
#include "support/file_contents.h"
#include "support/process_io.h"
#include "support/temporary_directory.h"
#include "support/zip_archive.h"

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using testing_support::ZipMember;

// The digest as core::sha256Hex writes it, computed over the string's raw bytes.
std::string sha256Of(const std::string& contents)
{
    return core::sha256Hex(std::vector<std::uint8_t>(contents.begin(), contents.end()));
}

// Upper-cases the ASCII letters only, byte by byte and without a locale; digits and every other
// byte pass unchanged.
std::string upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Points the system temporary directory at a folder of the test while it lives, so a test sees every
// directory the reader makes there.
class ScopedTemporaryDirectoryVariable {
public:
    // Saves any previous value so the destructor can put it back; the last setenv argument, 1,
    // overwrites an existing value.
    explicit ScopedTemporaryDirectoryVariable(const fs::path& path)
    {
        if (const char* previous = std::getenv("TMPDIR")) {
            previous_ = previous;
        }
        ::setenv("TMPDIR", path.c_str(), 1);
    }
    // Restores the saved value, or removes the variable if it was unset before.
    ~ScopedTemporaryDirectoryVariable()
    {
        if (previous_) {
            ::setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    // Not copyable, because each copy would restore the variable again when destroyed.
    ScopedTemporaryDirectoryVariable(const ScopedTemporaryDirectoryVariable&) = delete;
    ScopedTemporaryDirectoryVariable& operator=(const ScopedTemporaryDirectoryVariable&) = delete;

private:
    // Empty when TMPDIR was unset at construction.
    std::optional<std::string> previous_;
};

// Both part lengths are multiples of 4, so the valid package passes the alignment check that the
// 6-byte row fails.
const std::string MAIN_PART = "MAINFIRM"; // 8 bytes
const std::string LOADER_PART = "LOAD";   // 4 bytes

// A package as a test changes it before it is written: the configuration (or a raw text in its place)
// and the other members.
struct Package {
    // Serialized into config.json unless rawConfig is set.
    json::object config;
    // Written verbatim in place of config, for text that is not a valid object.
    std::optional<std::string> rawConfig;
    // Written after config.json, in this order.
    std::vector<ZipMember> members;

    // Boost.JSON throws if update_files is absent or not an array, or if the entry is not an
    // object; the tests call this only on entries of the valid package.
    json::object& updateFile(std::size_t index) { return config["update_files"].as_array()[index].as_object(); }

    // Replaces a part's contents and states their correct digest.
    void setPart(std::size_t index, const std::string& contents)
    {
        json::object& entry = updateFile(index);
        // Every member whose name equals the entry's filename is replaced; when none matches, only
        // the digest changes.
        for (ZipMember& member : members) {
            if (member.name == entry["filename"].as_string()) {
                member.contents = contents;
            }
        }
        // Written in sha256Of's own form, which replaces validPackage's upper-case or
        // carriage-return digest.
        entry["hash"] = sha256Of(contents);
    }
};

// Two parts, one in each flash region of the loader, the second in a folder; the digests in upper case
// and with a trailing carriage return, as packaging tools on other systems write them; one extra member
// that the reader ignores.
Package validPackage()
{
    // vezi_version, device, plugin, version, both restriction lists and update_files make seven
    // keys, the count that the 'eighth key' row pushes past.
    Package package;
    package.config = json::parse(R"({
        "vezi_version": 1, "device": "DOD640", "plugin": "USB", "version": "2.1.0",
        "main_restrictions": [{"from": null, "to": {"exclusive": "2.0.0"}, "error": "Too old"}],
        "loader_restrictions": [],
        "update_files": [
            {"hash": "", "filename": "main.bin", "address": "0xD010_0000"},
            {"hash": "", "filename": "boot/loader.bin", "address": "0X3F_0000"}
        ]})")
                         .as_object();
    package.updateFile(0)["hash"] = upper(sha256Of(MAIN_PART));
    package.updateFile(1)["hash"] = sha256Of(LOADER_PART) + "\r";
    package.members = {{"main.bin", MAIN_PART}, {"boot/", ""}, {"boot/loader.bin", LOADER_PART}, {"notes.txt", "x"}};
    // The addresses carry underscores and one has an upper-case 0X prefix; the configuration-order
    // test expects them read as 0xD0100000 and 0x003F0000. The member boot/ is a folder entry.
    return package;
}

class VeziPackageTest : public ::testing::Test {
protected:
    // config.json always comes first, followed by the package's own members; every call targets
    // the same firmware.vezi path, so read each package before writing the next.
    std::string write(const Package& package)
    {
        std::vector<ZipMember> members = {
            {"config.json", package.rawConfig.value_or(json::serialize(package.config))}};
        members.insert(members.end(), package.members.begin(), package.members.end());
        const std::string path = work_.file("firmware.vezi");
        testing_support::writeZipArchive(path, members);
        return path;
    }

    // Writes the package and reads it back through readVazUpdatePackage.
    core::ValueResult<core::FirmwareDod640> read(const Package& package)
    {
        return core::readVazUpdatePackage(write(package));
    }

    // Whatever a read did, it leaves nothing behind in the temporary directory.
    void TearDown() override { EXPECT_TRUE(systemTemp_.entries().empty()); }

    testing_support::TemporaryDirectory work_;
    // Where TMPDIR points during the test; TearDown expects it empty.
    testing_support::TemporaryDirectory systemTemp_;
    // Declared after systemTemp_, so that directory exists when TMPDIR is set to it, and TMPDIR is
    // restored before the directory goes away.
    ScopedTemporaryDirectoryVariable variable_{systemTemp_.path()};
};

TEST_F(VeziPackageTest, ReadsThePartsInConfigurationOrder)
{
    const Package package = validPackage();
    const auto result = read(package);
    ASSERT_TRUE(result.isOk()) << result.getMessage() << ": " << result.getDetail();
    const core::FirmwareDod640& firmware = result.value();

    ASSERT_EQ(firmware.updates.size(), 2u);
    EXPECT_EQ(firmware.updates[0].filename, "main.bin");
    EXPECT_EQ(firmware.updates[0].hash, upper(sha256Of(MAIN_PART))); // as written, not as computed
    // The configuration wrote '0xD010_0000'; the underscore is skipped.
    EXPECT_EQ(firmware.updates[0].address, 0xD0100000u);
    EXPECT_EQ(firmware.updates[0].data, std::vector<std::uint8_t>(MAIN_PART.begin(), MAIN_PART.end()));
    EXPECT_EQ(firmware.updates[1].filename, "boot/loader.bin");
    EXPECT_EQ(firmware.updates[1].hash, sha256Of(LOADER_PART) + "\r");
    // The configuration wrote '0X3F_0000'; the upper-case prefix is accepted.
    EXPECT_EQ(firmware.updates[1].address, 0x003F0000u);
    EXPECT_EQ(firmware.updates[1].data, std::vector<std::uint8_t>(LOADER_PART.begin(), LOADER_PART.end()));
    // The configuration comes back as the object that was written, digests included.
    EXPECT_EQ(firmware.config, package.config);
    // The configuration's plugin 'USB' gives FirmwareType::USB.
    EXPECT_EQ(firmware.getDeviceType(), core::FirmwareType::USB);
}

TEST_F(VeziPackageTest, AcceptsOlderFormatsAndFilesInFoldersWithoutFolderEntries)
{
    // Formats 0 and the negative -3 are accepted, while FailureTable shows that 2 is refused.
    for (const std::int64_t format : {0, -3}) {
        Package package = validPackage();
        package.config["vezi_version"] = format;
        // Drops the folder entry, so boot/loader.bin exists with no entry for boot/.
        std::erase_if(package.members, [](const ZipMember& member) { return member.name == "boot/"; });
        EXPECT_TRUE(read(package).isOk()) << format;
    }
}

TEST_F(VeziPackageTest, RefusesNamesWithoutTheLowerCaseExtension)
{
    // No file exists at any of these names, yet each gets the extension refusal with an empty
    // detail, so the name is checked first; the cases are upper case, no dot, empty, and .vezi not
    // at the end.
    for (const char* path : {"a.VEZI", "vezi", "", "firmware.vezi.zip"}) {
        const auto result = core::readVazUpdatePackage(path);
        EXPECT_EQ(result.getMessage(), "File is not .vezi!") << path;
        EXPECT_EQ(result.getDetail(), "") << path;
    }
}

TEST_F(VeziPackageTest, ArchiveThatCannotBeOpenedGivesLibzipErrorNumber)
{
    const auto missing = core::readVazUpdatePackage(work_.file("missing.vezi"));
    EXPECT_EQ(missing.getMessage(), "Failed to open VEZI file.");
    EXPECT_EQ(missing.getDetail(), "libzip error: 9"); // ZIP_ER_NOENT

    testing_support::writeFile(work_.file("text.vezi"), "not a zip archive at all, just some text");
    const auto notZip = core::readVazUpdatePackage(work_.file("text.vezi"));
    EXPECT_EQ(notZip.getMessage(), "Failed to open VEZI file.");
    EXPECT_EQ(notZip.getDetail(), "libzip error: 19"); // ZIP_ER_NOZIP
}

TEST_F(VeziPackageTest, FailureTable)
{
    const std::string readError = "Read firmware error!";
    const std::string newerFormat = "Read firmware data error! Please update application to newest version.";
    const std::string versionError = "Invalid version format!";
    // change edits a fresh validPackage; message and detail are matched exactly.
    struct Case {
        const char* what;
        std::function<void(Package&)> change;
        std::string message;
        std::string detail;
    };
    // Each row changes one thing. 4294967296 is 2^32, one past the 32-bit range, so that version
    // part is not a valid integer. 'SIXBYT' is 6 bytes, not a multiple of 4. main.bin holds 8
    // bytes, so its start at 0xD0100002 is misaligned, and from 0x007FC540 or 0xDFFFFFFC only 4
    // bytes of flash remain. The 'part names a folder' row points at the boot/ folder entry.
    const Case cases[] = {
        {"eighth key", [](Package& p) { p.config["extra"] = 1; }, newerFormat, "found 8 json keys, expected: 7"},
        {"newer format", [](Package& p) { p.config["vezi_version"] = 2; }, newerFormat,
         "found 7 json keys, expected: 7"},
        {"device missing",
         [](Package& p) {
             // Renamed rather than removed, so the key count stays at seven and the missing key
             // itself is reported.
             p.config.erase("device");
             p.config["devices"] = "DOD640";
         },
         readError, "key: device not found"},
        {"device not a string", [](Package& p) { p.config["device"] = 640; }, readError,
         "key: device not string, is type: int64"},
        {"device and version bad: device reported",
         [](Package& p) {
             // Both fields are now invalid; the detail shows that device is checked before
             // version.
             p.config["device"] = json::array();
             p.config["version"] = "1.2";
         },
         readError, "key: device not string, is type: array"},
        {"plugin unknown", [](Package& p) { p.config["plugin"] = "usb"; }, readError, "unknown device type: usb"},
        {"plugin not a string", [](Package& p) { p.config["plugin"] = nullptr; }, readError,
         "key: plugin not string, is type: null"},
        {"version two parts", [](Package& p) { p.config["version"] = "1.2"; }, versionError, "parts: 2 expected: 3"},
        {"version empty part", [](Package& p) { p.config["version"] = "1..2"; }, versionError,
         "not valid integer: ''"},
        {"version too large", [](Package& p) { p.config["version"] = "1.2.4294967296"; }, versionError,
         "not valid integer: '4294967296'"},
        {"main restrictions not an array", [](Package& p) { p.config["main_restrictions"] = json::object(); },
         readError, "key: main_restrictions not array, is type: object"},
        {"loader restriction invalid", [](Package& p) { p.config["loader_restrictions"] = json::array{1}; },
         "Invalid restriction!", "restriction not object, type: int64"},
        {"update_files empty", [](Package& p) { p.config["update_files"] = json::array(); }, readError,
         "update_files is empty"},
        {"update file not an object", [](Package& p) { p.config["update_files"].as_array()[1] = "x"; }, readError,
         "update_files is not an array of json objects"},
        {"update file with a fourth key", [](Package& p) { p.updateFile(1)["size"] = 4; }, readError,
         "update_files has an object whose keys are not equal to 3, found: 4, expected: 3"},
        {"update file address missing",
         [](Package& p) {
             // Renamed, keeping the entry at three keys, so the missing address is what gets
             // reported.
             p.updateFile(0).erase("address");
             p.updateFile(0)["addr"] = "0x0";
         },
         readError, "key: address not found"},
        {"update file hash not a string", [](Package& p) { p.updateFile(0)["hash"] = 5; }, readError,
         "key: hash not string, is type: int64"},
        {"part not in the archive", [](Package& p) { p.updateFile(0)["filename"] = "absent.bin"; }, readError,
         "unable to read extracted update data"},
        {"part names a folder", [](Package& p) { p.updateFile(0)["filename"] = "boot"; }, readError,
         "unable to read extracted update data"},
        {"empty part", [](Package& p) { p.setPart(0, ""); }, readError,
         "file main.bin is of size 0, or does not exist in the .vezi file"},
        {"wrong digest",
         [](Package& p) { p.updateFile(0)["hash"] = sha256Of("other"); },
         readError,
         "hashes do not match between main.bin and config, expected: " + sha256Of("other") +
             ", got: " + sha256Of(MAIN_PART)},
        {"part not 4-byte aligned", [](Package& p) { p.setPart(0, "SIXBYT"); }, readError,
         "invalid alignment: 6 must be 4 multiple"},
        {"address without prefix", [](Package& p) { p.updateFile(0)["address"] = "800"; }, readError,
         "address range does not start with 0x"},
        {"address above 32 bits", [](Package& p) { p.updateFile(0)["address"] = "0x1_0000_0000"; }, readError,
         "address range failed to convert to uint32_t"},
        {"address without digits", [](Package& p) { p.updateFile(0)["address"] = "0x"; }, readError,
         "address range failed to convert to uint32_t"},
        {"part name leaving the package", [](Package& p) { p.updateFile(0)["filename"] = "boot/../../main.bin"; },
         readError, "file name boot/../../main.bin leads out of the package"},
        {"absolute part name", [](Package& p) { p.updateFile(0)["filename"] = "/etc/hostname"; }, readError,
         "file name /etc/hostname leads out of the package"},
        // Only the loader's flash takes a part: anything else would fail midway with the core held in
        // its loader, or act on a register.
        {"part at the end of the address space", [](Package& p) { p.updateFile(1)["address"] = "0xFFFF_FFFC"; },
         readError, "file boot/loader.bin at 0xFFFFFFFC is outside the loader's flash"},
        {"part on a loader register", [](Package& p) { p.updateFile(1)["address"] = "0x4"; }, readError,
         "file boot/loader.bin at 0x00000004 is outside the loader's flash"},
        {"part between the flash regions", [](Package& p) { p.updateFile(0)["address"] = "0x0800_0000"; }, readError,
         "file main.bin at 0x08000000 is outside the loader's flash"},
        {"part start not aligned", [](Package& p) { p.updateFile(0)["address"] = "0xD010_0002"; }, readError,
         "file main.bin of 8 bytes at 0xD0100002 is not aligned to 4 bytes"},
        {"part running past its region", [](Package& p) { p.updateFile(0)["address"] = "0x007F_C540"; }, readError,
         "file main.bin is larger than the 4 bytes of flash from 0x007FC540 on"},
        {"part running past the last flash address", [](Package& p) { p.updateFile(0)["address"] = "0xDFFF_FFFC"; },
         readError, "file main.bin is larger than the 4 bytes of flash from 0xDFFFFFFC on"},
    };
    // Each row starts from a fresh valid package, so no row sees another row's changes.
    for (const Case& c : cases) {
        Package package = validPackage();
        c.change(package);
        const auto result = read(package);
        EXPECT_EQ(result.getMessage(), c.message) << c.what;
        EXPECT_EQ(result.getDetail(), c.detail) << c.what;
    }
}

// A configuration that is missing or is a folder, and a package path that is a folder, give the
// package's own messages with the path.
TEST_F(VeziPackageTest, MissingOrFolderConfigurationAndFolderPackageNameThePath)
{
    const std::string path = work_.file("firmware.vezi");
    // The empty string adds no member at all, while 'config.json/' adds a folder entry under that
    // name.
    for (const char* folder : {"", "config.json/"}) {
        Package package = validPackage();
        std::vector<ZipMember> members = package.members;
        if (*folder != '\0') {
            members.push_back({folder, ""});
        }
        // Written directly rather than through write(), which would add a config.json member.
        testing_support::writeZipArchive(path, members);
        const auto result = core::readVazUpdatePackage(path);
        EXPECT_EQ(result.getMessage(), "Read firmware data error!") << folder;
        EXPECT_EQ(result.getDetail(), "unable to open file " + path + "/config.json") << folder;
    }

    const std::string folderPackage = work_.file("folder.vezi");
    // A directory that carries a .vezi name.
    fs::create_directory(folderPackage);
    const auto result = core::readVazUpdatePackage(folderPackage);
    EXPECT_EQ(result.getMessage(), "Failed to open VEZI file.");
    EXPECT_EQ(result.getDetail(), "file: " + folderPackage + " is a folder");
}

// Malformed documents surface as the JSON library's exceptions; the extraction folder still goes.
TEST_F(VeziPackageTest, MalformedConfigurationRaises)
{
    struct Case {
        const char* what;
        std::function<void(Package&)> change;
    };
    // vezi_version 1.0 is serialized as a floating-point number, not an integer; unlike the
    // FailureTable rows, these cases reach the caller as thrown exceptions.
    const Case cases[] = {
        {"syntax error", [](Package& p) { p.rawConfig = "{\"device\": }"; }},
        {"top level not an object", [](Package& p) { p.rawConfig = "[1, 2, 3]"; }},
        {"format as a floating-point number", [](Package& p) { p.config["vezi_version"] = 1.0; }},
        {"format missing",
         [](Package& p) {
             // Renamed, so the key count stays at seven while vezi_version is absent.
             p.config.erase("vezi_version");
             p.config["format"] = 1;
         }},
        {"update_files not an array", [](Package& p) { p.config["update_files"] = "main.bin"; }},
    };
    for (const Case& c : cases) {
        Package package = validPackage();
        c.change(package);
        EXPECT_THROW(read(package), std::exception) << c.what;
    }
}

TEST_F(VeziPackageTest, MemberNamesLeavingTheFolderRefuseThePackage)
{
    // A path in the work directory, outside the folder a package unpacks to; the loop's third name
    // is this absolute path.
    const std::string outside = work_.file("planted.bin");
    // A parent step from the top, a climb past the top through a folder, and an absolute name.
    for (const std::string& name : {std::string("../planted.bin"), std::string("boot/../../planted.bin"), outside}) {
        Package package = validPackage();
        package.members.push_back({name, "evil"});
        const auto result = read(package);
        EXPECT_EQ(result.getMessage(), "Read firmware error!") << name;
        EXPECT_EQ(result.getDetail(), "file name " + name + " leads out of the package") << name;
        // The planted file must never be created, whatever the refusal.
        EXPECT_FALSE(fs::exists(outside)) << name;
    }
    // A name that only passes through a parent inside the package stays inside.
    Package package = validPackage();
    package.members.push_back({"boot/../notes2.txt", "x"});
    // boot/../notes2.txt resolves to notes2.txt, which is inside the package, so it is accepted.
    EXPECT_TRUE(read(package).isOk());
}

// ---- Members that unpack to more than the package may hold ----

// A part may hold no more than the flash from its address to the end of its region, the configuration
// no more than a fixed cap; reading stops there, whatever the members declare or inflate to.
TEST_F(VeziPackageTest, MembersPastTheirCapAreRefused)
{
    // Eight megabytes of zeros deflate to a few kilobytes.
    const std::string zeros(8 * 1024 * 1024, '\0');
    struct Case {
        const char* what;
        std::function<void(Package&)> change;
        std::string detail;
    };
    // The expected details fix the caps: 4096 bytes of flash from 0xDFFFF000 to the last address,
    // and 1048576 for the configuration. The serialized configuration plus MAX_VEZI_CONFIG_SIZE
    // spaces always exceeds that cap.
    const Case cases[] = {
        {"part past the flash from its address",
         [&](Package& p) {
             p.updateFile(0)["address"] = "0xDFFF_F000";
             p.setPart(0, zeros);
             // Deflated, so the archive stays small while the member inflates to 8 MiB, far beyond
             // its 4096 bytes.
             p.members[0].deflated = true;
         },
         "file main.bin is larger than the 4096 bytes of flash from 0xDFFFF000 on"},
        {"configuration past its cap",
         [](Package& p) { p.rawConfig = json::serialize(p.config) + std::string(core::MAX_VEZI_CONFIG_SIZE, ' '); },
         "file config.json is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        Package package = validPackage();
        c.change(package);
        const auto result = read(package);
        EXPECT_EQ(result.getMessage(), "Read firmware error!") << c.what;
        EXPECT_EQ(result.getDetail(), c.detail) << c.what;
    }
    // A part that fills its region exactly is read.
    Package exact = validPackage();
    exact.updateFile(0)["address"] = "0xDFFF_F000";
    // 4096 bytes at 0xDFFFF000 reach exactly the last flash address, the boundary that the refused
    // row passes.
    exact.setPart(0, std::string(4096, '\x5A'));
    EXPECT_TRUE(read(exact).isOk());
}

// Lower caps stop the configuration and a part sooner by the same checks; a part at the cap is read.
TEST_F(VeziPackageTest, LowerCapsRefuseByTheSameChecks)
{
    // Caps below the defaults, passed to extractVazUpdatePackage; the same details appear with
    // 2048 and 16 in place of the default numbers.
    const core::VeziReadLimits limits{.configBytes = 2048, .partBytes = 16};
    Package longConfig = validPackage();
    // The serialized configuration plus 2048 spaces is always over 2048 bytes.
    longConfig.rawConfig = json::serialize(longConfig.config) + std::string(2048, ' ');
    const auto refusedConfig = core::extractVazUpdatePackage(write(longConfig), limits);
    EXPECT_EQ(refusedConfig.getDetail(), "file config.json is larger than 2048 bytes");

    Package longPart = validPackage();
    // 20 bytes is a multiple of 4, so only the 16-byte cap can refuse it.
    longPart.setPart(0, std::string(20, '\x5A'));
    const auto refusedPart = core::extractVazUpdatePackage(write(longPart), limits);
    EXPECT_EQ(refusedPart.getDetail(), "file main.bin is larger than the 16 bytes of flash from 0xD0100000 on");

    Package partAtCap = validPackage();
    // Exactly 16 bytes is accepted, so the cap is inclusive.
    partAtCap.setPart(0, std::string(16, '\x5A'));
    const auto read = core::extractVazUpdatePackage(write(partAtCap), limits);
    ASSERT_TRUE(read.isOk()) << read.getMessage() << ": " << read.getDetail();
    EXPECT_EQ(read.value().updates.at(0).data.size(), 16u);
}

// Members the configuration does not name are never unpacked, and nothing goes to disk.
TEST_F(VeziPackageTest, OnlyTheConfigurationAndItsPartsAreUnpacked)
{
    // 32 MiB of zeros in a deflated member that no entry names; the third field marks the member
    // deflated.
    Package package = validPackage();
    package.members.push_back({"padding.bin", std::string(32 * 1024 * 1024, '\0'), true});
    const std::string path = write(package);
    // Sampled before and after, so the difference counts only this read; a 64 KiB bound is far
    // below the 32 MiB padding.
    const std::uint64_t before = testing_support::bytesWrittenSoFar();
    const auto result = core::readVazUpdatePackage(path);
    const std::uint64_t written = testing_support::bytesWrittenSoFar() - before;
    ASSERT_TRUE(result.isOk()) << result.getMessage() << ": " << result.getDetail();
    EXPECT_LT(written, 64u * 1024u);
}

// ---- Parts that share flash ----

// The loader would write the later of two overlapping parts over the earlier, whose read-back then fails
// with the core held in its loader. Overlaps are found from the sizes the archive declares, so such a
// package is refused before a byte of any part is read, and the detail names both parts.
TEST_F(VeziPackageTest, OverlappingPartsAreRefusedBeforeAnyPartIsRead)
{
    // Stored, so reading the part would pass its 4 MiB through read(2).
    const std::string large(4 * 1024 * 1024, 'M');
    // Appends a copy of the first entry, with the same address and digest, under another filename.
    const auto repeat = [](Package& p, const std::string& filename) {
        json::object entry = p.updateFile(0);
        entry["filename"] = filename;
        p.config["update_files"].as_array().push_back(entry);
    };
    struct Case {
        const char* what;
        std::function<void(Package&)> change;
        std::string detail;
    };
    // main.bin is 4194304 bytes at 0xD0100000, so it covers up to 0xD04FFFFF: a part at 0xD04FFFFC
    // lies in its last four bytes. loader.bin's 4 bytes at 0xD00FFFFE run to 0xD0100001, past
    // main.bin's start. './main.bin' names the same member a second way.
    const Case cases[] = {
        {"a part named twice", [&](Package& p) { repeat(p, "main.bin"); },
         "file main.bin of 4194304 bytes at 0xD0100000 overlaps file main.bin at 0xD0100000"},
        {"one member under two names", [&](Package& p) { repeat(p, "./main.bin"); },
         "file main.bin of 4194304 bytes at 0xD0100000 overlaps file ./main.bin at 0xD0100000"},
        {"a part in the last four bytes of another", [](Package& p) { p.updateFile(1)["address"] = "0xD04F_FFFC"; },
         "file main.bin of 4194304 bytes at 0xD0100000 overlaps file boot/loader.bin at 0xD04FFFFC"},
        {"a part running into the next", [](Package& p) { p.updateFile(1)["address"] = "0xD00F_FFFE"; },
         "file boot/loader.bin of 4 bytes at 0xD00FFFFE overlaps file main.bin at 0xD0100000"},
    };
    for (const Case& c : cases) {
        Package package = validPackage();
        package.setPart(0, large);
        c.change(package);
        const std::string path = write(package);
        const std::uint64_t before = testing_support::bytesReadSoFar();
        const auto result = core::readVazUpdatePackage(path);
        // Less than 1 MiB read in total shows that the refusal came before the 4 MiB part was
        // read.
        EXPECT_LT(testing_support::bytesReadSoFar() - before, 1024u * 1024u) << c.what;
        EXPECT_EQ(result.getMessage(), "Read firmware error!") << c.what;
        EXPECT_EQ(result.getDetail(), c.detail) << c.what;
    }
    // A part that ends where the next begins shares nothing.
    Package adjacent = validPackage();
    adjacent.setPart(0, large);
    // 4 bytes at 0xD00FFFFC end at 0xD00FFFFF, the byte just before main.bin begins.
    adjacent.updateFile(1)["address"] = "0xD00F_FFFC";
    const auto read = core::readVazUpdatePackage(write(adjacent));
    ASSERT_TRUE(read.isOk()) << read.getMessage() << ": " << read.getDetail();
    EXPECT_EQ(read.value().updates.at(0).data.size(), large.size());
}

// ---- A member that declares a size it does not hold ----

std::uint32_t crc32(const std::string& bytes)
{
    // A bitwise CRC-32 in reflected form, starting from all ones and inverted at the end, as zip
    // headers store it per member.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is XORed in only then, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Appends the low `bytes` bytes of value, least significant first, as zip fields are laid out; the
// higher bytes are dropped.
void putLittleEndian(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A zip archive of stored members written by hand, the last member declaring `declaredSize` bytes
// through a zip64 extra field while holding only its real contents.
std::string zipWithDeclaredSize(const std::vector<ZipMember>& members, std::uint64_t declaredSize)
{
    // Local entries with their data collect in body and the matching directory entries in
    // directory, and the two are joined at the end.
    std::string body;
    std::string directory;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ZipMember& member = members[i];
        // Only the last member carries the false size.
        const bool lying = i + 1 == members.size();
        std::string extra;
        // A zip64 extra field with header id 1 and 16 bytes of data: the declared uncompressed
        // size, then the real compressed size.
        if (lying) {
            putLittleEndian(extra, 0x0001, 2); // zip64 extended information
            putLittleEndian(extra, 16, 2);
            putLittleEndian(extra, declaredSize, 8);
            putLittleEndian(extra, member.contents.size(), 8);
        }
        // All ones in both 32-bit size fields tells a reader to take the sizes from the zip64
        // field.
        const std::uint64_t size32 = lying ? 0xFFFFFFFFu : member.contents.size();
        // Offset of this member's local header, which its directory entry records.
        const std::uint64_t offset = body.size();
        // The fields shared by the local header and the directory entry, in the same order in
        // both.
        const auto common = [&](std::string& out) {
            putLittleEndian(out, lying ? 45 : 20, 2); // version needed
            putLittleEndian(out, 0, 2);               // flags
            putLittleEndian(out, 0, 2);               // stored
            putLittleEndian(out, 0, 4);               // time and date
            putLittleEndian(out, crc32(member.contents), 4);
            putLittleEndian(out, size32, 4); // compressed size
            putLittleEndian(out, size32, 4); // uncompressed size
            putLittleEndian(out, member.name.size(), 2);
            putLittleEndian(out, extra.size(), 2);
        };
        putLittleEndian(body, 0x04034b50, 4);
        common(body);
        // The local header is followed by the name, the extra field and the stored bytes.
        body += member.name + extra + member.contents;

        putLittleEndian(directory, 0x02014b50, 4);
        putLittleEndian(directory, 45, 2); // version made by
        common(directory);
        putLittleEndian(directory, 0, 2); // comment length
        putLittleEndian(directory, 0, 2); // disk number
        putLittleEndian(directory, 0, 2); // internal attributes
        putLittleEndian(directory, 0, 4); // external attributes
        // The 32-bit offset field takes the real offset directly, because these archives are
        // small.
        putLittleEndian(directory, offset, 4);
        directory += member.name + extra;
    }
    std::string end;
    // End record: disk numbers zero, the entry count twice, the directory size and its offset,
    // which equals the body length because the directory follows the body directly, then an empty
    // comment.
    putLittleEndian(end, 0x06054b50, 4);
    putLittleEndian(end, 0, 4);
    putLittleEndian(end, members.size(), 2);
    putLittleEndian(end, members.size(), 2);
    putLittleEndian(end, directory.size(), 4);
    putLittleEndian(end, body.size(), 4);
    putLittleEndian(end, 0, 2);
    return body + directory + end;
}

// A member claiming 2^62 bytes is copied by what it really holds: a buffer of the declared size could
// never be allocated.
TEST_F(VeziPackageTest, MemberDeclaringAHugeSizeIsCopiedByItsRealBytes)
{
    Package package = validPackage();
    package.config["update_files"].as_array().resize(1);
    const std::vector<ZipMember> members = {{"config.json", json::serialize(package.config)}, {"main.bin", MAIN_PART}};
    const std::string path = work_.file("huge.vezi");
    // main.bin comes last, so it claims 2^62 bytes while holding its 8.
    testing_support::writeFile(path, zipWithDeclaredSize(members, std::uint64_t{1} << 62));

    const auto result = core::readVazUpdatePackage(path);
    ASSERT_TRUE(result.isOk()) << result.getMessage() << ": " << result.getDetail();
    EXPECT_EQ(result.value().updates.at(0).data, std::vector<std::uint8_t>(MAIN_PART.begin(), MAIN_PART.end()));
}

// A part that holds more than its declared size is read no further than the next part's address: it
// can never reach into another part's flash, whatever the directory claims.
TEST_F(VeziPackageTest, APartHoldingMoreThanItDeclaresStopsAtTheNextPart)
{
    Package package = validPackage();
    package.updateFile(1)["address"] = "0xD010_0004";
    const std::vector<ZipMember> members = {{"config.json", json::serialize(package.config)},
                                            {"boot/loader.bin", LOADER_PART},
                                            {"main.bin", MAIN_PART}};
    const std::string path = work_.file("short.vezi");
    // main.bin comes last, so it declares 4 bytes while holding 8.
    testing_support::writeFile(path, zipWithDeclaredSize(members, 4));

    const auto result = core::readVazUpdatePackage(path);
    EXPECT_EQ(result.getMessage(), "Read firmware error!");
    // 'more than 4 bytes': reading stops at the next part's address and reports the overlap
    // instead of reading on.
    EXPECT_EQ(result.getDetail(),
              "file main.bin of more than 4 bytes at 0xD0100000 overlaps file boot/loader.bin at 0xD0100004");
}

TEST(VeziVersionTest, ParsesAsThirtyTwoBitStrtoul)
{
    struct Case {
        std::string text;
        std::optional<core::Version> version;
        std::string detail;
    };
    // The cases treat each dot-separated part as strtoul would. Trailing letters after digits,
    // leading blanks, a plus sign and a leading zero are accepted, and '-1' wraps to 4294967295.
    // An empty part or one without leading digits is refused, and so is 4294967296, which is
    // beyond 32 bits.
    const Case cases[] = {
        {"2.1.0", core::Version(2, 1, 0), ""},
        {"1.2.3x", core::Version(1, 2, 3), ""},
        {" +1.\t2.03", core::Version(1, 2, 3), ""},
        {"-1.0.0", core::Version(4294967295u, 0, 0), ""},
        {"4294967295.0.1", core::Version(4294967295u, 0, 1), ""},
        {"1.2", std::nullopt, "parts: 2 expected: 3"},
        {"1.2.3.4", std::nullopt, "parts: 4 expected: 3"},
        {"1..2", std::nullopt, "not valid integer: ''"},
        {"1.2.4294967296", std::nullopt, "not valid integer: '4294967296'"},
        {"v1.2.3", std::nullopt, "not valid integer: 'v1'"},
    };
    for (const Case& c : cases) {
        const auto result = core::FirmwareDod640::parseVersion(c.text);
        if (c.version) {
            ASSERT_TRUE(result.isOk()) << c.text << ": " << result.getDetail();
            EXPECT_EQ(result.value(), *c.version) << c.text;
        } else {
            EXPECT_EQ(result.getMessage(), "Invalid version format!") << c.text;
            EXPECT_EQ(result.getDetail(), c.detail) << c.text;
        }
    }
}

TEST(VeziFirmwareTypeTest, PluginNamesMatchExactly)
{
    // Every name in core::firmwareDeviceTypeNames must map back to its own type through both
    // parseDeviceType and getDeviceType.
    for (const auto& entry : core::firmwareDeviceTypeNames) {
        json::object config{{"plugin", entry.name}};
        EXPECT_EQ(core::FirmwareDod640::parseDeviceType(config).value(), entry.type) << entry.name;
        EXPECT_EQ((core::FirmwareDod640{{}, config}.getDeviceType()), entry.type) << entry.name;
    }
    // A lower-case name is unknown, so matching is exact.
    const json::object lower{{"plugin", "hdmi"}};
    EXPECT_EQ(core::FirmwareDod640::parseDeviceType(lower).getDetail(), "unknown device type: hdmi");
    // For an unknown plugin, getDeviceType throws std::bad_optional_access, where parseDeviceType
    // returns an error.
    EXPECT_THROW((core::FirmwareDod640{{}, lower}.getDeviceType()), std::bad_optional_access);
}

} // namespace
