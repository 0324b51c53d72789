/*
 * Checks the RUDE frame type: its builders, accessors, the header-size read and the validation
 * checks. Each test runs a table of cases through one loop, so a new case is one more row. A frame
 * is a byte vector laid out in a fixed order. It starts with a sync byte whose high nibble is 0xA
 * and whose low nibble is the packet id. Then come a command or status byte, a little-endian
 * 32-bit address, a count byte and the payload. Last is a checksum, the low byte of the sum of
 * every byte before it. Failures are compared by message, by detail and by the device code that
 * deviceCodeOf takes from the result.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/rude_packet.h"
#include "support/test_values.h"

namespace {

using core::VoidResult;
using core::connection::deviceCodeOf;
using core::connection::RUDEPacket;
using Bytes = std::vector<std::uint8_t>;
using PacketStatus = RUDEPacket::Status;

using testing_support::text;

// Expected frames worked out by hand from the frame layout (checksum = sum of the bytes before it).
TEST(RUDEPacketTest, BuildersProduceTheDocumentedFrames)
{
    // Each row pairs a builder call with the exact bytes it must give. isRequest says whether the
    // frame must also pass validateAsRequest; the two responses and the raw createPacket frame do
    // not take that check.
    struct Case {
        const char* name;
        RUDEPacket packet;
        Bytes expected;
        bool isRequest;
    };
    // The read row traced: 0xA5 + 0x80 + 0x10 + 0x01 + 0x04 = 314, and 314 mod 256 = 58 = 0x3A,
    // the last byte. Ids above 15 keep only their low nibble, so 0x13 gives 0xA3 and 0x1F gives
    // 0xAF. The flash burst size is the one big-endian field: 0x1000 becomes 00 00 10 00.
    const Case cases[] = {
        {"read", RUDEPacket::createReadRequest(5, 0x10, 4), {0xA5, 0x80, 0x10, 0x00, 0x00, 0x00, 0x01, 0x04, 0x3A}, true},
        {"write keeps the low id nibble", RUDEPacket::createWriteRequest(0x13, 0x12345678, Bytes{0xAA, 0xBB}),
         {0xA3, 0x81, 0x78, 0x56, 0x34, 0x12, 0x02, 0xAA, 0xBB, 0x9F}, true},
        {"flash burst start, size big-endian", RUDEPacket::createFlashBurstStartRequest(1, 0x00200000, 0x1000),
         {0xA1, 0x82, 0x00, 0x00, 0x20, 0x00, 0x04, 0x00, 0x00, 0x10, 0x00, 0x57}, true},
        {"flash burst end", RUDEPacket::createFlashBurstEndRequest(2, 0x00200000),
         {0xA2, 0x83, 0x00, 0x00, 0x20, 0x00, 0x00, 0x45}, true},
        {"file open, mode in the address field", RUDEPacket::createFileOpenRequest(3, 0x502, text("/a")),
         {0xA3, 0x90, 0x02, 0x05, 0x00, 0x00, 0x02, 0x2F, 0x61, 0xCC}, true},
        {"file close", RUDEPacket::createFileCloseRequest(4), {0xA4, 0x91, 0x00, 0x00, 0x00, 0x00, 0x00, 0x35}, true},
        {"file read", RUDEPacket::createFileReadRequest(6, 0x10),
         {0xA6, 0x92, 0x00, 0x00, 0x00, 0x00, 0x01, 0x10, 0x49}, true},
        {"file write", RUDEPacket::createFileWriteRequest(7, Bytes{1, 2, 3}),
         {0xA7, 0x93, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x43}, true},
        {"file remove", RUDEPacket::createFileRemoveRequest(8, text("/x")),
         {0xA8, 0x96, 0x00, 0x00, 0x00, 0x00, 0x02, 0x2F, 0x78, 0xE7}, true},
        {"make directory", RUDEPacket::createMakeDirectoryRequest(9, text("/d")),
         {0xA9, 0x97, 0x00, 0x00, 0x00, 0x00, 0x02, 0x2F, 0x64, 0xD5}, true},
        {"file-system statistics", RUDEPacket::createFileSystemStatRequest(1),
         {0xA1, 0x98, 0x00, 0x00, 0x00, 0x00, 0x00, 0x39}, true},
        {"bus read", RUDEPacket::createBusReadRequest(4, 0x30, Bytes{0x48}, 2),
         {0xA4, 0xA1, 0x30, 0x00, 0x00, 0x00, 0x03, 0x01, 0x48, 0x02, 0xC3}, true},
        {"bus write", RUDEPacket::createBusWriteRequest(10, 0x30, Bytes{0x12, 0x34}, Bytes{0xAB}),
         {0xAA, 0xA0, 0x30, 0x00, 0x00, 0x00, 0x04, 0x02, 0x12, 0x34, 0xAB, 0x71}, true},
        {"bus write without data", RUDEPacket::createBusWriteRequest(0, 0x30, Bytes{0x48}, {}),
         {0xA0, 0xA0, 0x30, 0x00, 0x00, 0x00, 0x02, 0x01, 0x48, 0xBB}, true},
        {"ok response", RUDEPacket::createOkResponse(2, 0x100, Bytes{0xDE, 0xAD}),
         {0xA2, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0xDE, 0xAD, 0x30}, false},
        {"error response", RUDEPacket::createErrorResponse(2, 0x100, PacketStatus::CAMERA_NOT_READY),
         {0xA2, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA4}, false},
        {"any frame: id masked, address little-endian", RUDEPacket::createPacket(0x80, 0x1F, 0xFFFFFFFF, {}),
         {0xAF, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x2B}, false},
    };
    // SCOPED_TRACE tags every failure in the loop body with the row name, since all rows share one
    // set of EXPECT lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.packet.getPacketData(), c.expected);
        EXPECT_TRUE(c.packet.validate().isOk());
        if (c.isRequest) {
            // getDetail is streamed only on failure and names the rule the request broke.
            EXPECT_TRUE(c.packet.validateAsRequest().isOk()) << c.packet.validateAsRequest().getDetail();
        }
    }
}

// Accessors read fixed offsets of the raw bytes and throw std::out_of_range when the vector is too
// short, while the payload view falls back to empty instead.
TEST(RUDEPacketTest, AccessorsAndTextForm)
{
    const RUDEPacket read = RUDEPacket::createReadRequest(5, 0x10, 4);
    // toString prints each byte as "0x" and two upper-case hex digits followed by a space, so the
    // text ends in a space and an empty packet gives "".
    EXPECT_EQ(read.toString(), "0xA5 0x80 0x10 0x00 0x00 0x00 0x01 0x04 0x3A ");
    EXPECT_EQ(RUDEPacket().toString(), "");
    EXPECT_EQ(read.getPacketId(), 5);
    EXPECT_EQ(read.getCommand(), 0x80);
    EXPECT_EQ(RUDEPacket::createWriteRequest(1, 0x12345678, Bytes{1}).getAddress(), 0x12345678u);
    EXPECT_EQ(Bytes(read.getPayloadData().begin(), read.getPayloadData().end()), Bytes{4});

    // The id needs byte 0, the command byte 1 and the address bytes 2 to 5, so sizes 0, 1 and 5
    // are each one byte short.
    EXPECT_THROW(RUDEPacket().getPacketId(), std::out_of_range);
    EXPECT_THROW(RUDEPacket(Bytes{0xA1}).getCommand(), std::out_of_range);
    EXPECT_THROW(RUDEPacket(Bytes(5, 0xA1)).getAddress(), std::out_of_range);
    // Too short for a frame: no payload, never a view past the bytes.
    for (std::size_t size = 0; size <= 7; ++size) {
        EXPECT_TRUE(RUDEPacket(Bytes(size, 0xA1)).getPayloadData().empty()) << size;
    }

    // Counting over all 256 byte values pins the whole command set. 15 is exactly the codes
    // 0x80–0x83, 0x90–0x98 and 0xA0–0xA1 that the other tests build or validate, while status
    // values such as 0x00 and 0x0B are not commands.
    int commands = 0;
    for (int code = 0; code <= 0xFF; ++code) {
        commands += RUDEPacket::isValidCommand(static_cast<std::uint8_t>(code)) ? 1 : 0;
    }
    EXPECT_EQ(commands, 15);
    for (const int code : {0x80, 0x83, 0x90, 0x98, 0xA0, 0xA1}) {
        EXPECT_TRUE(RUDEPacket::isValidCommand(static_cast<std::uint8_t>(code))) << code;
    }
    // The refused codes sit just outside each range (0x84, 0x8F, 0x99, 0xA2) or are statuses, so a
    // widened or shifted range fails here.
    for (const int code : {0x00, 0x0B, 0x84, 0x8F, 0x99, 0xA2, 0xFF}) {
        EXPECT_FALSE(RUDEPacket::isValidCommand(static_cast<std::uint8_t>(code))) << code;
    }
}

// getExpectedDataSize reads only the count byte at offset 6. A seven-byte header is therefore
// enough to learn how many payload bytes are still to arrive.
TEST(RUDEPacketTest, HeaderAnnouncesThePayloadStillToRead)
{
    const auto seven = RUDEPacket(Bytes{0xA1, 0x80, 0x00, 0x00, 0x00, 0x00, 0x05}).getExpectedDataSize();
    ASSERT_TRUE(seven.isOk());
    EXPECT_EQ(seven.value(), 5);
    // 200 is above 127, so a count read as a signed byte would come back negative here.
    EXPECT_EQ(RUDEPacket::createOkResponse(1, 0, Bytes(200, 0)).getExpectedDataSize().value(), 200);
}

// Every check against the frames it must refuse, with its exact message, detail and device code.
TEST(RUDEPacketTest, ChecksRefuseMalformedFrames)
{
    using Check = std::function<VoidResult(const RUDEPacket&)>;
    // header, frame and request are fixed checks. response, ok and okMax are factories that bind
    // an expected address and size into a Check, so each row carries its own arguments.
    const Check header = [](const RUDEPacket& p) { return p.getExpectedDataSize().toVoidResult(); };
    const Check frame = [](const RUDEPacket& p) { return p.validate(); };
    const Check request = [](const RUDEPacket& p) { return p.validateAsRequest(); };
    const auto response = [](std::uint32_t address) {
        return Check([address](const RUDEPacket& p) { return p.validateAsResponse(address); });
    };
    const auto ok = [](std::uint32_t address, std::uint8_t size) {
        return Check([=](const RUDEPacket& p) { return p.validateAsOkResponse(address, size); });
    };
    const auto okMax = [](std::uint32_t address, std::uint8_t max) {
        return Check([=](const RUDEPacket& p) { return p.validateAsOkResponseMaxSize(address, max); });
    };
    // raw builds frames with id 1 and any command and payload, to reach the size rules that the
    // typed builders never break.
    const auto raw = [](std::uint8_t code, std::uint32_t address, Bytes payload) {
        return RUDEPacket::createPacket(code, 1, address, payload);
    };
    // Zeroing the last byte of the read frame leaves the checksum as its only fault; the correct
    // value 0x3A is printed in decimal as 58.
    Bytes badChecksum = RUDEPacket::createReadRequest(5, 0x10, 4).getPacketData();
    badChecksum.back() = 0;

    struct Case {
        const char* name;
        RUDEPacket packet;
        Check check;
        // The message names the check that failed: "Invalid packet data!" for the header, "Invalid
        // packet!" for the frame, "Request error!" and "Response error!" for the two roles. A role
        // check keeps its own message even when the fault lies in the frame beneath it.
        const char* message;
        // In the bus rows the payload starts with the length of the register address. {2, 0x12}
        // promises two address bytes but holds one. A bus read of {1, 0x48, 2, 0} is one byte
        // longer than length, address and read count, which is the form the builder gives.
        std::string detail;
        // The device code is 2 for frame and response faults and -1 for every request fault. When
        // the device answered with an error status, it is that status's code from the table.
        int code;
    };
    // The header check wants at least 7 bytes and the frame check at least 8, so the six- and
    // seven-byte frames fail different checks. A sync byte of 0x51 is reported as 0x50 because
    // only its high nibble is compared with 0xA0. In the count row, 9 bytes leave one payload byte
    // after header and checksum, against a count of 2. A 256-byte payload wraps the count byte to
    // 0.
    const Case cases[] = {
        {"header of 6 bytes", RUDEPacket(Bytes{0xA1, 0x80, 0, 0, 0, 0}), header, "Invalid packet data!",
         "not enough data - size: 6", 2},
        {"header sync", RUDEPacket(Bytes{0x51, 0x80, 0, 0, 0, 0, 0, 0}), header, "Invalid packet data!",
         "invalid synchronization value: 0x50 expected: 0xA0", 2},
        {"header code", RUDEPacket(Bytes{0xA1, 0x0C, 0, 0, 0, 0, 0, 0}), header, "Invalid packet data!",
         "invalid command/status: 0x0C", 2},
        {"frame of 7 bytes", RUDEPacket(Bytes{0xA1, 0x80, 0, 0, 0, 0, 0}), frame, "Invalid packet!",
         "invalid size: 7", 2},
        {"frame sync", RUDEPacket(Bytes{0x51, 0x80, 0, 0, 0, 0, 0, 0}), frame, "Invalid packet!",
         "invalid synchronization value: 0x50 expected: 0xA0", 2},
        {"frame code", RUDEPacket(Bytes{0xA1, 0x0C, 0, 0, 0, 0, 0, 0}), frame, "Invalid packet!",
         "invalid command/status: 0x0C", 2},
        {"count byte", RUDEPacket(Bytes{0xA1, 0x80, 0, 0, 0, 0, 2, 0, 0}), frame, "Invalid packet!",
         "invalid count value: 2 current data size: 1", 2},
        {"payload over 255 bytes", raw(0x81, 0, Bytes(256, 1)), frame, "Invalid packet!",
         "invalid count value: 0 current data size: 256", 2},
        {"checksum", RUDEPacket(badChecksum), frame, "Invalid packet!", "invalid checksum: 0 calculated: 58", 2},

        {"request, bad frame", RUDEPacket(badChecksum), request, "Request error!",
         "invalid checksum: 0 calculated: 58", -1},
        {"request with a status", RUDEPacket::createOkResponse(1, 0x10, {}), request, "Request error!",
         "invalid RUDE - invalid request command: 0x00 address: 0x00000010", -1},
        {"read of 2", raw(0x80, 0x10, {1, 2}), request, "Request error!",
         "invalid RUDE - invalid read request data size: 2 address: 0x00000010", -1},
        {"empty write", raw(0x81, 0x10, {}), request, "Request error!",
         "invalid RUDE - invalid write request data size: 0 address: 0x00000010", -1},
        {"burst start of 3", raw(0x82, 0x200000, {0, 0, 1}), request, "Request error!",
         "invalid RUDE - invalid flash burst start request data size: 3 address: 0x00200000", -1},
        {"burst end with data", raw(0x83, 0x200000, {1}), request, "Request error!",
         "invalid RUDE - invalid flash burst end request data size: 1 address: 0x00200000", -1},
        {"open without path", raw(0x90, 1, {}), request, "Request error!",
         "invalid RUDE - invalid file path request data size: 0 address: 0x00000001", -1},
        {"remove without path", raw(0x96, 0, {}), request, "Request error!",
         "invalid RUDE - invalid file path request data size: 0 address: 0x00000000", -1},
        {"mkdir without path", raw(0x97, 0, {}), request, "Request error!",
         "invalid RUDE - invalid file path request data size: 0 address: 0x00000000", -1},
        {"close with data", raw(0x91, 0, {1}), request, "Request error!",
         "invalid RUDE - invalid file request data size: 1 address: 0x00000000", -1},
        {"file read without count", raw(0x92, 0, {}), request, "Request error!",
         "invalid RUDE - invalid file request data size: 0 address: 0x00000000", -1},
        {"0x94 without its byte", raw(0x94, 0, {}), request, "Request error!",
         "invalid RUDE - invalid file request data size: 0 address: 0x00000000", -1},
        {"0x95 with a byte", raw(0x95, 0, {1}), request, "Request error!",
         "invalid RUDE - invalid file request data size: 1 address: 0x00000000", -1},
        {"statistics with data", raw(0x98, 0, {1}), request, "Request error!",
         "invalid RUDE - invalid file request data size: 1 address: 0x00000000", -1},
        {"empty file write", raw(0x93, 0, {}), request, "Request error!",
         "invalid RUDE - invalid file write request data size: 0 address: 0x00000000", -1},
        {"bus write shorter than its register address", raw(0xA0, 0x30, {2, 0x12}), request, "Request error!",
         "invalid RUDE - invalid bus write request data size: 2 address: 0x00000030", -1},
        {"empty bus write", raw(0xA0, 0x30, {}), request, "Request error!",
         "invalid RUDE - invalid bus write request data size: 0 address: 0x00000030", -1},
        {"bus read one byte too long", raw(0xA1, 0x30, {1, 0x48, 2, 0}), request, "Request error!",
         "invalid RUDE - invalid bus read request data size: 4 address: 0x00000030", -1},
        {"empty bus read", raw(0xA1, 0x30, {}), request, "Request error!",
         "invalid RUDE - invalid bus read request data size: 0 address: 0x00000030", -1},

        {"response, bad frame", RUDEPacket(badChecksum), response(0x10), "Response error!",
         "invalid checksum: 0 calculated: 58", 2},
        {"response with a command", RUDEPacket::createReadRequest(5, 0x10, 4), response(0x10), "Response error!",
         "invalid RUDE - invalid response status: 0x80 address: 0x00000010", 2},
        {"response to another address", RUDEPacket::createOkResponse(1, 0x20, {}), response(0x10), "Response error!",
         "invalid RUDE - response address: 0x00000020 expected: 0x00000010", 2},
        {"ok check, error status", RUDEPacket::createErrorResponse(2, 0x100, PacketStatus::CAMERA_NOT_READY), ok(0x100, 0),
         "Response error!", "RUDE response error code: 0x01 - CAMERA NOT READY address: 0x00000100", 3},
        {"ok check, another address", RUDEPacket::createOkResponse(1, 0x20, {}), ok(0x10, 0), "Response error!",
         "invalid RUDE - response address: 0x00000020 expected: 0x00000010", 2},
        {"ok check, size", RUDEPacket::createOkResponse(1, 0x10, Bytes{1, 2}), ok(0x10, 4), "Response error!",
         "RUDE response data size: 2 expected: 4 address: 0x00000010", 2},
        {"max check, size", RUDEPacket::createOkResponse(1, 0, Bytes(17, 0)), okMax(0, 16), "Response error!",
         "RUDE response data size: 17 expected max: 16 address: 0x00000000", 2},
        {"max check, error status", RUDEPacket::createErrorResponse(1, 0, PacketStatus::FILE_NOT_OPEN), okMax(0, 16),
         "Response error!", "RUDE response error code: 0x0B - FILE NOT OPEN address: 0x00000000", 6},
    };
    // Message, detail and device code are compared separately, so a right message with the wrong
    // detail still fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VoidResult result = c.check(c.packet);
        EXPECT_EQ(result.getMessage(), c.message);
        EXPECT_EQ(result.getDetail(), c.detail);
        EXPECT_EQ(deviceCodeOf(result), c.code);
    }
}

TEST(RUDEPacketTest, OkChecksAcceptWhatTheyAskFor)
{
    // validateAsOkResponse wants the exact size. validateAsOkResponseMaxSize accepts every size
    // from 0 up to the maximum inclusive, checked here from 0 to 16.
    EXPECT_TRUE(RUDEPacket::createOkResponse(1, 0x10, Bytes{1, 2, 3, 4}).validateAsOkResponse(0x10, 4).isOk());
    for (std::size_t size = 0; size <= 16; ++size) {
        EXPECT_TRUE(RUDEPacket::createOkResponse(1, 0, Bytes(size, 7)).validateAsOkResponseMaxSize(0, 16).isOk())
            << size;
    }
    // The payload of an error answer is not looked at.
    const RUDEPacket withPayload = RUDEPacket::createPacket(4, 1, 0x10, Bytes{1, 2});
    // Status 4 with two payload bytes, against an expected size of 0, reports the status and not
    // the size. The error status is therefore checked before any size rule.
    EXPECT_EQ(withPayload.validateAsOkResponse(0x10, 0).getDetail(),
              "RUDE response error code: 0x04 - WRONG ADDRESS address: 0x00000010");
}

// The status table: the name printed for each error status and the device code it carries.
TEST(RUDEPacketTest, ErrorStatusesCarryTheirNamesAndCodes)
{
    // status is the raw status byte, name is the text printed after " - " in the detail, and code
    // is the device code that status maps to.
    struct Row {
        std::uint8_t status;
        const char* name;
        int code;
    };
    const Row rows[] = {
        {1, "CAMERA NOT READY", 3}, {2, "UNKNOWN COMMAND", 2},        {3, "WRONG CHECKSUM", 2},
        {4, "WRONG ADDRESS", 4},    {5, "WRONG ARGUMENT COUNT", 2},   {6, "FLASH BURST ERROR", 2},
        {7, "OPERATION_UNAVAILABLE", 6}, {8, "INCORRECT VALUE", 5}, {9, "BUS ERROR", 6},
        {10, "FILE ERROR", 6},      {11, "FILE NOT OPEN", 6},
    };
    // Each status is checked both through rudeStatusToDeviceInfo and through the result of
    // validateAsOkResponse, so the table and the error path must agree.
    for (const Row& row : rows) {
        const auto status = static_cast<PacketStatus>(row.status);
        const VoidResult result = RUDEPacket::createErrorResponse(0, 0, status).validateAsOkResponse(0, 0);
        // Searching for " - NAME address" anchors the name between its separators, so extra words
        // or a different spelling do not match.
        EXPECT_NE(result.getDetail().find(std::string(" - ") + row.name + " address"), std::string::npos)
            << result.getDetail();
        EXPECT_EQ(deviceCodeOf(core::connection::rudeStatusToDeviceInfo(status)), row.code) << row.name;
        EXPECT_EQ(deviceCodeOf(result), row.code) << row.name;
    }
    // OK and 12, the first value past the table, map to no device info.
    EXPECT_EQ(core::connection::rudeStatusToDeviceInfo(PacketStatus::OK), nullptr);
    EXPECT_EQ(core::connection::rudeStatusToDeviceInfo(static_cast<PacketStatus>(12)), nullptr);
    // A status beyond the table is no response at all.
    EXPECT_EQ(RUDEPacket::createPacket(12, 0, 0, {}).validate().getDetail(), "invalid command/status: 0x0C");
}

} // namespace
