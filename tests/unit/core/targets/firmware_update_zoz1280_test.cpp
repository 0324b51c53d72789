// The firmware update of the 1280-class core against the simulated core, whose update registers follow
// a scripted timeline on the fake clock: the good path with its progress, each outcome the core can
// report, the deadlines, and the steps that must (or must not) take the core out of update mode.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/progress_notifier.h"
#include "core/connection/result_device_info.h"
#include "core/targets/firmware_update_zoz1280.h"
#include "core/types/firmware_update_status.h"
#include "sim/update_scripts.h"
#include "unit/core/models/zoz1280/zoz1280_fixture.h"

namespace {

using ::core::VoidResult;
using UpdateStep = sim::UpdateScriptZoz1280::Step;

// Values written to the core's trigger; ENTER and APPLY open every update that gets that far,
// while LEAVE is written only on failures before APPLY.
constexpr std::uint32_t ENTER = 0x40;
constexpr std::uint32_t APPLY = 0x20;
constexpr std::uint32_t LEAVE = 0x80;
// Task names the update reports; the expected events below are built from these.
const std::string UPLOADING =
    "Uploading firmware package, please do not close the application or disconnect the device.";
const std::string APPLYING =
    "Applying firmware update, please do not close the application or disconnect the device.";

// Converts through milliseconds, so seconds(10) equals milliseconds(10000).
constexpr ::core::DurationNs seconds(std::int64_t s)
{
    return ::core::milliseconds(s * 1000);
}

class FirmwareUpdateZoz1280Test : public testing_support::Zoz1280Fixture {
protected:
    FirmwareUpdateZoz1280Test()
    {
        // Every progress signal is turned into one string in events, so a test can compare the
        // whole ordered sequence at once.
        notifier->taskStarted.connect([this](const std::string& name, bool) { events.push_back("task " + name); });
        notifier->taskStartedWithSteps.connect([this](const std::string& name, int steps, bool) {
            events.push_back("task " + name + " /" + std::to_string(steps));
        });
        notifier->messageSent.connect([this](const std::string& text) { events.push_back("message " + text); });
        notifier->textChanged.connect([this](const std::string& text) { events.push_back("text " + text); });
        // Attaches the probe set to the fixture's simulated core before each test; a failed attach
        // fails the test at once.
        EXPECT_TRUE(attach(*set).isOk());
    }

    // Runs the update against a core following the script.
    VoidResult update(const std::shared_ptr<sim::UpdateScriptZoz1280>& script)
    {
        core.setScript(script);
        // The start time is taken after the script is set, so elapsed measures only the update
        // itself on the fake clock.
        started = clock.now();
        return ::core::updateFirmwareZoz1280(*set, package, notifier->getProgressSequence(),
                                           [this](::core::ResetTrigger::Item item, const std::string& text,
                                                  ::core::ProgressController) {
                                               // Records the reset item's number and the text
                                               // instead of resetting, so no restart reaches the
                                               // core.
                                               restarts.push_back(std::to_string(item) + " " + text);
                                               return VoidResult::createOk();
                                           });
    }

    ::core::DurationNs elapsed() const { return clock.now() - started; }

