// Reset and reconnect of the 640-class cores over the plug-in links, against the simulated core on
// in-memory links and the fake clock: the waits after the trigger and before each reopen, the three
// attempts 2 s apart, the refused trigger, and the progress each reset reports.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/progress_notifier.h"
#include "core/base/time_source.h"
#include "core/connection/result_device_info.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "sim/in_memory_link.h"
#include "support/captured_log.h"
#include "support/fake_plugins.h"
#include "support/in_process_dev_oradiz.h"
#include "support/progress_recorder.h"
#include "sim/outcome.h"

namespace {

using core::VoidResult;
using core::milliseconds;

using sim::TRIGGER_ADDRESS;
constexpr std::uint32_t SOFTWARE_RESET_WORD = 0x1;
constexpr std::uint32_t FACTORY_DEFAULT_WORD = 0x80;
constexpr core::DurationNs NEVER = milliseconds(3'600'000);

template <typename Set>
class Reset640Test : public ::testing::Test {
protected:
    Reset640Test()
    {
        if constexpr (std::is_same_v<Set, core::PropertiesDod640>) {
            sim::becomeDod640(simulated, sim::Firmware640::USER);
        } else {
            sim::becomeRed640A2(simulated, sim::Firmware640::USER);
        }
        ebus.answer = std::shared_ptr<core::connection::IDataLinkInterface>(sim::InMemoryLink::to(simulated));
    }

    std::vector<std::string> reported()
    {
        std::vector<std::string> events = recorder.take();
        std::erase_if(events, [](const std::string& e) { return !e.starts_with("started") && !e.starts_with("message"); });
        return events;
    }

    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore simulated;
    // Records when each open happened.
    class TimedEbusPlugin : public testing_support::FakeEbusPlugin {
    public:
        explicit TimedEbusPlugin(std::vector<core::TimePointNs>& opens) : opens_(opens) {}
        core::connection::PluginLinkResult open(const core::connection::EbusDevice& device, std::int32_t mode,
                                                std::int32_t channel, core::Size frameSize,
                                                std::int32_t frameRate) override
        {
            opens_.push_back(core::timeSource().now());
            return FakeEbusPlugin::open(device, mode, channel, frameSize, frameRate);
        }

    private:
        std::vector<core::TimePointNs>& opens_;
    };

