// The 1280-class property set connecting over the real serial stack to the simulated core behind a
// pseudo-terminal: identification, a register read and write, and the last-link record, which only a
// successful attach changes.

#include <gtest/gtest.h>

#include "core/connection/serial_port_info.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "core/types/property_ids.h"
#include "sim/core_zoz1280.h"
#include "support/captured_log.h"
#include "support/sim_core_runner.h"

namespace {

using core::PropertiesZoz1280;
using core::PropertyIds;

class Zoz1280ConnectEndToEndTest : public ::testing::Test {
protected:
    core::VoidResult connect(const std::string& portPath)
    {
        return set->connectUart(set->createConnectionStateTransaction(), core::connection::getSerialPortInfo(portPath),
                                core::Baudrate::B_3000000, {});
    }

    testing_support::CapturedLog log;
    const core::connection::VezDevice vez{"camera-7", 3, 9};
    std::shared_ptr<PropertiesZoz1280> set = PropertiesZoz1280::create(core::Properties::Mode::DIRECT, nullptr, nullptr);
};

TEST_F(Zoz1280ConnectEndToEndTest, ConnectsReadsAndWritesARegister)
{
    testing_support::SimCoreThread simulator([](sim::SimulatedCore& core) {
        sim::becomeZoz1280(core, sim::ADMIN_BIT_ZOZ1280);
        const std::uint8_t threshold[] = {0x85, 0x00, 0x00, 0xFF}; // 5 in the low seven bits
        core.memory().poke(0x604, threshold);
    });
    set->lastVezDevice = vez;
    ASSERT_EQ(connect(simulator.portPath()), core::VoidResult::createOk());
    ASSERT_TRUE(set->lastUartPort.has_value());
    EXPECT_EQ(set->lastUartPort->systemLocation, simulator.portPath());
    EXPECT_FALSE(set->lastVezDevice.has_value());
    {
        const auto transaction = set->createTransaction();
        EXPECT_EQ(set->getDeviceType(transaction), PropertiesZoz1280::ADMIN_DEVICE_TYPE);
        EXPECT_EQ(transaction.getValue<unsigned int>(PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT)->value(), 5u);
        auto* adapter = dynamic_cast<core::PropertyAdapterValue<unsigned int>*>(
            transaction.getAdapter(PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT));
        ASSERT_NE(adapter, nullptr);
        EXPECT_TRUE(adapter->setValue(100, transaction.getValuesTransaction()).isOk());
        EXPECT_TRUE(adapter->getLastWriteResult().isOk());
    }
    set->disconnect(set->createConnectionStateTransaction());
    simulator.stop();
    EXPECT_EQ(simulator.core().memory().peek(0x604, 4), (std::vector<std::uint8_t>{0xE4, 0x00, 0x00, 0xFF}));
}

// A reconnect must still find the link that worked last.
TEST_F(Zoz1280ConnectEndToEndTest, AFailedAttachKeepsTheLastWorkingLink)
{
    testing_support::SimCoreThread simulator([](sim::SimulatedCore& core) {
        sim::becomeZoz1280(core, 0x1); // not ready
    });
    set->lastVezDevice = vez;
    EXPECT_EQ(connect(simulator.portPath()), core::VoidResult::createError("Device not ready!", "isReady: N"));
    EXPECT_FALSE(set->lastUartPort.has_value());
    EXPECT_EQ(set->lastVezDevice, vez);
    EXPECT_EQ(set->dataLink, nullptr);

    // Nor is a port that cannot be opened recorded.
    EXPECT_FALSE(connect("/dev/zirude-no-such-port").isOk());
    EXPECT_FALSE(set->lastUartPort.has_value());
    EXPECT_EQ(set->lastVezDevice, vez);
}

} // namespace
