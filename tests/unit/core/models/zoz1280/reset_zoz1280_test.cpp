// Reset, factory default and reconnect of the 1280-class core through the second plug-in, against
// the simulated core on the fake clock: the recorded link, the waits, the 10 s reconnect deadline and
// the progress the operation reports.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/progress_notifier.h"
#include "core/connection/result_device_info.h"
#include "support/in_process_dev_oradiz.h"
#include "support/progress_recorder.h"
#include "zoz1280_fixture.h"
#include "sim/outcome.h"

namespace {

using core::PropertiesZoz1280;
using core::VoidResult;
using core::connection::VezDevice;

using sim::TRIGGER_ADDRESS;
// These are the words the simulated core restarts on. resetCore triggers the first and
// resetToFactoryDefault the second, as the single restart per case shows.
constexpr std::uint32_t SOFTWARE_RESET_ZOZ1280 = 0x1;
constexpr std::uint32_t FACTORY_DEFAULT_ZOZ1280 = 0x10;

class Zoz1280ResetTest : public testing_support::Zoz1280Fixture {
protected:
    // A fresh connection-state transaction is used on each call.
    VoidResult connectVez() { return set->connectVez(set->createConnectionStateTransaction(), device); }

    // The core restarts on the word and is silent for `downTime`.
    void restartsOn(std::uint32_t word, core::DurationNs downTime)
    {
        core.addRestart({TRIGGER_ADDRESS, word, downTime, std::nullopt, {}});
    }

    // The sub-tasks started and the messages sent, in order.
    std::vector<std::string> reported()
    {
        // take() drains the recorder, so each call sees only new events. Everything except the
        // started and message lines is dropped.
        std::vector<std::string> events = recorder.take();
        std::erase_if(events, [](const std::string& e) { return !e.starts_with("started") && !e.starts_with("message"); });
        return events;
    }