    std::vector<core::TimePointNs> opens;
    TimedEbusPlugin ebus{opens};
    testing_support::InProcessDevOradiz vez{simulated};
    std::shared_ptr<Set> set = Set::create(core::Properties::Mode::DIRECT, nullptr, &ebus, &vez);
    std::shared_ptr<core::ProgressNotifier> notifier = core::ProgressNotifier::create();
    testing_support::ProgressRecorder recorder{*notifier};
    core::connection::EbusDevice ebusDevice{core::connection::EbusDevice::NETWORK, {}, {}, {}, {}, "SN1", "id-1", true};
    core::connection::VezDevice vezDevice{"camera-2", 1, 2};
};

using Models = ::testing::Types<core::PropertiesDod640, core::PropertiesRed640A2>;
TYPED_TEST_SUITE(Reset640Test, Models);

// 3000 ms after the trigger, then 5000 ms before each reopen; a failed attempt adds 2 s before the
// next one. The plug-in's opens show when each attempt reopened the link. While the core is down the
// wait for the trigger's end lasts up to its 10 s.
TYPED_TEST(Reset640Test, EbusResetWaitsBeforeReopening)
{
    const struct {
        const char* name;
        core::DurationNs downTime;
        std::size_t reopens;
        VoidResult result;
    } cases[] = {
        {"back at once", 0, 1, VoidResult::createOk()},
        {"back for the second attempt", milliseconds(20'000), 2, VoidResult::createOk()},
        {"never back", NEVER, 3, VoidResult::createError("Unable to reconnect!", "all attempts failed - attempts count: 3")},
    };
    for (const auto& c : cases) {
        this->simulated.addRestart({TRIGGER_ADDRESS, SOFTWARE_RESET_WORD, c.downTime, std::nullopt, {}});
        ASSERT_EQ(this->set->connectEbus(this->set->createConnectionStateTransaction(), this->ebusDevice),
                  VoidResult::createOk());
        EXPECT_FALSE(this->set->getUartBaudrate().has_value());
        this->opens.clear();
        const core::TimePointNs start = this->clock.now();

        EXPECT_EQ(this->set->resetCore(this->notifier->getProgressSequence()), c.result) << c.name;
        ASSERT_EQ(this->opens.size(), c.reopens) << c.name;
        if (c.downTime == 0) {
            // The core answered the trigger's wait at once: only the two waits passed.
            EXPECT_EQ(this->opens[0] - start, milliseconds(8000)) << c.name;
        }
        EXPECT_GE(this->opens[0] - start, milliseconds(8000)) << c.name;
        for (std::size_t i = 1; i < this->opens.size(); ++i) {
            EXPECT_GE(this->opens[i] - this->opens[i - 1], milliseconds(7000)) << c.name;
        }
        EXPECT_EQ(this->set->getDataLink() != nullptr, c.result.isOk()) << c.name;
        // A failed reconnect keeps the route, so a later reset can try again.
        EXPECT_TRUE(this->set->getLinkRoutes().lastEbusDevice.has_value()) << c.name;
        // Past any down time, for the next case.
        this->clock.advance(NEVER);
    }
}

// The Vez route: 5 s after the trigger, then 5000 ms more before the reopen.
TYPED_TEST(Reset640Test, VezResetWaitsTwiceBeforeReopening)
{
    this->simulated.addRestart({TRIGGER_ADDRESS, FACTORY_DEFAULT_WORD, 0, std::nullopt, {}});
    ASSERT_EQ(this->set->connectVez(this->set->createConnectionStateTransaction(), this->vezDevice),
              VoidResult::createOk());
    const core::TimePointNs start = this->clock.now();
    (void)this->recorder.take();

    EXPECT_EQ(this->set->resetToFactoryDefault(this->notifier->getProgressSequence()), VoidResult::createOk());
    ASSERT_EQ(this->vez.opens.size(), 2u);
    EXPECT_EQ(this->vez.opens[1].at - start, milliseconds(10'000));
    EXPECT_EQ(this->vez.opens[1].device, this->vezDevice);
    EXPECT_EQ(this->simulated.restartCount(), 1u);
    EXPECT_EQ(this->reported(), (std::vector<std::string>{"started Resetting to factory default...",
                                                          "started Resetting core...", "message Successful reset."}));
}

// A reset the running firmware does not offer is refused before anything is written; the set stays
// attached and only the first sub-task was opened.
TYPED_TEST(Reset640Test, RefusedTriggerLeavesTheSetAttached)
{
    if constexpr (std::is_same_v<TypeParam, core::PropertiesDod640>) {
        sim::becomeDod640(this->simulated, sim::Firmware640::LOADER);
    } else {
        sim::becomeRed640A2(this->simulated, sim::Firmware640::LOADER);
    }
    ASSERT_EQ(this->set->connectEbus(this->set->createConnectionStateTransaction(), this->ebusDevice),
              VoidResult::createOk());
    const std::size_t requestsBefore = this->simulated.requests().size();
    (void)this->recorder.take();

    EXPECT_EQ(this->set->resetCore(this->notifier->getProgressSequence()).getMessage(), "Trigger not available.");
    EXPECT_NE(this->set->getDataLink(), nullptr);
    EXPECT_EQ(this->simulated.requests().size(), requestsBefore);
    EXPECT_EQ(this->reported(), (std::vector<std::string>{"started Resetting core..."}));
}

// Without any recorded route there is nothing to reopen.
TYPED_TEST(Reset640Test, ReconnectWithoutARouteFailsEveryAttempt)
{
    const auto state = this->set->createConnectionStateTransaction();
    EXPECT_EQ(this->set->tryReconnect(state), VoidResult::createError("Unable to reconnect!", ""));
    const core::TimePointNs start = this->clock.now();
    EXPECT_EQ(this->set->reconnect(state, std::nullopt),
              VoidResult::createError("Unable to reconnect!", "all attempts failed - attempts count: 3"));
    EXPECT_EQ(this->clock.now() - start, milliseconds(4000));
}

// A cancel during the reconnect ends it before the next wait is over: no further reopen, the set stays
// detached and keeps its route for a later reset.
TYPED_TEST(Reset640Test, ACancelEndsTheReconnectBeforeTheNextAttempt)
{
    this->simulated.addRestart({TRIGGER_ADDRESS, SOFTWARE_RESET_WORD, NEVER, std::nullopt, {}});
    ASSERT_EQ(this->set->connectEbus(this->set->createConnectionStateTransaction(), this->ebusDevice),
              VoidResult::createOk());
    this->opens.clear();
    const core::ProgressController progress = this->notifier->getProgressSequence();
    // The caller cancels once the first reopen was tried.
    progress.getSequence()->setCancelCheck([this] { return !this->opens.empty(); });

    EXPECT_EQ(this->set->resetCore(progress),
              VoidResult::createError(
                  "Unable to reconnect!", "User cancelled",
                  core::connection::ResultDeviceInfo::get(core::connection::ResultDeviceInfo::CANCELLED)));
    EXPECT_EQ(this->opens.size(), 1u);
    EXPECT_EQ(this->set->getDataLink(), nullptr);
    EXPECT_TRUE(this->set->getLinkRoutes().lastEbusDevice.has_value());
}

// Whether the set stays attached after a failed rate change is the change's own decision: one that
// keeps the set attached (a port that refused the rate before the core heard of it) leaves it attached
// after the reconnect too.
TYPED_TEST(Reset640Test, ARateChangeThatKeepsTheSetAttachedKeepsItAfterTheReconnect)
{
    ASSERT_EQ(this->set->connectEbus(this->set->createConnectionStateTransaction(), this->ebusDevice),
              VoidResult::createOk());
    const VoidResult refused = VoidResult::createError("Connection settings error", "Invalid argument");
    int changes = 0;
    const auto keepAttached = [&](const core::Properties::ConnectionExclusiveTransaction&, core::Baudrate::Item) {
        ++changes;
        return refused;
    };
    EXPECT_EQ(core::reset640::reconnect(*this->set, this->set->createConnectionStateTransaction(),
                                        core::Baudrate::B_921600, keepAttached),
              refused);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(this->set->getDataLink(), nullptr);
}

} // namespace
