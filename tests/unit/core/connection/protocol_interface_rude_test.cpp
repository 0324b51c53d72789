/*
 * Drives the protocol client against an in-memory link whose peer is either a scripted function or
 * a simulated core, under a manual clock so every deadline and delay is measured exactly. The
 * fixture builds each request's replies from the decoded request. The tests then check packet-id
 * sequencing, logged frames, stale-answer dropping, how each failure is reported, deadline
 * accounting, the lost-connection count, payload limits, behaviour without a link and use from two
 * threads. A last test covers the status object's bounded error lists and its reset.
 */
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/protocol_interface_rude.h"
#include "core/base/time_source.h"
#include "sim/in_memory_link.h"
#include "sim/simulated_core.h"
#include "support/captured_log.h"

namespace {

using core::VoidResult;
using core::connection::deviceCodeOf;
using core::connection::ProtocolInterfaceRUDE;
using core::connection::RUDEPacket;
using core::connection::Status;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// One-second deadline for most requests here; the timeout details below, such as "link timed out:
// 1000 ms", follow from it.
constexpr std::chrono::nanoseconds oneSecond = 1s;

// The client on a scripted line: each request is answered by what `answer` builds from it.
class ProtocolClientTest : public ::testing::Test {
protected:
    using Answer = std::function<std::vector<sim::Reply>(const RUDEPacket& request)>;

    // Every test starts with the scripted link attached; tests that need the simulated core attach
    // a link to the core over it.
    void SetUp() override { client.setDataLink(link); }

    void answerWith(Answer answer)
    {
        // The peer gets the raw bytes the client wrote, parses them back into a packet and returns
        // a list of replies; each reply pairs a delay with its bytes, so {0, ...} arrives at once
        // and {300 ms, ...} only after the clock has moved 300 ms, as the stale-answer test
        // measures.
        link->setPeer([answer](std::span<const std::uint8_t> bytes) {
            return answer(RUDEPacket(Bytes(bytes.begin(), bytes.end())));
        });
    }

    // Every request answered as a correct core would, with `data` for reads.
    void answerCorrectly(Bytes data = {1, 2, 3, 4})
    {
        answerWith([data](const RUDEPacket& request) {
            // Only requests with command 0x80, the reads, get `data` back; every other command is
            // acknowledged with an empty payload.
            const Bytes payload = request.getCommand() == 0x80 ? data : Bytes{};
            return std::vector<sim::Reply>{{0, ok(request, payload)}};
        });
    }

    static Bytes ok(const RUDEPacket& request, const Bytes& payload)
    {
        // Echoing the request's packet id and address is what makes the client accept the answer
        // as its own.
        return RUDEPacket::createOkResponse(request.getPacketId(), request.getAddress(), payload).getPacketData();
    }

    VoidResult read4(std::uint32_t address = 0x10)
    {
        Bytes out(4);
        return client.read(out, address, oneSecond);
    }

    // Members are constructed in declaration order, so the log, the clock and its installer exist
    // before the client is built and outlive it.
    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    // Shared with the client, which records request counts and errors in it; tests read it back
    // afterwards.
    std::shared_ptr<Status> status = std::make_shared<Status>();
    ProtocolInterfaceRUDE client{status};
    std::shared_ptr<sim::InMemoryLink> link = std::make_shared<sim::InMemoryLink>();
};

TEST_F(ProtocolClientTest, PacketIdsRunOneToFifteenThenZeroAcrossAllRequestsAndLinks)
{
    sim::SimulatedCore core;
    core.bus().addDevice(0x30);
    client.setDataLink(sim::InMemoryLink::to(core));
    // Five different request kinds are cycled, so the id sequence is shown to be shared by all
    // commands and not kept per command.
    const std::function<VoidResult()> requests[] = {
        [&] { return read4(0x10); },
        [&] { return client.write(Bytes{1, 2, 3, 4}, 0x10, oneSecond); },
        [&] { return client.getFileSystemStat(oneSecond).toVoidResult(); },
        [&] { return client.writeBus(0x30, Bytes{1}, Bytes{2}, oneSecond); },
        [&] { return client.readBus(0x30, Bytes{1}, 1, oneSecond).toVoidResult(); },
    };
    // Seventeen requests cover one full wrap: ids 1 to 15, then 0, then 1 again.
    for (int i = 0; i < 17; ++i) {
        if (i == 9) {
            client.setDataLink(sim::InMemoryLink::to(core)); // a new link does not restart the ids
        }
        EXPECT_TRUE(requests[i % std::size(requests)]().isOk()) << i;
    }
    std::vector<int> ids;
    // The core records every request it saw, in arrival order, across both links it was reached
    // through.
    for (const RUDEPacket& request : core.requests()) {
        ids.push_back(request.getPacketId());
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}));
    // Every request counts once in the status, whichever link carried it.
    EXPECT_EQ(status->requestCount(), 17u);
}

