// Connecting the target object to the simulated core over the real serial stack: the models are
// tried Zoz1280, Dod640, Red640A2 and the first whose identification succeeds stays active; when none
// does, the previous model is active again and the error lists each model's refusal. The port scan
// finds a core that runs at a slower rate.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/progress_notifier.h"
#include "core/base/time_source.h"
#include "core/connection/serial_port_info.h"
#include "core/targets/vuvarez_evoz_target_properties.h"
#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "sim/core_zoz1280.h"
#include "support/captured_log.h"
#include "support/progress_recorder.h"
#include "support/sim_core_runner.h"

namespace {

using core::VoidResult;
using Target = VuvarezEvozTargetProperties;

class TargetConnectEndToEndTest : public ::testing::Test {
protected:
    VoidResult connect(const std::string& portPath)
    {
        return target->connectUart(core::connection::getSerialPortInfo(portPath), core::Baudrate::B_3000000, {});
    }

    testing_support::CapturedLog log;
    // Garbled answers and failed identifications sleep out their deadlines on the fake clock.
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    std::shared_ptr<Target> target = Target::create(core::Properties::Mode::DIRECT, nullptr, nullptr, nullptr);
};

TEST_F(TargetConnectEndToEndTest, FirstModelToIdentifyStaysActive)
{
    const struct {
        const char* name;
        void (*setUp)(sim::SimulatedCore&);
        int active;
        std::size_t modelsTried;
    } cases[] = {
        {"Zoz1280", [](sim::SimulatedCore& c) { sim::becomeZoz1280(c); }, Target::ZOZ1280_INDEX, 1},
        {"Dod640", [](sim::SimulatedCore& c) { sim::becomeDod640(c, sim::Firmware640::LOADER); }, Target::DOD640_INDEX, 2},
        {"Red640A2", [](sim::SimulatedCore& c) { sim::becomeRed640A2(c, sim::Firmware640::LOADER); },
         Target::RED640A2_INDEX, 3},
    };
    for (const auto& c : cases) {
        testing_support::SimCoreThread simulator(c.setUp);
        target->activateTargetByIndex(Target::DOD640_INDEX);
        EXPECT_EQ(connect(simulator.portPath()), VoidResult::createOk()) << c.name;
        EXPECT_EQ(target->activeTargetIndex, c.active) << c.name;
        simulator.stop();
        // Each model's identification starts by reading the identifier at 0x0: models after the one
        // that connected were never tried.
        std::size_t identifierReads = 0;
        for (const auto& request : simulator.core().requests()) {
            identifierReads += request.getAddress() == 0x0 ? 1 : 0;
        }
        EXPECT_EQ(identifierReads, c.modelsTried) << c.name;
    }
}

TEST_F(TargetConnectEndToEndTest, AllModelsRefusingRestoresThePreviousOne)
{
    // A Dod640 whose firmware generation this kit does not speak: every model refuses it.
    testing_support::SimCoreThread simulator([](sim::SimulatedCore& core) {
        sim::becomeDod640(core, sim::Firmware640::USER, 0, {0x50, 0x06, 0x4D, 0x07});
    });
    target->activateTargetByIndex(Target::RED640A2_INDEX);
    EXPECT_EQ(connect(simulator.portPath()),
              VoidResult::createError("Connect failed.",
                                      "Invalid device!\nUnsupported firmware version!\nUnknown device type!"));
    EXPECT_EQ(target->activeTargetIndex, Target::RED640A2_INDEX);
    EXPECT_EQ(target->activeTarget.index(), static_cast<std::size_t>(Target::RED640A2_INDEX));
    EXPECT_EQ(target->getDod640Target()->getDataLink(), nullptr);
    EXPECT_EQ(target->getRed640A2Target()->getDataLink(), nullptr);
    EXPECT_EQ(target->getZoz1280Target()->dataLink, nullptr);
}

TEST_F(TargetConnectEndToEndTest, ScanFindsACoreAtItsSlowerRate)
{
    testing_support::SimCoreThread simulator([](sim::SimulatedCore& core) {
        sim::becomeZoz1280(core);
        core.setLineRate(115200);
        core.setGarblesAtWrongRate(true);
    });
    auto notifier = core::ProgressNotifier::create();
    testing_support::ProgressRecorder recorder(*notifier);
    const core::connection::SerialPortInfo port = core::connection::getSerialPortInfo(simulator.portPath());

    EXPECT_EQ(target->scanUartPorts({port}, notifier->getProgressSequence()), VoidResult::createOk());
    EXPECT_EQ(target->activeTargetIndex, Target::ZOZ1280_INDEX);
    EXPECT_EQ(target->getZoz1280Target()->getUartBaudrate(), core::Baudrate::B_115200);
    std::vector<std::string> messages = recorder.take();
    std::erase_if(messages, [](const std::string& e) { return !e.starts_with("message"); });
    const std::vector<std::string> expected{
        "message Trying port " + port.portName + ", 3000000 bps",
        "message Trying port " + port.portName + ", 921600 bps",
        "message Trying port " + port.portName + ", 115200 bps",
    };
    EXPECT_EQ(messages, expected);
}

} // namespace
