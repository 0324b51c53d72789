// The Dod640 property set over the real serial stack, against the simulated core on a thread
// behind a pseudo-terminal: attach identifies the core, registers and their flash twins are read and
// written, and the status-driven refresh runs over the line.

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "core/connection/serial_port_info.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "support/captured_log.h"
#include "support/sim_core_runner.h"

namespace {

using Ids = core::PropertyIds;

class Dod640EndToEndTest : public ::testing::Test {
protected:
    core::VoidResult connect()
    {
        // The plug-in type decides whether the link's settings are reachable.
        properties->setConnectionRefreshIds({Ids::PLUGIN_TYPE}, properties->createTransaction());
        const auto state = properties->createConnectionStateTransaction();
        return properties->connectUart(state, core::connection::getSerialPortInfo(simCore.portPath()),
                                       core::Baudrate::B_3000000, {});
    }

    testing_support::CapturedLog log;
    testing_support::SimCoreThread simCore{[](sim::SimulatedCore& core) {
        sim::becomeDod640(core, sim::Firmware640::USER);
        sim::setFlashTwin(core, 0x400, 7); // B_921600
        sim::loadRegistersFromFlash(core, {0x400});
    }};
    std::shared_ptr<core::PropertiesDod640> properties =
        core::PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr);
};

TEST_F(Dod640EndToEndTest, ConnectIdentifiesThenRegistersAndTwinsAreReadAndWritten)
{
    ASSERT_TRUE(connect().isOk());
    EXPECT_EQ(properties->getLastDeviceType(), core::DeviceTypeDod640::USER);
    EXPECT_EQ(properties->getLastUartPort(), core::connection::getSerialPortInfo(simCore.portPath()));
    {
        const auto transaction = properties->createTransaction();
        EXPECT_EQ(transaction.getPropertyValueAsString(Ids::STATUS), "isReady: Y");
        EXPECT_EQ(transaction.getValue<core::Baudrate::Item>(Ids::UART_BAUDRATE_CURRENT)->value(),
                  core::Baudrate::B_921600);
        auto* inFlash = dynamic_cast<core::PropertyAdapterValue<core::Baudrate::Item>*>(
            transaction.getAdapter(Ids::UART_BAUDRATE_IN_FLASH));
        ASSERT_NE(inFlash, nullptr);
        // The twin lives in flash: the write goes through a flash burst.
        EXPECT_TRUE(inFlash->setValue(core::Baudrate::B_3000000, transaction.getValuesTransaction()).isOk());
        EXPECT_TRUE(transaction.getLastWriteResult(Ids::UART_BAUDRATE_IN_FLASH).isOk());
    }
    // A refresh reads the status word and the volatile values, and finds the core as it was.
    int lost = 0;
    properties->connectionLost.connect([&] { ++lost; });
    std::optional<core::Properties::PropertiesTransaction> transaction = properties->createTransaction();
    properties->readPropertiesIfNeeded({Ids::UART_BAUDRATE_IN_FLASH, Ids::STATUS}, transaction);
    ASSERT_TRUE(transaction.has_value());
    EXPECT_EQ(transaction->getValue<core::Baudrate::Item>(Ids::UART_BAUDRATE_IN_FLASH)->value(),
              core::Baudrate::B_3000000);
    EXPECT_EQ(lost, 0);
    transaction.reset();
    simCore.stop();
    EXPECT_EQ(sim::registerWord(simCore.core(), sim::flashTwinOf(0x400)), 9u);
}

} // namespace