TEST_F(ProtocolClientTest, ReadLogsBothFramesAndFillsTheBuffer)
{
    // Both the sent and the received frame are logged in full, each byte as hex followed by a
    // space, so the expected lines compare the frames byte for byte.
    answerCorrectly({9, 8, 7, 6});
    Bytes out(4);
    ASSERT_TRUE(client.read(out, 0x10, oneSecond).isOk());
    EXPECT_EQ(out, (Bytes{9, 8, 7, 6}));
    const std::string text = log.text();
    EXPECT_NE(text.find("[INFO] Read sending: 0xA1 0x80 0x10 0x00 0x00 0x00 0x01 0x04 0x36 \n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("[INFO] Read received: 0xA1 0x00 0x10 0x00 0x00 0x00 0x04 0x09 0x08 0x07 0x06 0xD3 \n"),
              std::string::npos)
        << text;
}

TEST_F(ProtocolClientTest, StaleAnswerToTheSameAddressIsDroppedWithinTheDeadline)
{
    answerCorrectly();
    // These two reads take ids 1 and 2.
    ASSERT_TRUE(read4().isOk());
    ASSERT_TRUE(read4().isOk());
    // The third request (id 3) first meets a late answer to request 2, then its own, later on.
    const RUDEPacket stale = RUDEPacket::createOkResponse(2, 0x10, Bytes{0, 0, 0, 0});
    answerWith([&](const RUDEPacket& request) {
        return std::vector<sim::Reply>{{0, stale.getPacketData()}, {core::milliseconds(300), ok(request, {5, 6, 7, 8})}};
    });
    const core::TimePointNs start = clock.now();
    Bytes out(4);
    ASSERT_TRUE(client.read(out, 0x10, oneSecond).isOk());
    EXPECT_EQ(out, (Bytes{5, 6, 7, 8}));
    // Only the 300 ms delay of the second reply passed: the stale frame was discarded without
    // ending the wait.
    EXPECT_EQ(clock.now() - start, core::milliseconds(300));
    // No input was drained, since a dropped stale frame is not treated as a failure of the
    // exchange.
    EXPECT_EQ(link->dropCount(), 0u);
    EXPECT_NE(log.text().find("[WARNING] Response dropped: " + stale.toString() + " (expected packetId: 3)"),
              std::string::npos)
        << log.text();
}

// What one failed exchange returns, and whether the client then slept out the deadline and dropped
// waiting input (after a read failure or a bad frame) or returned at once.
TEST_F(ProtocolClientTest, FailedExchangesReportTheirCauseAndRecoverTheLine)
{
    using Link = sim::InMemoryLink;
    // Device info with code 2, attached to the injected line faults so deviceCodeOf reports 2 for
    // them.
    const auto transferError = core::connection::ResultDeviceInfo::get(2);
    struct Case {
        const char* name;
        std::function<void(Link&)> script; // prepares the line for one read of 4 bytes at 0x10
        const char* message;
        std::string detail;
        int code;
        // True when the read used up the full 1000 ms and the link dropped its pending input
        // exactly once.
        bool sleptOutAndDrained;
        const char* logLine;
    };
    // Turns a function from request to reply bytes into a script that answers each request once,
    // with no delay.
    const auto answer = [](std::function<Bytes(const RUDEPacket&)> reply) {
        return [reply](Link& line) {
            line.setPeer([reply](std::span<const std::uint8_t> bytes) {
                return std::vector<sim::Reply>{{0, reply(RUDEPacket(Bytes(bytes.begin(), bytes.end())))}};
            });
        };
    };
    const Case cases[] = {
        {"error status", answer([](const RUDEPacket& r) {
             return RUDEPacket::createErrorResponse(r.getPacketId(), 0x10, RUDEPacket::Status::CAMERA_NOT_READY)
                 .getPacketData();
         }),
         "Read error!", "RUDE response error code: 0x01 - CAMERA NOT READY address: 0x00000010", 3, false, nullptr},
        {"wrong payload size", answer([](const RUDEPacket& r) {
             return RUDEPacket::createOkResponse(r.getPacketId(), 0x10, Bytes{1, 2}).getPacketData();
         }),
         "Read error!", "RUDE response data size: 2 expected: 4 address: 0x00000010", 2, false, nullptr},
        {"stale answer to another address", answer([](const RUDEPacket& r) {
             // Both id and address differ from the request; the address mismatch is what gets
             // reported, and the client then waits out the deadline.
             return RUDEPacket::createOkResponse(r.getPacketId() + 5, 0x20, Bytes{1, 2, 3, 4}).getPacketData();
         }),
         "Read error!", "invalid RUDE - response address: 0x00000020 expected: 0x00000010", 2, true,
         "(expected packetId: 1 address: 0x00000010 dataSize: 4)"},
        {"bad checksum", answer([](const RUDEPacket& r) {
             Bytes bytes = RUDEPacket::createOkResponse(r.getPacketId(), 0x10, Bytes{0, 0, 0, 0}).getPacketData();
             // The last byte is the checksum the client verifies; zeroing it makes the frame
             // invalid.
             bytes.back() = 0;
             return bytes;
         }),
         "Read error!", "invalid checksum: 0 calculated: 181", 2, true, "[WARNING] Invalid response: "},
        {"garbage header", answer([](const RUDEPacket&) { return Bytes{0x51, 0, 0, 0, 0, 0, 0, 0}; }), "Read error!",
         "invalid synchronization value: 0x50 expected: 0xA0", 2, true,
         "[WARNING] Read received: 0x51 0x00 0x00 0x00 0x00 0x00 0x00 0x00  (expectedDataSize NOK)"},
        {"frame cut short", answer([](const RUDEPacket& r) {
             Bytes bytes = RUDEPacket::createOkResponse(r.getPacketId(), 0x10, Bytes{1, 2, 3, 4}).getPacketData();
             // Only 8 bytes of a longer frame arrive, so the client keeps waiting for the rest
             // until the deadline.
             bytes.resize(8);
             return bytes;
         }),
         "Read error!", "link timed out: 1000 ms", 1, true,
         "[INFO] Read received: 0xA1 0x00 0x10 0x00 0x00 0x00 0x04 0x01 \n"},
        {"silence", [](Link&) {}, "Read error!", "link timed out: 1000 ms", 1, true,
         "[WARNING] Straight no responses: 1x"},
        {"line fault while reading",
         [&](Link& line) { line.failNextRead(VoidResult::createError("Read error", "uart short", transferError)); },
         "Read error!", "uart short", 2, true, nullptr},
        {"sending fails",
         [&](Link& line) { line.failNextWrite(VoidResult::createError("Write error", "uart gone", transferError)); },
         "Write error", "uart gone", 2, false, nullptr},
    };
    // Each case uses a fresh link, client and status so no pending input, error or packet id
    // carries over; logStart limits the log search to what this case wrote.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t logStart = log.text().size();
        auto line = std::make_shared<Link>();
        c.script(*line);
        const auto statistics = std::make_shared<Status>();
        ProtocolInterfaceRUDE fresh(statistics);
        fresh.setDataLink(line);

        const core::TimePointNs start = clock.now();
        Bytes out(4);
        const VoidResult result = fresh.read(out, 0x10, oneSecond);
        EXPECT_EQ(result.getMessage(), c.message);
        EXPECT_EQ(result.getDetail(), c.detail);
        EXPECT_EQ(deviceCodeOf(result), c.code);
        // Failures that leave the line in an unknown state (a bad or foreign frame, silence, a
        // read fault) cost the full second; an error answer, a wrong size or a send failure
        // returns at once.
        EXPECT_EQ(clock.now() - start, c.sleptOutAndDrained ? core::milliseconds(1000) : 0);
        EXPECT_EQ(line->dropCount(), c.sleptOutAndDrained ? 1u : 0u);
        const std::size_t errors = statistics->sendErrors().entries().size() +
                                   statistics->receiveErrors().entries().size() +
                                   statistics->responseErrors().entries().size();
        // Exactly one of the send, receive and response error lists recorded the failure.
        EXPECT_EQ(errors, 1u);
        if (c.logLine != nullptr) {
            EXPECT_NE(log.text().find(c.logLine, logStart), std::string::npos) << log.text().substr(logStart);
        }
    }
}

