// The generic link's read, write and drain procedures with scripted transfer steps on the manual
// clock: the outcomes a pseudo-terminal cannot be made to produce on demand (a step that ends early
// without error, a non-fatal port error, input that never pauses).

#include <deque>
#include <string>
#include <vector>

#include <boost/asio/error.hpp>
#include <gtest/gtest.h>

#include "core/connection/asio_data_link.h"
#include "core/connection/result_device_info.h"
#include "core/base/time_source.h"
#include "support/captured_log.h"

namespace {

using core::VoidResult;
using core::connection::deviceCodeOf;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// One transfer step: what it moves, how it ends and how long it takes on the clock.
struct LinkStep {
    // The defaults make a step that moves c bytes at once, with no error, no time-out flag and no
    // clock time.
    LinkStep(std::uint64_t c, boost::system::error_code e = {}, bool t = false, std::chrono::nanoseconds d = 0ns)
        : count(c), error(e), timedOut(t), takes(d)
    {
    }

    std::uint64_t count;
    boost::system::error_code error;
    // Returned by take as the result of readSome or writeSome.
    bool timedOut;
    std::chrono::nanoseconds takes;
};

// Answers the generic link's port steps from a script. Each readSome or writeSome call consumes
// the next LinkStep, advances the shared manual clock by its duration and records the per-step
// timeout the link asked for. The tests use this to count steps and check the time budgets of
// read, write and drain.
class ScriptedLink : public core::connection::AsioDataLinkWithBaudrateAndStreamSource {
public:
    ScriptedLink(core::ManualTimeSource& clock, std::deque<LinkStep> steps)
        : AsioDataLinkWithBaudrateAndStreamSource(1), clock_(clock), steps_(std::move(steps))
    {
    }

    bool isOpen() override { return true; }
    std::uint64_t maxPacketSize() override { return UINT64_MAX; }
    core::ValueResult<core::Baudrate::Item> getBaudrate() override { return core::Baudrate::B_9600; }
    VoidResult setBaudrate(core::Baudrate::Item) override { return VoidResult::createOk(); }
    void close() override {}
    // Only end of file counts as fatal, so every other scripted error leaves the port usable.
    bool isFatalError(const boost::system::error_code& error) override { return error == boost::asio::error::eof; }
    core::ValueResult<std::shared_ptr<core::IStream>> createStream() override { return {"none", ""}; }

    std::size_t stepsTaken = 0;
    std::vector<std::chrono::nanoseconds> stepTimeouts;

protected:
    bool readSome(std::chrono::nanoseconds timeout, std::span<std::uint8_t> data, boost::system::error_code& error,
                  std::uint64_t& count) override
    {
        // Filling the span with 0xEE makes the bytes that were read or dropped recognisable in the
        // log.
        std::fill(data.begin(), data.end(), std::uint8_t{0xEE});
        return take(timeout, error, count);
    }
    bool writeSome(std::chrono::nanoseconds timeout, std::span<const std::uint8_t>, boost::system::error_code& error,
                   std::uint64_t& count) override
    {
        return take(timeout, error, count);
    }

private:
    bool take(std::chrono::nanoseconds timeout, boost::system::error_code& error, std::uint64_t& count)
    {
        ++stepsTaken;
        stepTimeouts.push_back(timeout);
        // Past the script the input never pauses: a full drain buffer each millisecond.
        const LinkStep step = steps_.empty() ? LinkStep{256, {}, false, 1ms} : steps_.front();
        if (!steps_.empty()) {
            steps_.pop_front();
        }
        // Moving the shared clock is what lets the link's deadline expire: a step taking 31 ms
        // passes a 30 ms deadline.
        clock_.advance(step.takes.count());
        error = step.error;
        count = step.count;
        return step.timedOut;
    }

