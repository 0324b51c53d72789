// The two connect loops with a controlled port list and scripted connects (no real port is probed):
// the order of models and of port/rate tries, the restore of the previous model, cancellation, and
// the exact messages.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/format.h"
#include "core/base/progress_notifier.h"
#include "core/targets/connect_attempts.h"
#include "support/progress_recorder.h"

namespace {

using core::VoidResult;
using core::connection::SerialPortInfo;

// Builds a port record with a /dev/ path; vendor and product stay 0 except where a test gives
// them.
SerialPortInfo portRecord(const std::string& name, std::uint16_t vendor = 0, std::uint16_t product = 0)
{
    return SerialPortInfo("/dev/" + name, name, "", vendor, product);
}

// Attempts run in the given order (targets 2, 0, 1) and each target is activated before its try.
// When every try fails, target 1, passed as the previous target, is activated once more. Each
// failure's message, not its detail, is joined by newlines into the result's detail, but only when
// a message list is passed.
TEST(ConnectFirstTargetTest, TriesInOrderAndRestoresThePreviousTargetOnlyWhenAllFail)
{
    struct Case {
        const char* name;
        // Indexed by attempt position, not by target number.
        std::vector<bool> succeeds; // per attempt
        bool withList;
        std::vector<int> activations;
        VoidResult result;
    };
    const Case cases[] = {
        {"first connects", {true, true, true}, true, {2}, VoidResult::createOk()},
        {"third connects", {false, false, true}, true, {2, 0, 1}, VoidResult::createOk()},
        {"all fail", {false, false, false}, true, {2, 0, 1, 1},
         VoidResult::createError("Connect failed.", "message 2\nmessage 0\nmessage 1")},
        {"all fail without a list", {false, false, false}, false, {2, 0, 1, 1},
         VoidResult::createError("Connect failed.", "")},
    };
    for (const Case& c : cases) {
        std::vector<int> activations;
        std::vector<core::ConnectAttempt> attempts;
        const int order[] = {2, 0, 1};
        for (std::size_t i = 0; i < 3; ++i) {
            const int index = order[i];
            const bool ok = c.succeeds[i];
            // Each attempt captures its own target and outcome. The detail "detail" never shows up
            // in any expected result.
            attempts.push_back({index, [index, ok] {
                                    return ok ? VoidResult::createOk()
                                              : VoidResult::createError(core::format("message {}", index), "detail");
                                }});
        }
        std::vector<std::string> messages;
        const VoidResult result = core::connectFirstTarget(
            attempts, [&](int index) { activations.push_back(index); }, 1, c.withList ? &messages : nullptr);
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(activations, c.activations) << c.name;
    }
}

// Runs scanPortsForTargets with a scripted connect. Each try records its port and bit rate, runs
// the onTry hook, and succeeds only for the pair given as connects; the default pair ("", 0)
// matches no try.
class PortScanTest : public ::testing::Test {
protected:
    // Every try fails with the three models' messages as its detail, unless it is the one to connect.
    VoidResult scan(const std::vector<SerialPortInfo>& ports, std::pair<std::string, int> connects = {})
    {
        return core::scanPortsForTargets(ports, notifier->getProgressSequence(),
                                         [&, connects](const SerialPortInfo& p, core::Baudrate::Item baudrate,
                                                       core::ProgressController, std::vector<std::string>* messages) {
                                             const int bitRate = core::baudrateToBitRate(baudrate);
                                             tries.emplace_back(p.portName, bitRate);
                                             if (onTry) {
                                                 onTry();
                                             }
                                             if (std::pair(p.portName, bitRate) == connects) {
                                                 return VoidResult::createOk();
                                             }
                                             // The expected results only ever show the returned
                                             // detail, never this pushed entry.
                                             messages->push_back("unused");
                                             // Its detail is what a one-port failure repeats per
                                             // rate, prefixed with "baudrate N: ".
                                             return VoidResult::createError("Connect failed.", "z\nd\nr");
                                         });
    }

    // Takes the recorded events and drops sequence and taskFinished entries, so counts cover only
    // started, message and text events.
    std::vector<std::string> reported()
    {
        std::vector<std::string> events = recorder.take();
        std::erase_if(events, [](const std::string& e) { return e.starts_with("sequence") || e == "taskFinished"; });
        return events;
    }

    std::shared_ptr<core::ProgressNotifier> notifier = core::ProgressNotifier::create();
    testing_support::ProgressRecorder recorder{*notifier};
    std::vector<std::pair<std::string, int>> tries;
    std::function<void()> onTry;
};

// Rates form the outer loop (3000000, 921600, 115200) and the three sorted ports the inner one,
// giving 9 tries.
TEST_F(PortScanTest, TriesRatesOuterAndListedPortsInner)
{
    // As the port list orders them: the USB bridge first, then by name descending.
    std::vector<SerialPortInfo> ports{portRecord("COM1"), portRecord("COM10"), portRecord("COM3", 0x0403, 0x6015)};
    // Sorting puts COM3, the record with vendor 0x0403 and product 0x6015, first, followed by
    // COM10 and COM1.
    core::connection::sortSerialPorts(ports);

    EXPECT_EQ(scan(ports), VoidResult::createError("Error, unable to connect to any port.", ""));
    const std::vector<std::pair<std::string, int>> expected{
        {"COM3", 3000000}, {"COM10", 3000000}, {"COM1", 3000000}, {"COM3", 921600}, {"COM10", 921600},
        {"COM1", 921600},  {"COM3", 115200},   {"COM10", 115200}, {"COM1", 115200},
    };
    EXPECT_EQ(tries, expected);
    const std::vector<std::string> events = reported();
    // 11 = one started event + one "Trying port" message per try (9) + the final error text.
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events.front(), "started Connecting to UART port(s). c");
    EXPECT_EQ(events[1], "message Trying port COM3, 3000000 bps");
    EXPECT_EQ(events.back(), "text Error, unable to connect to any port.");
}