TEST_F(ProtocolClientTest, DeadlineStartsBeforeSending)
{
    // Sending takes 600 ms and the answer comes 500 ms later: 1.1 s is over the 1 s budget.
    link->setWriteDuration(core::milliseconds(600));
    answerWith([](const RUDEPacket& request) {
        return std::vector<sim::Reply>{{core::milliseconds(500), ok(request, {1, 2, 3, 4})}};
    });
    // The deadline counts from before the write, so 600 ms of sending leave 400 ms to wait and the
    // answer at 500 ms misses it.
    const VoidResult late = read4();
    EXPECT_EQ(late.getDetail(), "link timed out: 400 ms");
    EXPECT_EQ(deviceCodeOf(late), 1);

    // The 600 ms write duration still applies: 600 plus 300 is 900 ms, inside the second.
    answerWith([](const RUDEPacket& request) {
        return std::vector<sim::Reply>{{core::milliseconds(300), ok(request, {1, 2, 3, 4})}};
    });
    EXPECT_TRUE(read4().isOk());
}

TEST_F(ProtocolClientTest, ThreeSilentExchangesInARowMeanTheConnectionIsLost)
{
    const auto transferError = core::connection::ResultDeviceInfo::get(2);

    // The peer is unset, so these reads time out and the silent count reaches 1, then 2.
    EXPECT_FALSE(read4().isOk());
    EXPECT_FALSE(read4().isOk());
    EXPECT_FALSE(client.isConnectionLost());
    // A line fault other than silence neither counts nor resets the count.
    link->failNextRead(VoidResult::createError("Read error", "short", transferError));
    EXPECT_FALSE(read4().isOk());
    EXPECT_FALSE(client.isConnectionLost());
    EXPECT_FALSE(read4().isOk());
    // This read is the third silent one in the count, which sets the flag.
    EXPECT_TRUE(client.isConnectionLost());
    EXPECT_FALSE(read4().isOk());

    // An answer resets the count but not the flag; only attaching a link clears it.
    answerCorrectly();
    EXPECT_TRUE(read4().isOk());
    EXPECT_TRUE(client.isConnectionLost());
    // An empty peer makes the line silent again; the count restarts at 1 while the flag stays set.
    link->setPeer({});
    EXPECT_FALSE(read4().isOk());

    const std::string text = log.text();
    std::vector<std::string> lines;
    // Collects every "Straight" log line, up to its newline, in the order written.
    for (std::size_t at = text.find("Straight"); at != std::string::npos; at = text.find("Straight", at + 1)) {
        lines.push_back(text.substr(at, text.find('\n', at) - at));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Straight no responses: 1x", "Straight no responses: 2x",
                         "Straight no responses: 3x - connection lost", "Straight no responses: 4x - connection lost",
                         "Straight no responses: 1x"}));

    // Reattaching even the same link clears the flag; setConnectionLost sets it directly.
    client.setDataLink(link);
    EXPECT_FALSE(client.isConnectionLost());
    client.setConnectionLost();
    EXPECT_TRUE(client.isConnectionLost());
}

