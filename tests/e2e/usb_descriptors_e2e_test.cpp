// The USB plug-in's descriptor properties over the real serial stack: the Dod640 set connected to
// the simulated core on a pseudo-terminal asks its provider for the descriptors of exactly that port.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/serial_port_info.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "support/captured_log.h"
#include "support/sim_core_runner.h"

namespace {

using Ids = core::PropertyIds;

// Stands in for the machine's USB devices: one plug-in behind the port it was given.
class FakeUsbDevices : public core::connection::IUsbStringDescriptorProvider {
public:
    explicit FakeUsbDevices(std::string port) : port_(std::move(port)) {}

    core::ValueResult<std::string> read(const core::connection::SerialPortInfo& port, std::uint8_t index) const override
    {
        asked.emplace_back(port.systemLocation, index);
        if (port.systemLocation != port_) {
            return core::ValueResult<std::string>::createError("Device not found or serial number mismatch!", "");
        }
        return std::string(index == 5 ? "2.4.1" : "PLUGIN-0042");
    }

    mutable std::vector<std::pair<std::string, int>> asked;

private:
    std::string port_;
};

TEST(UsbDescriptorsEndToEndTest, TheConnectedPortsDeviceAnswers)
{
    testing_support::CapturedLog log;
    testing_support::SimCoreThread simCore{
        [](sim::SimulatedCore& core) { sim::becomeDod640(core, sim::Firmware640::USER); }};
    const auto devices = std::make_shared<FakeUsbDevices>(simCore.portPath());
    const auto properties = core::PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr);
    properties->setUsbStringDescriptorProvider(devices);
    properties->setConnectionRefreshIds({Ids::PLUGIN_TYPE}, properties->createTransaction());
    {
        const auto state = properties->createConnectionStateTransaction();
        ASSERT_TRUE(properties->connectUart(state, core::connection::getSerialPortInfo(simCore.portPath()),
                                            core::Baudrate::B_3000000, {})
                        .isOk());
    }
    const auto transaction = properties->createTransaction();
    EXPECT_EQ(transaction.getPropertyValueAsString(Ids::USB_PLUGIN_FIRMWARE_VERSION), "2.4.1");
    EXPECT_EQ(transaction.getPropertyValueAsString(Ids::USB_PLUGIN_SERIAL_NUMBER), "PLUGIN-0042");
    EXPECT_EQ(devices->asked, (std::vector<std::pair<std::string, int>>{{simCore.portPath(), 5}, {simCore.portPath(), 3}}));
}

} // namespace