    testing_support::InProcessDevOradiz plugin{core};
    // The set reaches the simulated core only through `plugin`, so every connect attempt shows up
    // in plugin.opens.
    std::shared_ptr<PropertiesZoz1280> set = PropertiesZoz1280::create(core::Properties::Mode::DIRECT, nullptr, &plugin);
    std::shared_ptr<core::ProgressNotifier> notifier = core::ProgressNotifier::create();
    testing_support::ProgressRecorder recorder{*notifier};
    VezDevice device{"camera-7", 3, 9};
};

TEST_F(Zoz1280ResetTest, ConnectVezRecordsTheDeviceOnlyAfterASuccessfulAttach)
{
    auto withoutPlugin = PropertiesZoz1280::create(core::Properties::Mode::DIRECT, nullptr, nullptr);
    EXPECT_EQ(withoutPlugin->connectVez(withoutPlugin->createConnectionStateTransaction(), device),
              VoidResult::createError("Vez not accessible!", "devOradiz not loaded"));

    // A serial port is recorded first so the test can check that only a successful attach replaces
    // it with the Vez device.
    set->lastUartPort = core::connection::SerialPortInfo("/dev/ttyUSB0", "ttyUSB0", "", 0, 0);
    plugin.failures.push_back(VoidResult::createError("Open failed!", "no such device"));
    EXPECT_EQ(connectVez(), VoidResult::createError("Open failed!", "no such device"));
    plugin.emptyLink = true;
    EXPECT_EQ(connectVez(), VoidResult::createError("Connect failed.", "the plug-in opened no link"));
    plugin.emptyLink = false;
    // Status 0x1 makes the attach refuse the core as not ready. No device is recorded and the
    // serial port stays.
    setWord(sim::STATUS_WORD_ADDRESS_ZOZ1280, 0x1);
    EXPECT_EQ(connectVez(), VoidResult::createError("Device not ready!", "isReady: N"));
    EXPECT_FALSE(set->lastVezDevice.has_value());
    EXPECT_TRUE(set->lastUartPort.has_value());

    setWord(sim::STATUS_WORD_ADDRESS_ZOZ1280, sim::ADMIN_BIT_ZOZ1280);
    ASSERT_EQ(connectVez(), VoidResult::createOk());
    EXPECT_EQ(set->lastVezDevice, device);
    EXPECT_FALSE(set->lastUartPort.has_value());
    // Each of the four attempts opened the plug-in, the failed one included. The last open carried
    // the 1280x1024 frame at 30 frames per second.
    ASSERT_EQ(plugin.opens.size(), 4u);
    EXPECT_EQ(plugin.opens.back().device, device);
    EXPECT_EQ(plugin.opens.back().frameSize, (core::Size{1280, 1024}));
    EXPECT_EQ(plugin.opens.back().frameRate, 30);
    // Only a serial link has a rate.
    EXPECT_FALSE(set->getUartBaudrate().has_value());
}

TEST_F(Zoz1280ResetTest, ResetWithoutARecordedLinkWritesNothing)
{
    ASSERT_EQ(attach(*set), VoidResult::createOk());
    // attach() alone records no link, so the reset refuses before writing the trigger and the set
    // stays attached.
    EXPECT_EQ(set->resetCore(notifier->getProgressSequence()),
              VoidResult::createError("Reset failed!", "Unable to determine current connection."));
    EXPECT_EQ(requestsWith(Command::WRITE), 0u);
    EXPECT_NE(set->dataLink, nullptr);
}

TEST_F(Zoz1280ResetTest, RefusedTriggerLeavesTheSetAttached)
{
    ASSERT_EQ(connectVez(), VoidResult::createOk());
    // The refusal comes after the sub-task starts, so only its started line is reported.
    EXPECT_EQ(set->activateResetTriggerAndReconnect(core::ResetTrigger::RESET_TO_LOADER, "Activating trigger...",
                                                    notifier->getProgressSequence()),
              VoidResult::createError("Unsupported trigger.", "Trigger is not supported by the active target."));
    EXPECT_NE(set->dataLink, nullptr);
    EXPECT_EQ(requestsWith(Command::WRITE), 0u);
    EXPECT_EQ(reported(), (std::vector<std::string>{"started Activating trigger..."}));
}

TEST_F(Zoz1280ResetTest, ACancelEndsTheWaitsAndLeavesTheSetDetached)
{
    // The core never comes back; the caller gives up 2 s in, while the set waits for the restart.
    restartsOn(SOFTWARE_RESET_ZOZ1280, core::milliseconds(60'000));
    ASSERT_EQ(connectVez(), VoidResult::createOk());
    const core::TimePointNs start = clock.now();
    const core::ProgressController progress = notifier->getProgressSequence();
    // The cancel check reads the fake clock, so it turns true 2 s into the simulated restart wait.
    progress.getSequence()->setCancelCheck([&] { return clock.now() - start >= core::milliseconds(2000); });

    EXPECT_EQ(set->resetCore(progress), VoidResult::createError("Reset failed!", "User cancelled",
                                                                core::connection::ResultDeviceInfo::get(7)));
    EXPECT_LE(clock.now() - start, core::milliseconds(2100));
    EXPECT_EQ(core.restartCount(), 1u);
    EXPECT_EQ(set->dataLink, nullptr);
    // Only the first open happened, because the cancel at 2 s came before the first reconnect try
    // at 5 s.
    EXPECT_EQ(plugin.opens.size(), 1u);
}

struct ResetCase {
    const char* name;
    bool factoryDefault;
    core::DurationNs downTime;
    bool reconnects;
};

// This lets googletest print a case by its name.
void PrintTo(const ResetCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string caseName(const ::testing::TestParamInfo<ResetCase>& test)
{
    return test.param.name;
}

class Zoz1280ResetDeadlineTest : public Zoz1280ResetTest, public ::testing::WithParamInterface<ResetCase> {};

// The trigger's wait fails on a silent core (1 s); 5 s pass before the first try; the tries
// (each 1 s on a silent core plus a 250 ms pause) go on for 10 s after that.
TEST_P(Zoz1280ResetDeadlineTest, ReconnectsWhileTheDeadlineRuns)
{
    const ResetCase& c = GetParam();
    restartsOn(c.factoryDefault ? FACTORY_DEFAULT_ZOZ1280 : SOFTWARE_RESET_ZOZ1280, c.downTime);
    ASSERT_EQ(connectVez(), VoidResult::createOk());
    const core::TimePointNs start = clock.now();

    const VoidResult result = c.factoryDefault ? set->resetToFactoryDefault(notifier->getProgressSequence())
                                               : set->resetCore(notifier->getProgressSequence());

    EXPECT_EQ(core.restartCount(), 1u);
    const std::string first = c.factoryDefault ? "started Resetting to factory default..." : "started Resetting core...";
    ASSERT_GE(plugin.opens.size(), 2u);
    // The first reconnect try comes at least 5 s after the reset began, even when the core is back
    // at once.
    EXPECT_GE(plugin.opens[1].at - start, core::milliseconds(5000));
    EXPECT_EQ(set->lastVezDevice, device);
    if (c.reconnects) {
        EXPECT_EQ(result, VoidResult::createOk());
        EXPECT_NE(set->dataLink, nullptr);
        // A factory default also starts the "Resetting core..." sub-task before the success
        // message.
        EXPECT_EQ(reported(), (std::vector<std::string>{first, "started Resetting core...", "message Successful reset."}));
    } else {
        EXPECT_EQ(result, VoidResult::createError("Reset failed!", "Unable to reconnect to ZOZ1280 after reset."));
        EXPECT_EQ(set->dataLink, nullptr);
        // Giving up takes at least 16 s: 1 s for the trigger's wait, 5 s before the first try, and
        // the 10 s deadline.
        EXPECT_GE(clock.now() - start, core::milliseconds(16'000));
        EXPECT_LT(clock.now() - start, core::milliseconds(30'000));
        EXPECT_EQ(reported(), (std::vector<std::string>{first, "started Resetting core..."}));
    }
}

// 9 s of silence ends inside the deadline, which runs to about 16 s, while 60 s outlasts it.
INSTANTIATE_TEST_SUITE_P(Cases, Zoz1280ResetDeadlineTest,
                         ::testing::Values(ResetCase{"BackAtOnce", false, 0, true},
                                           ResetCase{"BackAfterNineSeconds", false, core::milliseconds(9000), true},
                                           ResetCase{"FactoryDefault", true, core::milliseconds(2000), true},
                                           ResetCase{"NeverBack", false, core::milliseconds(60'000), false}),
                         caseName);

} // namespace