TEST_F(ProtocolClientTest, PayloadSizeFollowsTheLink)
{
    const struct {
        std::uint64_t packetSize;
        std::uint32_t payload;
    } cases[] = {{7, 0}, {8, 0}, {9, 1}, {100, 92}, {263, 255}, {264, 255}, {UINT64_MAX, 255}};
    for (const auto& c : cases) {
        link->setMaxPacketSize(c.packetSize);
        EXPECT_EQ(client.maxPayloadSize(), c.payload) << c.packetSize;
    }
    // With no link there is no packet size, so the payload limit is 0.
    client.setDataLink(nullptr);
    EXPECT_EQ(client.maxPayloadSize(), 0u);
}

// A span beyond one payload cannot be asked for in one request: it is refused and nothing is sent.
TEST_F(ProtocolClientTest, OversizedReadsAndWritesAreRefusedUnsent)
{
    answerCorrectly();
    struct Case {
        std::uint64_t packetSize;
        std::size_t size;
        std::string readDetail;
        std::string writeDetail;
    };
    // Each size is one over the payload the link allows: 256 against 255, 93 against 92, 1 against
    // 0.
    const Case cases[] = {
        {UINT64_MAX, 256, "data size: 256 max: 255", "data size: 256 max: 255"},
        {100, 93, "data size: 93 max: 92", "data size: 93 max: 92"},
        {8, 1, "data size: 1 max: 0", "data size: 1 max: 0"},
    };
    for (const Case& c : cases) {
        link->setMaxPacketSize(c.packetSize);
        Bytes buffer(c.size, 0xEE);
        const VoidResult read = client.read(buffer, 0x10, oneSecond);
        EXPECT_EQ(read.getMessage(), "Unable to read!");
        EXPECT_EQ(read.getDetail(), c.readDetail);
        // An argument refusal carries no specific info, unlike failures that came from the line.
        EXPECT_EQ(read.getSpecificInfo(), nullptr);
        const VoidResult write = client.write(buffer, 0x10, oneSecond);
        EXPECT_EQ(write.getMessage(), "Unable to write!");
        EXPECT_EQ(write.getDetail(), c.writeDetail);
    }
    // No refused call reached the link or counted as a request.
    EXPECT_TRUE(link->writes().empty());
    EXPECT_EQ(status->requestCount(), 0u);

    // The largest span still goes out as one request.
    link->setMaxPacketSize(100);
    // 92 is exactly the payload of a 100-byte frame.
    Bytes largest(92, 1);
    EXPECT_TRUE(client.write(largest, 0x10, oneSecond).isOk());
    EXPECT_EQ(link->writes().size(), 1u);
}

