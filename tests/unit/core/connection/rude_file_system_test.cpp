// The device file system and register bus over the protocol client, against the simulated core on an
// in-memory link: path rules, file handles and the connection lock, whole-file transfers in pieces
// with progress and cancellation, listings, CBOR files and the bus pass-through.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/base/cbor_document.h"
#include "core/connection/file_system_device_interface.h"
#include "core/connection/rude_file_system.h"
#include "core/base/lowercase_hex.h"
#include "core/base/progress_notifier.h"
#include "support/connection_checks.h"
#include "support/file_system_device.h"

namespace {

using namespace core::connection;
using Bytes = std::vector<std::uint8_t>;
using Command = RUDEPacket::Command;
using testing_support::counting;
using testing_support::expectError;


// The address space the process has mapped now.
rlim_t mappedBytes()
{
    // The first field of /proc/self/statm is the process's total virtual size in pages; multiplied
    // by the page size it gives bytes.
    std::ifstream statm("/proc/self/statm");
    // If the file cannot be read this stays 0, which gives 0 bytes.
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Each request frame on the link is decoded and recorded, then answered by the intercept hook or
// by the simulated core. Progress changes are recorded as their done counts. files shares the
// fixture's protocol client and this mutex, so lockIsFree sees what its handles hold.
class RudeFileSystemTest : public ::testing::Test, protected testing_support::SimulatedFileSystemDevice {
protected:
    RudeFileSystemTest()
    {
        link->setPeer([this](std::span<const std::uint8_t> bytes) {
            // Recorded before answering, so requests answered by the hook are counted in sent too.
            const RUDEPacket request(Bytes(bytes.begin(), bytes.end()));
            sent.push_back(request);
            if (intercept) {
                // An empty optional from the hook lets the core answer.
                if (std::optional<RUDEPacket> answer = intercept(request)) {
                    return std::vector<sim::Reply>{{0, answer->getPacketData()}};
                }
            }
            return core.receive(bytes);
        });
        notifier->progressChanged.connect(
            [this](int done, const std::string&, const int&, bool) { progressSteps.push_back(done); });
    }

    std::vector<RUDEPacket> sentWith(Command command) const
    {
        std::vector<RUDEPacket> matching;
        for (const RUDEPacket& packet : sent) {
            if (packet.getCommand() == static_cast<std::uint8_t>(command)) {
                matching.push_back(packet);
            }
        }
        return matching;
    }

    // The core opens the file, but its answer announces this size instead of the real one.
    void announceSize(std::uint32_t size)
    {
        // Replaces any earlier hook, and intercepts only FILE_OPEN.
        intercept = [this, size](const RUDEPacket& request) -> std::optional<RUDEPacket> {
            if (request.getCommand() != static_cast<std::uint8_t>(Command::FILE_OPEN)) {
                return std::nullopt;
            }
            // The core still opens the file, so later reads and the close work against the real
            // content; its own reply is dropped.
            core.receive(request.getPacketData());
            Bytes value;
            // The announced size goes out as 4 little-endian bytes.
            sim::appendLittleEndian32(value, size);
            return RUDEPacket::createOkResponse(request.getPacketId(), request.getAddress(), value);
        };
    }

    bool lockIsFree()
    {
        // try_lock takes the lock exclusively, so it fails while any handle holds it, shared or
        // not.
        if (!mutex.try_lock()) {
            return false;
        }
        mutex.unlock();
        return true;
    }

    std::shared_mutex mutex;
    RudeFileSystem files{protocol, mutex};

    std::shared_ptr<core::ProgressNotifier> notifier = core::ProgressNotifier::create();
    // Every transfer in a test reports to this one sub-task, so its done count keeps growing
    // across transfers.
    core::ProgressController progress = notifier->getProgressSequence().createSubTask("transfer", true);
    std::vector<int> progressSteps;

    // Empty unless a test sets it, so by default every request reaches the core.
    std::function<std::optional<RUDEPacket>(const RUDEPacket&)> intercept;
    std::vector<RUDEPacket> sent;
};

// The cases with two faults fix the order of the checks: root name before absoluteness ("C:/.."),
// absoluteness before relative components ("presets/.."), and length before the null byte (302
// bytes ending in NUL). Accepted paths come back with backslashes turned into slashes, and ".."
// inside a name is not a relative component.
TEST(RudeFilePathTest, PathRulesInOrder)
{
    // 255 bytes, the longest path accepted.
    const std::string longest = "/" + std::string(254, 'a');
    const struct {
        std::string path;
        const char* detail; // nullptr: accepted
        std::string bytes;  // what an accepted path becomes
    } cases[] = {
        {"/presets/3/gain.bin", nullptr, "/presets/3/gain.bin"},
        {"\\presets\\3", nullptr, "/presets/3"},
        {"/", nullptr, "/"},
        {"/a..b/c.", nullptr, "/a..b/c."},
        {longest, nullptr, longest},
        {"", "path is empty", ""},
        {"C:/presets", "path must not contain a root name", ""},
        {"c:presets", "path must not contain a root name", ""},
        {"//server/share/x", "path must not contain a root name", ""},
        {"\\\\server\\share", "path must not contain a root name", ""},
        {"C:/..", "path must not contain a root name", ""},
        {"presets/3", "path must be absolute", ""},
        {"presets/..", "path must be absolute", ""},
        {longest + "a", "path size: 256 max: 255", ""},
        {"/" + std::string(300, 'a') + std::string(1, '\0'), "path size: 302 max: 255", ""},
        {std::string("/a\0b", 4), "path contains null byte", ""},
        {"/a/../b", "path contains relative component", ""},
        {"/./a", "path contains relative component", ""},
        {"/a/..", "path contains relative component", ""},
        {"\\a\\..\\b", "path contains relative component", ""},
    };
    for (const auto& c : cases) {
        const auto result = validateRudeFilePath(c.path);
        if (c.detail == nullptr) {
            ASSERT_TRUE(result.isOk()) << c.path << ": " << result.getDetail();
            EXPECT_EQ(result.value(), Bytes(c.bytes.begin(), c.bytes.end())) << c.path;
        } else {
            expectError(result, "Invalid RUDE file path!", c.detail, -1, c.path);
        }
    }
}

// 600 bytes are written as 255 + 255 + 90. Reads ask for the same sizes, with the count in the
// first payload byte. The open request's address carries the mode.
TEST_F(RudeFileSystemTest, WholeFilesMoveInPayloadSizedPiecesWithProgress)
{
    const Bytes content = counting(600);
    ASSERT_TRUE(device->createDirectory("/d").isOk());
    ASSERT_TRUE(device->writeFile("/d/f", content, progress).isOk());
    EXPECT_EQ(core.files().fileContent("/d/f"), content);
    std::vector<std::size_t> written;
    for (const RUDEPacket& request : sentWith(Command::FILE_WRITE)) {
        written.push_back(request.getPayloadData().size());
    }
    EXPECT_EQ(written, (std::vector<std::size_t>{255, 255, 90}));
    // Progress reports the running total after each piece.
    EXPECT_EQ(progressSteps, (std::vector<int>{255, 510, 600}));
    EXPECT_EQ(sentWith(Command::FILE_OPEN).back().getAddress(), RudeFileSystem::MODE_WRITE);

    progressSteps.clear();
    // Cleared so the counts below cover only the read.
    sent.clear();
    const auto back = device->readFile("/d/f", progress);
    ASSERT_TRUE(back.isOk()) << back.getDetail();
    EXPECT_EQ(back.value(), content);
    std::vector<std::uint8_t> asked;
    for (const RUDEPacket& request : sentWith(Command::FILE_READ)) {
        asked.push_back(request.getPayloadData()[0]);
    }
    EXPECT_EQ(asked, (std::vector<std::uint8_t>{255, 255, 90}));
    EXPECT_EQ(progressSteps, (std::vector<int>{855, 1110, 1200})); // the same sub-task counts on
    EXPECT_EQ(sentWith(Command::FILE_OPEN).back().getAddress(), RudeFileSystem::MODE_READ);
    // The read closed its file once.
    EXPECT_EQ(sentWith(Command::FILE_CLOSE).size(), 1u);

    ASSERT_TRUE(device->appendFile("/d/f", Bytes{1, 2, 3}, {}).isOk());
    // 600 + 3 bytes.
    EXPECT_EQ(core.files().fileContent("/d/f")->size(), 603u);
    EXPECT_EQ(sentWith(Command::FILE_OPEN).back().getAddress(), RudeFileSystem::MODE_APPEND);

    // Empty files: nothing is written or read between open and close.
    sent.clear();
    ASSERT_TRUE(device->writeFile("/d/empty", {}, {}).isOk());
    EXPECT_EQ(device->readFile("/d/empty", {}).value(), Bytes{});
    EXPECT_TRUE(sentWith(Command::FILE_WRITE).empty());
    EXPECT_TRUE(sentWith(Command::FILE_READ).empty());
    // Both empty transfers still close their file.
    EXPECT_EQ(sentWith(Command::FILE_CLOSE).size(), 2u);

    const auto stat = device->getFileSystemStat();
    ASSERT_TRUE(stat.isOk());
    // 603 matches the bytes in /d/f; the empty file adds none.
    EXPECT_EQ(stat.value().second, 603u);
    ASSERT_TRUE(device->removeFile("/d/f").isOk());
    EXPECT_FALSE(core.files().fileContent("/d/f"));
    // Removing a file that is already gone is refused by the device with FILE ERROR, code 6.
    expectError(device->removeFile("/d/f"), "Write error!",
                "RUDE response error code: 0x0A - FILE ERROR address: 0x00000000", 6);
}

// With 10 announced and 4 real, the transfer asks twice, fails with both sizes named and still
// closes the file. Progress saw only the 4 bytes that arrived.
TEST_F(RudeFileSystemTest, FileShorterThanAnnouncedFailsAndIsClosed)
{
    core.files().addFile("/f", Bytes{1, 2, 3, 4});
    announceSize(10);
    expectError(device->readFile("/f", progress), "File read error!",
                "Unexpected end of file after 4 bytes, expected 10", -1);
    EXPECT_EQ(sentWith(Command::FILE_READ).size(), 2u);
    EXPECT_EQ(sentWith(Command::FILE_CLOSE).size(), 1u);
    EXPECT_EQ(progressSteps, (std::vector<int>{4}));

    // A size from the wire sizes nothing: with 4 GiB announced, the read fits in a child process that
    // may map only 256 MiB more than it has.
    announceSize(0xFFFFFFFF);
    // EXPECT_EXIT runs the block in a child process, so the address-space limit never reaches the
    // other tests.
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = mappedBytes() + (256u << 20);
            ::setrlimit(RLIMIT_AS, &limit);
            const auto result = device->readFile("/f", {});
            std::_Exit(result.getDetail() == "Unexpected end of file after 4 bytes, expected 4294967295" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A FILE ERROR answer to a write ends the handle on the client side. It is marked closed and the
// lock is freed without sending FILE_CLOSE. A later close succeeds without a request, and reads
// and writes report the file not open.
TEST_F(RudeFileSystemTest, WriteRefusedWithCode6ClosesTheHandleWithoutACloseRequest)
{
    // The fault applies only to FILE_WRITE, so the open succeeds.
    core.injectFault(sim::Fault::errorStatus(sim::Status::FILE_ERROR).only(Command::FILE_WRITE));
    const auto opened = files.openFile("/f", RudeFileSystem::MODE_WRITE);
    ASSERT_TRUE(opened.isOk());
    RudeFileHandle handle = opened.value();
    EXPECT_FALSE(lockIsFree());

    expectError(files.writeToFile(handle, Bytes{1}), "Write error!",
                "RUDE response error code: 0x0A - FILE ERROR address: 0x00000000", 6);
    EXPECT_FALSE(handle.isOpen());
    EXPECT_TRUE(lockIsFree());
    EXPECT_TRUE(handle.close().isOk());
    expectError(files.writeToFile(handle, Bytes{1}), "File write error!", "file is not open", -1);
    expectError(files.readFromFile(handle, 1), "File read error!", "file is not open", -1);
    EXPECT_TRUE(sentWith(Command::FILE_CLOSE).empty());

    // Any other failure leaves the file open: the whole-file write closes it.
    core.clearFaults();
    // WRONG CHECKSUM gives code 2 and does not end the handle.
    core.injectFault(sim::Fault::errorStatus(sim::Status::WRONG_CHECKSUM).only(Command::FILE_WRITE));
    expectError(device->writeFile("/f", Bytes{1}, {}), "Write error!",
                "RUDE response error code: 0x03 - WRONG CHECKSUM address: 0x00000000", 2);
    // sent was not cleared in this test, so this one close is the whole-file write's.
    EXPECT_EQ(sentWith(Command::FILE_CLOSE).size(), 1u);
}

TEST_F(RudeFileSystemTest, HandleHoldsTheLockUntilClosedOrReleased)
{
    core.files().addFile("/f", Bytes{1, 2});
    RudeFileHandle never;
    EXPECT_TRUE(never.close().isOk());
    EXPECT_FALSE(never.isOpen());
    // A handle that was never opened reads as empty, while a write to it fails.
    EXPECT_EQ(files.readWholeFile(never, {}).value(), Bytes{});
    expectError(files.writeWholeFile(never, Bytes{1}, {}), "File write error!", "file is not open", -1);

    {
        const auto opened = files.openFile("/f", RudeFileSystem::MODE_READ);
        ASSERT_TRUE(opened.isOk());
        RudeFileHandle handle = opened.value();
        // The state holds the size from the open answer, 2 here.
        EXPECT_EQ(handle.getState()->size, 2u);
        EXPECT_FALSE(lockIsFree());
        core.injectFault(sim::Fault::errorStatus(sim::Status::FILE_ERROR).only(Command::FILE_CLOSE));
        EXPECT_FALSE(handle.close().isOk());
        EXPECT_TRUE(handle.isOpen());
        EXPECT_FALSE(lockIsFree());
        // The core accepts this second close, so the injected fault was used up by the first.
        EXPECT_TRUE(handle.close().isOk());
        EXPECT_TRUE(lockIsFree());
        // Closing an already closed handle sends nothing, so the count below stays at 2.
        EXPECT_TRUE(handle.close().isOk());
        EXPECT_EQ(sentWith(Command::FILE_CLOSE).size(), 2u);
    }

    // The last copy of an open file closes it and frees the lock.
    {
        // The copy outlives the result it came from, so leaving the inner scope closes nothing.
        RudeFileHandle copy;
        {
            const auto opened = files.openFile("/f", RudeFileSystem::MODE_READ);
            copy = opened.value();
        }
        EXPECT_EQ(sentWith(Command::FILE_CLOSE).size(), 2u);
        EXPECT_FALSE(lockIsFree());
    }
    // Destroying the last copy sends the third close.
    EXPECT_EQ(sentWith(Command::FILE_CLOSE).size(), 3u);
    EXPECT_TRUE(lockIsFree());

    // A failed open keeps nothing.
    expectError(files.openFile("/missing", RudeFileSystem::MODE_READ), "File open error!",
                "RUDE response error code: 0x0A - FILE ERROR address: 0x00000001", 6);
    EXPECT_TRUE(lockIsFree());
}

// With the sequence cancelled before the start, both transfers send no data request, still send a
// close, and report code 7.
TEST_F(RudeFileSystemTest, CancelStopsATransferAndClosesTheFile)
{
    core.files().addFile("/f", counting(600));
    notifier->cancel();
    expectError(device->readFile("/f", progress), "File read error!", "User cancelled", 7);
    expectError(device->writeFile("/g", counting(10), progress), "File write error!", "User cancelled", 7);
    EXPECT_TRUE(sentWith(Command::FILE_READ).empty());
    EXPECT_TRUE(sentWith(Command::FILE_WRITE).empty());
    EXPECT_EQ(sentWith(Command::FILE_CLOSE).size(), 2u);
}

// The path is judged before the connection, and both checks happen before the lock is taken or
// anything is sent.
TEST_F(RudeFileSystemTest, ChecksComeBeforeTheLockAndTheRequest)
{
    const auto* noConnection = "No connection! No protocol interface set";
    const std::shared_ptr<ProtocolInterfaceRUDE> none;
    // Shares the fixture's mutex, so lockIsFree covers it too.
    RudeFileSystem detached(none, mutex);
    expectError(detached.checkConnection(), "File system error!", noConnection, 0);
    // The path is judged first.
    expectError(detached.openFile("relative", 1), "Invalid RUDE file path!", "path must be absolute", -1);
    expectError(detached.openFile("/f", 1), "File system error!", noConnection, 0);
    expectError(detached.removeFile("/f"), "File system error!", noConnection, 0);
    expectError(detached.getFileSystemStat(), "File system error!", noConnection, 0);

    // The client exists but has no link, which shows as a packet size of 0.
    protocol->setDataLink(nullptr);
    expectError(device->readFile("/f", {}), "File system error!", "No connection! Max packet size 0", 0);
    expectError(device->createDirectory("/d"), "File system error!", "No connection! Max packet size 0", 0);
    // A bad path is reported even without a link.
    expectError(device->createDirectory("d:/x"), "Invalid RUDE file path!", "path must not contain a root name", -1);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(lockIsFree());
}

// A listing is a count byte followed, per entry, by a type byte (1 or 2), a name-length byte, the
// name and a 4-byte little-endian size. In "two entries": type 1, "a", 05 00 00 00 = 5; type 2,
// "di", 00 10 00 00 = 4096. The two header bytes are checked before the name and size.
TEST(DirectoryListingTest, ParsesAndRefusesListings)
{
    const struct {
        const char* name;
        Bytes bytes;
        const char* detail; // nullptr: accepted
        std::vector<DirectoryEntry> entries;
    } cases[] = {
        {"two entries",
         {0x02, 0x01, 0x01, 0x61, 0x05, 0x00, 0x00, 0x00, 0x02, 0x02, 0x64, 0x69, 0x00, 0x10, 0x00, 0x00},
         nullptr,
         {{1, "a", 5}, {2, "di", 4096}}},
        {"no entries", {0x00}, nullptr, {}},
        {"empty name", {0x01, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, nullptr, {{1, "", 0xFFFFFFFF}}},
        {"nothing", {}, "missing entry count", {}},
        {"invalid type", {0x01, 0x03, 0x01, 0x61}, "entry 0 invalid type", {}},
        {"type 0", {0x01, 0x00, 0x00, 0, 0, 0, 0}, "entry 0 invalid type", {}},
        {"trailing byte",
         {0x02, 0x01, 0x01, 0x61, 0x05, 0x00, 0x00, 0x00, 0x02, 0x02, 0x64, 0x69, 0x00, 0x10, 0x00, 0x00, 0x00},
         "trailing bytes: 1",
         {}},
        {"count without entries", {0x01}, "entry 0 header outside payload", {}},
        {"half a header", {0x01, 0x01}, "entry 0 header outside payload", {}},
        {"second header missing", {0x02, 0x01, 0x00, 0, 0, 0, 0, 0x01}, "entry 1 header outside payload", {}},
        {"name past the end", {0x01, 0x01, 0x05, 0x61, 0, 0, 0, 0}, "entry 0 outside payload", {}},
        {"size cut short", {0x01, 0x01, 0x01, 0x61, 0, 0, 0}, "entry 0 outside payload", {}},
    };
    // In "name past the end", the length 5 leaves 5 bytes after the header, four short of the name
    // plus its size.
    for (const auto& c : cases) {
        const auto result = parseDirectoryListing(c.bytes);
        if (c.detail == nullptr) {
            ASSERT_TRUE(result.isOk()) << c.name << ": " << result.getDetail();
            EXPECT_EQ(result.value(), c.entries) << c.name;
        } else {
            expectError(result, "Invalid directory listing!", c.detail, -1, c.name);
        }
    }
}

TEST_F(RudeFileSystemTest, DirectoriesAreListedWithTheirOpenMode)
{
    core.files().addFile("/d/b", Bytes(5, 0));
    core.files().addDirectory("/d/a");
    const auto listed = device->listDirectory("/d", false, progress);
    ASSERT_TRUE(listed.isOk()) << listed.getDetail();
    // Type 2 for the directory a, type 1 for the 5-byte file b.
    EXPECT_EQ(listed.value(), (std::vector<DirectoryEntry>{{2, "a", 0}, {1, "b", 5}}));
    EXPECT_EQ(sentWith(Command::FILE_OPEN).back().getAddress(), RudeFileSystem::MODE_LIST);

    ASSERT_TRUE(device->listDirectory("/d", true, {}).isOk());
    // Passing true selects MODE_LIST_FLAG for the open.
    EXPECT_EQ(sentWith(Command::FILE_OPEN).back().getAddress(), RudeFileSystem::MODE_LIST_FLAG);

    expectError(device->listDirectory("/missing", false, {}), "File open error!",
                "RUDE response error code: 0x0A - FILE ERROR address: 0x00000000", 6);
    // A listing the device garbles is refused after the file was closed.
    announceSize(4);
    // Copied, so the wrapper below delegates to the earlier hook and not to itself.
    const auto announce = intercept;
    intercept = [announce](const RUDEPacket& request) -> std::optional<RUDEPacket> {
        if (request.getCommand() == static_cast<std::uint8_t>(Command::FILE_READ)) {
            // The same bytes as the "invalid type" listing case, given as the answer to every
            // read.
            return RUDEPacket::createOkResponse(request.getPacketId(), 0, Bytes{0x01, 0x03, 0x01, 0x61});
        }
        return announce(request);
    };
    sent.clear();
    expectError(device->listDirectory("/d", false, {}), "Invalid directory listing!", "entry 0 invalid type", -1);
    // The file was closed before the listing was judged.
    EXPECT_EQ(sentWith(Command::FILE_CLOSE).size(), 1u);
}

TEST_F(RudeFileSystemTest, CborFilesAreDecodedAndEncoded)
{
    const boost::json::value document = {{"version", 1u}, {"data", core::binaryToJsonBuffer(Bytes{1, 2})}};
    ASSERT_TRUE(device->writeCborFile("/doc.cbor", document, {}).isOk());
    EXPECT_EQ(core.files().cborFileContent("/doc.cbor"), document);
    EXPECT_EQ(device->readCborFile("/doc.cbor", progress).value(), document);

    core.files().addFile("/text.cbor", Bytes{'h', 'i'});
    const auto notCbor = device->readCborFile("/text.cbor", {});
    // Plain text fails at decoding, not at transfer.
    EXPECT_EQ(notCbor.getMessage(), "CBOR conversion error!");
    expectError(device->readCborFile("/missing.cbor", {}), "File open error!",
                "RUDE response error code: 0x0A - FILE ERROR address: 0x00000001", 6);
}

// The second argument selects the register: writing 7 8 9 at 0x0010 of device 0x30 fills registers
// 0x10 to 0x12, so reading 2 bytes from 0x0011 returns 8 9.
TEST_F(RudeFileSystemTest, BusRequestsPassThroughWithTheirOwnTimeOut)
{
    core.bus().addDevice(0x30);
    ASSERT_TRUE(device->writeBus(0x30, Bytes{0x00, 0x10}, Bytes{7, 8, 9}).isOk());
    EXPECT_EQ(core.bus().registers(0x30, 0x10, 3), (Bytes{7, 8, 9}));
    EXPECT_EQ(device->readBus(0x30, Bytes{0x00, 0x11}, 2).value(), (Bytes{8, 9}));
    // No device at 0x31, so the core answers BUS ERROR, code 6.
    expectError(device->readBus(0x31, Bytes{0x10}, 1), "Bus read error!",
                "RUDE response error code: 0x09 - BUS ERROR address: 0x00000031", 6);

    // An answer after two seconds is in time for a file request (5 s), too late for the bus (1 s).
    core.injectFault(sim::Fault::slow(core::milliseconds(2000)).only(Command::FILE_SYSTEM_STAT));
    EXPECT_TRUE(device->getFileSystemStat().isOk());
    core.injectFault(sim::Fault::slow(core::milliseconds(2000)).only(Command::BUS_READ));
    // The timed-out bus read carries device code 1.
    EXPECT_EQ(deviceCodeOf(device->readBus(0x30, Bytes{0x10}, 1).getSpecificInfo()), 1);
}

// getFileSystemInterface returns the device itself when it has the file-system interface, and
// refuses a plain device and a null pointer alike.
TEST_F(RudeFileSystemTest, OnlyFileSystemDevicesOfferOne)
{
    EXPECT_EQ(getFileSystemInterface(device.get()).value(), static_cast<IFileSystemDeviceInterface*>(device.get()));
    const auto plain = make<testing_support::PlainDevice>();
    for (IDeviceInterface* without : {static_cast<IDeviceInterface*>(plain.get()), static_cast<IDeviceInterface*>(nullptr)}) {
        expectError(getFileSystemInterface(without), "Unsupported operation.",
                    "Device filesystem access is not supported by current device interface.", -1);
    }
}

// The length is checked first: "ABC" reports its size although it also has capitals, while "abcA"
// fails only on its characters.
TEST(LowercaseHexTest, LengthThenCharacters)
{
    const struct {
        const char* text;
        std::size_t length;
        const char* detail; // nullptr: accepted
    } cases[] = {
        {"0123456789abcdef", 16, nullptr},
        {"", 0, nullptr},
        {"abc", 4, "size: 3 expected: 4"},
        {"ABC", 4, "size: 3 expected: 4"},
        {"abcG", 4, "expected lowercase hexadecimal characters"},
        {"abcA", 4, "expected lowercase hexadecimal characters"},
        {"ab c", 4, "expected lowercase hexadecimal characters"},
    };
    for (const auto& c : cases) {
        // The description becomes the message "Invalid admin public key!".
        const core::VoidResult result = core::validateLowercaseHex(c.text, c.length, "admin public key");
        if (c.detail == nullptr) {
            EXPECT_TRUE(result.isOk()) << c.text;
        } else {
            expectError(result, "Invalid admin public key!", c.detail, -1, c.text);
        }
    }
}

} // namespace