    core::ManualTimeSource& clock_;
    std::deque<LinkStep> steps_;
};

class AsioDataLinkTest : public ::testing::Test {
protected:
    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    // It is declared after clock, so it is built from it and removed before it.
    core::ScopedTimeSource installed{clock};
};

TEST_F(AsioDataLinkTest, StepsAddUpToTheSpanOrEndInTheirError)
{
    const auto eof = make_error_code(boost::asio::error::eof);
    const auto refused = make_error_code(boost::system::errc::operation_not_supported);
    const struct {
        const char* name;
        std::deque<LinkStep> steps;
        const char* message;
        const char* detail;
        std::int32_t code;
        bool connectionError;
    } cases[] = {
        {"two steps fill the span", {{3}, {5}}, "OK", "", -1, false},
        {"a step ends early and the deadline passes", {{3, {}, false, 31ms}}, "Read error", "uart timed out: 30 ms", 2,
         false},
        {"nothing arrives", {{0, {}, true, 31ms}}, "Read error", "uart timed out: 30 ms", 1, false},
        {"a port error that leaves the port usable", {{2}, {0, refused}}, "Read error",
         "uart Asio(Operation not supported): 95", 2, false},
        {"the port is gone", {{0, eof}}, "Read error", "uart Asio(End of file): 2", 0, true},
    };
    // Each case reads 8 bytes with a 30 ms deadline. Steps of 3 and 5 bytes fill the span. A step
    // of 3 bytes taking 31 ms passes the deadline with code 2, while a flagged time-out gives code
    // 1. A non-fatal error gives code 2, and only end of file sets the connection error, with code
    // 0.
    for (const auto& c : cases) {
        ScriptedLink link(clock, c.steps);
        Bytes buffer(8);
        const VoidResult result = link.read(buffer, 30ms);
        EXPECT_EQ(result.getMessage(), c.message) << c.name;
        EXPECT_EQ(result.getDetail(), c.detail) << c.name;
        EXPECT_EQ(deviceCodeOf(result), c.code) << c.name;
        EXPECT_EQ(link.hasConnectionError(), c.connectionError) << c.name;
        // The link takes no further step once the span is full, an error arrives or the deadline
        // has passed.
        EXPECT_EQ(link.stepsTaken, c.steps.size()) << c.name;
    }

    // Once the port is gone, every later port error of the link carries code 0; time-outs keep theirs.
    ScriptedLink link(clock, {{0, eof}, {0, refused}, {0, {}, true, 31ms}});
    Bytes buffer(4);
    link.read(buffer, 30ms);
    // The refused step is not fatal by itself, yet it reports code 0 because of the earlier end of
    // file.
    const VoidResult later = link.write(buffer, 30ms);
    EXPECT_EQ(later.getMessage(), "Write error");
    EXPECT_EQ(deviceCodeOf(later), 0);
    // The third step's time-out keeps code 1 and is logged with its 4 bytes and the 31 ms it took.
    EXPECT_EQ(deviceCodeOf(link.write(buffer, 30ms)), 1);
    EXPECT_NE(log.text().find("[WARNING] timed out written: 4B 31ms"), std::string::npos) << log.text();
}

TEST_F(AsioDataLinkTest, DrainStopsAtTheFirstStepWithoutInput)
{
    // The first step brings 3 bytes and the second none; the drain stops there, inside its budget
    // and without the time-out warning.
    ScriptedLink link(clock, {{3, {}, true, 1ms}, {0, {}, true, 1ms}});
    link.dropPendingData();
    EXPECT_EQ(link.stepsTaken, 2u);
    const std::string text = log.text();
    EXPECT_NE(text.find("[DEBUG] dropped: 3B [0xee, 0xee, 0xee]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[DEBUG] dropped: 0B \n"), std::string::npos) << text;
    EXPECT_EQ(text.find("drop pending data timed out"), std::string::npos) << text;
}

TEST_F(AsioDataLinkTest, DrainUnderEndlessInputStopsAtItsBudget)
{
    ScriptedLink link(clock, {});
    link.dropPendingData();

    // Steps of 1 ms each: the 100 ms deadline has passed after the 101st.
    EXPECT_EQ(link.stepsTaken, 101u);
    // Each drain step is given 1 ms to wait.
    for (const auto timeout : link.stepTimeouts) {
        ASSERT_EQ(timeout, 1ms);
    }
    EXPECT_NE(log.text().find("[WARNING] drop pending data timed out: 101ms"), std::string::npos) << log.text();
}

} // namespace