// The failure message depends on the port count. No ports gives "no ports available" with no try.
// One port gives "Connect failed." with a per-rate detail joined by newlines. Two or more give
// "unable to connect to any port" with an empty detail.
TEST_F(PortScanTest, FailureNamesThePortCount)
{
    EXPECT_EQ(scan({}), VoidResult::createError("Error, no ports available.", ""));
    EXPECT_TRUE(tries.empty());
    EXPECT_EQ(scan({portRecord("ttyUSB0")}),
              VoidResult::createError("Connect failed.",
                                      "baudrate 3000000: z\nd\nr\nbaudrate 921600: z\nd\nr\nbaudrate 115200: z\nd\nr"));
    EXPECT_EQ(scan({portRecord("ttyUSB0"), portRecord("ttyUSB1")}),
              VoidResult::createError("Error, unable to connect to any port.", ""));
}

TEST_F(PortScanTest, StopsAtTheFirstConnect)
{
    // A at 3000000 fails, then B at 3000000 connects, so the scan stops after 2 tries.
    EXPECT_EQ(scan({portRecord("A"), portRecord("B")}, {"B", 3000000}), VoidResult::createOk());
    EXPECT_EQ(tries.size(), 2u);
}

// A cancel ends the scan, which has then failed for its port list unless a try had connected: the
// caller must not go on as if a core answered.
TEST_F(PortScanTest, ACancelBeforeAnyConnectIsTheScansFailure)
{
    // Where the cancel lands: before scanning, on the first message, or inside the first scripted
    // try.
    enum class Cancel { BeforeTheScan, OnTheFirstMessage, DuringTheFirstTry };
    struct Case {
        const char* name;
        std::vector<SerialPortInfo> ports;
        Cancel cancel;
        std::pair<std::string, int> connects;
        VoidResult result;
        std::size_t tries;
    };
    const std::vector<SerialPortInfo> one{portRecord("A")};
    const std::vector<SerialPortInfo> two{portRecord("A"), portRecord("B")};
    const VoidResult noneOfSeveral = VoidResult::createError("Error, unable to connect to any port.", "");
    const Case cases[] = {
        {"before, no ports", {}, Cancel::BeforeTheScan, {}, VoidResult::createError("Error, no ports available.", ""), 0},
        {"before, one port", one, Cancel::BeforeTheScan, {}, VoidResult::createError("Connect failed.", ""), 0},
        {"before, two ports", two, Cancel::BeforeTheScan, {}, noneOfSeveral, 0},
        {"on the message, one port", one, Cancel::OnTheFirstMessage, {}, VoidResult::createError("Connect failed.", ""),
         0},
        {"on the message, two ports", two, Cancel::OnTheFirstMessage, {}, noneOfSeveral, 0},
        // The detail holds the try that the cancel cut short.
        {"during a failing try, one port", one, Cancel::DuringTheFirstTry, {},
         VoidResult::createError("Connect failed.", "baudrate 3000000: z\nd\nr"), 1},
        {"during a failing try, two ports", two, Cancel::DuringTheFirstTry, {}, noneOfSeveral, 1},
        // The target that connected stays connected.
        {"during a try that connects", two, Cancel::DuringTheFirstTry, {"A", 3000000}, VoidResult::createOk(), 1},
    };
    for (const Case& c : cases) {
        // Notifier, tries and hook are reset per case so nothing from a previous case fires here.
        notifier = core::ProgressNotifier::create();
        tries.clear();
        onTry = {};
        testing_support::ProgressRecorder events{*notifier};
        // A sequence of the notifier lives before the cancel, so the cancel marks the scan's sequence.
        const core::ProgressController sequence = notifier->getProgressSequence();
        // Disconnects the message handler when the iteration ends, so it cannot cancel a later
        // case.
        boost::signals2::scoped_connection cancelOnMessage;
        switch (c.cancel) {
        case Cancel::BeforeTheScan:
            notifier->cancel();
            break;
        case Cancel::OnTheFirstMessage:
            // Cancels as the first "Trying port" message goes out; the expected try count of 0
            // shows the scan ends before that try runs.
            cancelOnMessage = notifier->messageSent.connect([this](const std::string&) { notifier->cancel(); });
            break;
        case Cancel::DuringTheFirstTry:
            // Cancels from inside the first try after it has been recorded, so exactly one try
            // counts. If that try connects, the result is still Ok.
            onTry = [this] { notifier->cancel(); };
            break;
        }
        EXPECT_EQ(scan(c.ports, c.connects), c.result) << c.name;
        EXPECT_EQ(tries.size(), c.tries) << c.name;
        // A scan cancelled before its first message reports no try; a failed one shows its error.
        const std::vector<std::string> reported = events.take();
        const auto messages = std::count_if(reported.begin(), reported.end(),
                                            [](const std::string& e) { return e.starts_with("message"); });
        // At most one message: none when cancelled before the scan or when there are no ports,
        // otherwise only the first try's.
        EXPECT_EQ(messages, c.cancel == Cancel::BeforeTheScan || c.ports.empty() ? 0 : 1) << c.name;
        if (!c.result.isOk()) {
            // Every failed result must also appear as a text event carrying its message.
            EXPECT_NE(std::find(reported.begin(), reported.end(), "text " + c.result.getMessage()), reported.end())
                << c.name;
        }
    }
}

} // namespace
