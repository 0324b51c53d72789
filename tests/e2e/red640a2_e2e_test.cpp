// The Red640A2 set over the real serial stack, against the simulated core on a thread behind a
// pseudo-terminal: the connect identifies the core, and a bit-rate change moves the core and the
// host's port together, after which the core still answers.

#include <memory>

#include <gtest/gtest.h>

#include "core/connection/serial_port_info.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "support/captured_log.h"
#include "support/sim_core_runner.h"

namespace {

using Ids = core::PropertyIds;

TEST(Red640A2EndToEndTest, ConnectsOverThePortAndChangesTheBitRateWithTheCore)
{
    testing_support::CapturedLog log;
    testing_support::SimCoreThread simCore([](sim::SimulatedCore& core) {
        sim::becomeRed640A2(core, sim::Firmware640::USER);
        core.setLineRate(115200);
    });
    const auto properties = core::PropertiesRed640A2::create(core::Properties::Mode::DIRECT, nullptr);
    const core::connection::SerialPortInfo port = core::connection::getSerialPortInfo(simCore.portPath());

    ASSERT_EQ(properties->connectUart(properties->createConnectionStateTransaction(), port, core::Baudrate::B_115200, {}),
              core::VoidResult::createOk());
    EXPECT_EQ(properties->getLastDeviceType(), core::DeviceTypeRed640A2::USER);
    EXPECT_EQ(properties->getLastUartPort(), port);

    {
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        ASSERT_EQ(core::PropertiesRed640A2::setBaudrate(exclusive, core::Baudrate::B_921600),
                  core::VoidResult::createOk());
        const auto uart = std::dynamic_pointer_cast<core::connection::IDataLinkWithBaudrate>(properties->getDataLink());
        ASSERT_NE(uart, nullptr);
        EXPECT_EQ(uart->getBaudrate().value(), core::Baudrate::B_921600);
        EXPECT_EQ(exclusive.getPropertiesTransaction().getPropertyValueAsString(Ids::STATUS), "isReady: Y");
    }
    properties->disconnectInNewTransaction();
    simCore.stop();
    EXPECT_EQ(simCore.core().lineRate(), 921600u);
    EXPECT_EQ(sim::registerWord(simCore.core(), 0x400), 7u);
}

} // namespace
