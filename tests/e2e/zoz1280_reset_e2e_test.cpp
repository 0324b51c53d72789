// A 1280-class reset over the real serial stack: the simulated core restarts at 115200 bit/s after a
// software reset, and the set finds it again by trying 3000000, 921600 and 115200 bit/s in turn.

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/connection/serial_port_info.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "sim/core_zoz1280.h"
#include "support/captured_log.h"
#include "support/sim_core_runner.h"

namespace {

using core::PropertiesZoz1280;
using core::VoidResult;

TEST(Zoz1280ResetEndToEndTest, FindsTheCoreAgainAtItsNewSpeed)
{
    testing_support::CapturedLog log;
    // The restart waits and the garbled answers' deadlines pass on the fake clock.
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed(clock);
    testing_support::SimCoreThread simulator([](sim::SimulatedCore& core) {
        sim::becomeZoz1280(core);
        core.setLineRate(3000000);
        core.setGarblesAtWrongRate(true);
        core.addRestart({0x4, 0x1, 0, 115200, {}});
    });
    auto set = PropertiesZoz1280::create(core::Properties::Mode::DIRECT, nullptr, nullptr);
    ASSERT_EQ(set->connectUart(set->createConnectionStateTransaction(),
                               core::connection::getSerialPortInfo(simulator.portPath()), core::Baudrate::B_3000000, {}),
              VoidResult::createOk());
    EXPECT_EQ(set->getUartBaudrate(), core::Baudrate::B_3000000);

    const core::TimePointNs start = clock.now();
    ASSERT_EQ(set->resetCore({}), VoidResult::createOk());
    EXPECT_GE(clock.now() - start, core::milliseconds(3000));
    EXPECT_EQ(set->getUartBaudrate(), core::Baudrate::B_115200);
    ASSERT_TRUE(set->lastUartPort.has_value());
    EXPECT_EQ(set->lastUartPort->systemLocation, simulator.portPath());

    set->disconnect(set->createConnectionStateTransaction());
    simulator.stop();
    EXPECT_EQ(simulator.core().restartCount(), 1u);
}

// A serial connect the core refuses leaves the plug-in record, so a reset reopens the link that
// worked last.
TEST(Zoz1280ResetEndToEndTest, ARefusedSerialConnectKeepsThePluginRecord)
{
    testing_support::CapturedLog log;
    testing_support::SimCoreThread simulator([](sim::SimulatedCore& core) { sim::becomeZoz1280(core, 0x1); });
    auto set = PropertiesZoz1280::create(core::Properties::Mode::DIRECT, nullptr, nullptr);
    const core::connection::VezDevice plugin{"camera-1", 1, 2};
    set->lastVezDevice = plugin;
    const core::connection::SerialPortInfo port = core::connection::getSerialPortInfo(simulator.portPath());

    EXPECT_EQ(set->connectUart(set->createConnectionStateTransaction(), port, core::Baudrate::B_3000000, {}),
              VoidResult::createError("Device not ready!", "isReady: N"));
    EXPECT_EQ(set->lastUartPort, std::nullopt);
    EXPECT_EQ(set->lastVezDevice, plugin);
}

} // namespace