    std::shared_ptr<testing_support::Zoz1280Probe> set = testing_support::Zoz1280Probe::create();
    std::shared_ptr<::core::ProgressNotifier> notifier = ::core::ProgressNotifier::create();
    ::core::FirmwareZoz1280 package{"ZOZ1280", {1, 2, 3}, std::vector<std::uint8_t>(300, 0xA5)};
    std::vector<std::string> events;
    std::vector<std::string> restarts;
    ::core::TimePointNs started = 0;
};

TEST(FirmwareUpdateStatusTest, NamesAndFailureTexts)
{
    const struct {
        std::uint32_t value;
        const char* name;
        const char* detail;
    } cases[] = {
        {0, "IDLE", "Unexpected update status."},
        {4, "RUNNING_WRITING", "Unexpected update status."},
        {5, "OK", "Unexpected update status."},
        {6, "FAIL_MALFORMED", "Package or manifest is malformed."},
        {7, "FAIL_WRONG_DEVICE", "Package targets a different device."},
        {8, "FAIL_MISALIGNED", "A target address is not flash-sector aligned."},
        {9, "FAIL_OUT_OF_RANGE", "A target address is outside the allowed flash range."},
        {10, "FAIL_OVERLAP", "Package targets overlap the active slot or each other."},
        {11, "FAIL_RESTRICTION", "A firmware restriction was not satisfied."},
        {12, "FAIL_HASH_MISMATCH", "A package member failed its SHA-256 check."},
        {13, "FAIL_ERASE", "Flash erase failed."},
        {14, "FAIL_PROGRAM", "Flash programming failed."},
        {15, "FAIL_READBACK", "Flash readback verification failed."},
        {16, "FAIL_SIGNATURE_INVALID", "Manifest signature is missing or invalid."},
        {17, "UNKNOWN (17)", "Unknown update status: UNKNOWN (17)"},
        {4294967295u, "UNKNOWN (4294967295)", "Unknown update status: UNKNOWN (4294967295)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(::core::updateStatusName(c.value), c.name);
        EXPECT_EQ(::core::updateStatusMessage(c.value), VoidResult::createError("Firmware update failed!", c.detail));
        // Values 0 to 16 are known statuses; everything else maps to an UNKNOWN name that includes
        // the number.
        EXPECT_EQ(::core::updateStatusFromValue(c.value).has_value(), c.value <= 16);
        // Only 1 to 4 count as running, 5 to 16 as finished, and only 5 as OK; IDLE is neither
        // running nor finished.
        EXPECT_EQ(::core::isUpdateStatusRunning(c.value), c.value >= 1 && c.value <= 4);
        EXPECT_EQ(::core::isUpdateStatusFinished(c.value), c.value >= 5 && c.value <= 16);
        // updateStatusMessage gives an error even for 0, 4 and 5, so callers use it only once a
        // status is known to be a failure.
        EXPECT_EQ(::core::isUpdateStatusOk(c.value), c.value == 5);
    }
}

TEST_F(FirmwareUpdateZoz1280Test, GoodUpdateReportsEachRunningStepAndRestarts)
{
    // Status steps 1 to 5 at 100 ms intervals, each past the first starting on the fake clock's
    // timeline.
    const auto script = std::make_shared<sim::UpdateScriptZoz1280>(
        0, std::vector<UpdateStep>{{::core::milliseconds(50), 1}, {::core::milliseconds(150), 2}, {::core::milliseconds(250), 3},
                             {::core::milliseconds(350), 4}, {::core::milliseconds(450), 5}});
    EXPECT_EQ(update(script), VoidResult::createOk());

    EXPECT_EQ(core.files().fileContent("/update.rerez"), package.data);
    EXPECT_EQ(script->triggers(), (std::vector<std::uint32_t>{ENTER, APPLY}));
    // The update-mode bit in the status word is clear after a good update.
    EXPECT_EQ(word(sim::STATUS_WORD_ADDRESS_ZOZ1280) & sim::UPDATE_MODE_BIT_ZOZ1280, 0u);
    // One message per running step 1 to 4; OK itself brings no message, only the restart.
    const std::vector<std::string> expected{
        "task Entering firmware update mode...",
        "task " + UPLOADING + " /300",
        "task " + APPLYING,
        "message Firmware update: RUNNING_LOADING",
        "message Firmware update: RUNNING_VALIDATING",
        "message Firmware update: RUNNING_VERIFYING",
        "message Firmware update: RUNNING_WRITING",
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(restarts, (std::vector<std::string>{std::to_string(::core::ResetTrigger::SOFTWARE_RESET) +
                                                  " Restarting updated core..."}));
}

TEST_F(FirmwareUpdateZoz1280Test, OutcomesReportedByTheCore)
{
    const struct {
        const char* name;
        std::uint32_t initial;
        std::vector<UpdateStep> timeline;
        VoidResult expected;
    } cases[] = {
        {"idle straight to a failure", 0, {{::core::milliseconds(50), 12}},
         VoidResult::createError("Firmware update failed!", "A package member failed its SHA-256 check.")},
        {"failure after running", 0, {{0, 4}, {seconds(30), 14}},
         VoidResult::createError("Firmware update failed!", "Flash programming failed.")},
        {"a stale failure replaced by another", 13, {{::core::milliseconds(50), 16}},
         VoidResult::createError("Firmware update failed!", "Manifest signature is missing or invalid.")},
        {"no status word", 0, {{0, 1}, {::core::milliseconds(250), 17}},
         VoidResult::createError("Firmware update failed!", "Unknown UPDATE_STATUS value: UNKNOWN (17)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // restarts is cleared per case, but events keeps growing, so only its last entry is
        // checked.
        restarts.clear();
        const auto script = std::make_shared<sim::UpdateScriptZoz1280>(c.initial, c.timeline);
        EXPECT_EQ(update(script), c.expected);
        // From the APPLY write on the core may still be busy: the host leaves it alone.
        EXPECT_EQ(script->triggers(), (std::vector<std::uint32_t>{ENTER, APPLY}));
        EXPECT_TRUE(restarts.empty());
        // The last event is the error's message set as the progress text.
        EXPECT_EQ(events.back(), "text " + c.expected.getMessage());
    }
}

TEST_F(FirmwareUpdateZoz1280Test, DeadlinesOnTheFakeClock)
{
    // Both waits that never see the update start end with this same error after 10 seconds.
    const VoidResult notStarted =
        VoidResult::createError("Firmware update failed!", "APPLY_UPDATE did not start within 10 seconds.");
    const struct {
        const char* name;
        std::uint32_t initial;
        std::vector<UpdateStep> timeline;
        VoidResult expected;
        ::core::DurationNs minimum; // how long the host must have waited
        ::core::DurationNs maximum;
    } cases[] = {
        {"an OK left from an earlier update is not this update's", 5, {}, notStarted, seconds(10), seconds(11)},
        {"the core never starts", 0, {}, notStarted, seconds(10), seconds(11)},
        {"one step that never ends", 0, {{0, 3}, {seconds(1), 4}},
         VoidResult::createError("Firmware update timed out!",
                                 "RUNNING_WRITING did not finish within 120 seconds; the update may still be running."),
         seconds(121), seconds(122)},
        {"each new step gets its own 120 s", 0, {{0, 3}, {seconds(100), 4}, {seconds(219), 5}},
         VoidResult::createOk(), seconds(219), seconds(220)},
        {"back to idle after running is bounded too", 0, {{0, 2}, {seconds(1), 0}},
         VoidResult::createError("Firmware update timed out!",
                                 "UPDATE_STATUS returned to IDLE after RUNNING_VALIDATING and reported no result "
                                 "within 120 seconds; the update may still be running."),
         seconds(120), seconds(121)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto script = std::make_shared<sim::UpdateScriptZoz1280>(c.initial, c.timeline);
        EXPECT_EQ(update(script), c.expected);
        // The lower bound proves the host really waited; the upper bound, one second later, allows
        // for the steps before APPLY and for polling.
        EXPECT_GE(elapsed(), c.minimum);
        EXPECT_LE(elapsed(), c.maximum);
        // Even after a timeout the host never writes LEAVE once APPLY was written.
        EXPECT_EQ(script->triggers(), (std::vector<std::uint32_t>{ENTER, APPLY}));
    }
}

TEST_F(FirmwareUpdateZoz1280Test, ACancelEndsTheWaitsAtTheNextPoll)
{
    const auto* cancelled =
        ::core::connection::ResultDeviceInfo::get(::core::connection::ResultDeviceInfo::CANCELLED);
    const auto stalled = std::make_shared<sim::UpdateScriptZoz1280>(0, std::vector<UpdateStep>{{0, 4}});
    const auto refused = std::make_shared<sim::UpdateScriptZoz1280>(0, std::vector<UpdateStep>{});
    // This core never enters update mode, so the host stays in its first wait.
    refused->ignoreEnterRequests();
    const struct {
        const char* name;
        std::shared_ptr<sim::UpdateScriptZoz1280> script;
        VoidResult expected;
        std::vector<std::uint32_t> triggers;
    } cases[] = {
        // First: the other case leaves the one core in update mode.
        {"update mode never entered", refused,
         VoidResult::createError("Firmware update mode change cancelled!", "Cancelled while waiting for update mode.",
                                 cancelled),
         {ENTER}},
        // The core may be writing its flash: it is not told to leave update mode.
        {"a step that never ends", stalled,
         VoidResult::createError("Unable to determine firmware update result.",
                                 "Cancelled while watching APPLY_UPDATE; the update may still be running.", cancelled),
         {ENTER, APPLY}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller's cancel arrives 2 s into the update; nothing reports progress meanwhile.
        const ::core::ProgressController held = notifier->getProgressSequence();
        // The cancel check turns true once 2 s have passed on the fake clock; nothing else reports
        // progress, so only the waits' own polling can see it.
        held.getSequence()->setCancelCheck([this] { return elapsed() >= seconds(2); });
        EXPECT_EQ(update(c.script), c.expected);
        // Seeing the cancel within 200 ms of the 2 s mark bounds how long one poll may last.
        EXPECT_LE(elapsed(), seconds(2) + ::core::milliseconds(200));
        EXPECT_EQ(c.script->triggers(), c.triggers);
        EXPECT_TRUE(restarts.empty());
    }
}

TEST_F(FirmwareUpdateZoz1280Test, FailuresBeforeApplyAndLeavingUpdateMode)
{
    // Nothing to upload: nothing is sent.
    const std::size_t before = core.requests().size();
    package.data.clear();
    // Empty data is refused before anything is sent, so the core's request count does not change.
    EXPECT_EQ(update(std::make_shared<sim::UpdateScriptZoz1280>(0, std::vector<UpdateStep>{})),
              VoidResult::createError("Invalid firmware!", "ZOZ1280 .rerez data is missing."));
    EXPECT_EQ(core.requests().size(), before);
    // The only event is the error text; no task was started.
    EXPECT_EQ(events, (std::vector<std::string>{"text Invalid firmware!"}));
    package.data.assign(64, 0x5A);

    // A core that does not enter update mode is not asked to leave it.
    auto script = std::make_shared<sim::UpdateScriptZoz1280>(0, std::vector<UpdateStep>{});
    script->ignoreEnterRequests();
    // The enter wait gives up after 10 seconds, and since the core never entered update mode, no
    // LEAVE follows.
    EXPECT_EQ(update(script), VoidResult::createError("Firmware update mode change timed out!",
                                                      "Device did not enter update mode within 10 seconds."));
    EXPECT_EQ(script->triggers(), (std::vector<std::uint32_t>{ENTER}));

    // An upload that fails takes the core out of update mode and reports the upload's error.
    script = std::make_shared<sim::UpdateScriptZoz1280>(0, std::vector<UpdateStep>{});
    // Only FILE_OPEN fails, so entering update mode succeeds and the failure comes in the upload.
    core.injectFault(sim::Fault::errorStatus(sim::Status::OPERATION_UNAVAILABLE, 100).only(Command::FILE_OPEN));
    const VoidResult uploadFailed = update(script);
    // Cleared at once so the fault does not reach the cases that follow.
    core.clearFaults();
    EXPECT_FALSE(uploadFailed.isOk());
    // A failed upload is followed by LEAVE, and the update-mode bit is clear again afterwards.
    EXPECT_EQ(script->triggers(), (std::vector<std::uint32_t>{ENTER, LEAVE}));
    EXPECT_EQ(word(sim::STATUS_WORD_ADDRESS_ZOZ1280) & sim::UPDATE_MODE_BIT_ZOZ1280, 0u);
    EXPECT_EQ(events.back(), "text " + uploadFailed.getMessage());
    EXPECT_TRUE(restarts.empty());

    // A word before APPLY that is no status: leave update mode, APPLY is never written.
    script = std::make_shared<sim::UpdateScriptZoz1280>(40, std::vector<UpdateStep>{});
    // An unknown status word before APPLY ends the update with LEAVE, and APPLY is never written.
    EXPECT_EQ(update(script), VoidResult::createError("Firmware update failed!",
                                                      "Unknown UPDATE_STATUS value: UNKNOWN (40)"));
    EXPECT_EQ(script->triggers(), (std::vector<std::uint32_t>{ENTER, LEAVE}));

    // OK, but the core stays in update mode.
    script = std::make_shared<sim::UpdateScriptZoz1280>(0, std::vector<UpdateStep>{{0, 4}, {::core::milliseconds(150), 5}});
    // The core reports OK but keeps its update-mode bit set, so the final exit wait times out
    // after 10 seconds.
    script->stayInUpdateMode();
    EXPECT_EQ(update(script), VoidResult::createError("Firmware update mode change timed out!",
                                                      "Device did not exit update mode within 10 seconds."));
    EXPECT_EQ(script->triggers(), (std::vector<std::uint32_t>{ENTER, APPLY}));
    // No restart is requested when the core does not leave update mode.
    EXPECT_TRUE(restarts.empty());
}

} // namespace