TEST_F(ProtocolClientTest, WithoutALinkNothingIsSent)
{
    ProtocolInterfaceRUDE detached(status);
    // A read of nothing still fails without a link, while a write of nothing succeeds.
    Bytes empty;
    const VoidResult read = detached.read(empty, 0x10, oneSecond);
    EXPECT_EQ(read.getMessage(), "Unable to read - no connection!");
    EXPECT_EQ(read.getDetail(), "no datalink interface");
    EXPECT_EQ(deviceCodeOf(read), 0);
    EXPECT_TRUE(detached.write(empty, 0x10, oneSecond).isOk());
    const VoidResult write = detached.write(Bytes{1}, 0x10, oneSecond);
    EXPECT_EQ(write.getMessage(), "Unable to write - no connection!");
    EXPECT_EQ(deviceCodeOf(write), 0);
    EXPECT_EQ(status->requestCount(), 0u);

    answerCorrectly();
    // With a link, reading zero bytes succeeds and nothing is written to the line.
    EXPECT_TRUE(client.read(empty, 0x10, oneSecond).isOk());
    EXPECT_TRUE(link->writes().empty());
}

TEST_F(ProtocolClientTest, ConcurrentCallersGetTheirOwnAnswers)
{
    sim::SimulatedCore core;
    client.setDataLink(sim::InMemoryLink::to(core));
    constexpr int perThread = 50;
    // The latch releases both workers together so their requests interleave on the one client.
    std::latch start(2);
    // Each worker uses its own address and its own values, so a read that got the other thread's
    // answer would fail the comparison.
    auto worker = [&](std::uint32_t address, std::uint8_t value) {
        start.arrive_and_wait();
        for (int i = 0; i < perThread; ++i) {
            const Bytes data(4, static_cast<std::uint8_t>(value + i));
            ASSERT_TRUE(client.write(data, address, oneSecond).isOk());
            Bytes back(4);
            ASSERT_TRUE(client.read(back, address, oneSecond).isOk());
            ASSERT_EQ(back, data);
        }
    };
    std::thread first(worker, 0x10, 0);
    std::thread second(worker, 0x20, 100);
    first.join();
    second.join();
    // 50 writes and 50 reads per worker, two workers: 200 requests.
    EXPECT_EQ(status->requestCount(), 4u * perThread);
}

TEST(ConnectionStatusTest, ErrorListsKeepTheLatest200)
{
    Status status;
    // 201 errors into a list of 200: the oldest, detail "1", is dropped and counted.
    for (int i = 1; i <= 201; ++i) {
        status.addResponseError(VoidResult::createError("Read error!", std::to_string(i)));
    }
    status.incrementRequestCount();
    status.incrementBurstCount();
    const Status::ErrorList errors = status.responseErrors();
    ASSERT_EQ(errors.entries().size(), 200u);
    EXPECT_EQ(errors.droppedCount(), 1u);
    EXPECT_EQ(errors.entries().front().getDetail(), "2");
    EXPECT_EQ(errors.entries().back().getDetail(), "201");
    EXPECT_TRUE(status.receiveErrors().entries().empty());

    // reset empties the lists and zeroes the dropped count and both counters.
    status.reset();
    EXPECT_TRUE(status.responseErrors().entries().empty());
    EXPECT_EQ(status.responseErrors().droppedCount(), 0u);
    EXPECT_EQ(status.requestCount(), 0u);
    EXPECT_EQ(status.burstCount(), 0u);
}

} // namespace
