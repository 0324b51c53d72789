// Opening a 640-class core's link by serial port, eBUS plug-in or Vez plug-in: the same behaviour for
// both 640-class sets, with plug-ins held in memory.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "sim/in_memory_link.h"
#include "support/captured_log.h"
#include "support/fake_plugins.h"

namespace {

using core::VoidResult;
using core::connection::EbusDevice;
using core::connection::VezDevice;

// Typed fixture: every test runs once for each 640-class set.
template <typename Set>
class LinkRoutes640Test : public ::testing::Test {
protected:
    // The simulated core answers as Dod640 user firmware before any set is created.
    LinkRoutes640Test() { sim::becomeDod640(simCore, sim::Firmware640::USER); }

    std::shared_ptr<Set> create(bool withPlugins)
    {
        // Without plug-ins, both plug-in pointers are null, so the eBUS and Vez routes report the
        // plug-in as not loaded.
        return Set::create(core::Properties::Mode::DIRECT, nullptr, withPlugins ? &ebus : nullptr,
                           withPlugins ? &vez : nullptr);
    }
    static VoidResult connectEbus(Set& set, const EbusDevice& device)
    {
        return set.connectEbus(set.createConnectionStateTransaction(), device);
    }
    static VoidResult connectVez(Set& set, const VezDevice& device)
    {
        return set.connectVez(set.createConnectionStateTransaction(), device);
    }
    static VoidResult connectUart(Set& set, const std::string& path)
    {
        // The port information is built from the path alone, at 115200 baud.
        return set.connectUart(set.createConnectionStateTransaction(),
                               core::connection::SerialPortInfo(path, "tty", "", 0, 0), core::Baudrate::B_115200,
                               {});
    }

    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore simCore;
    testing_support::FakeEbusPlugin ebus;
    testing_support::FakeDevOradiz vez;
    // A network eBUS device; its connection ID must reach the plug-in's open call unchanged.
    EbusDevice gige{EbusDevice::NETWORK, {}, {}, {}, "10.0.0.2", "SN-1", "cid-1", true};
    // Vez device whose record must reach the plug-in unchanged and be stored as the last route.
    VezDevice vezDevice{"vez-1", 0x1234, 0x5678};
};

using Sets = ::testing::Types<core::PropertiesDod640, core::PropertiesRed640A2>;
TYPED_TEST_SUITE(LinkRoutes640Test, Sets);

TYPED_TEST(LinkRoutes640Test, WithoutPluginsTheRoutesFailAndNothingChanges)
{
    const auto set = this->create(false);
    EXPECT_EQ(this->connectEbus(*set, this->gige), VoidResult::createError("Gige not accessible!", "ebusPlugin not loaded"));
    EXPECT_EQ(this->connectVez(*set, this->vezDevice), VoidResult::createError("Vez not accessible!", "devOradiz not loaded"));
    const core::LinkRoutes640& routes = set->getLinkRoutes();
    // A failed route records no port or device and leaves no link.
    EXPECT_FALSE(routes.lastUartPort || routes.lastEbusDevice || routes.lastVezDevice);
    EXPECT_EQ(set->getDataLink(), nullptr);
    // The eBUS plug-in was never asked to open anything.
    EXPECT_TRUE(this->ebus.opened.empty());
}

TYPED_TEST(LinkRoutes640Test, EachSuccessfulRouteIsTheOnlyOneRecorded)
{
    const auto set = this->create(true);
    // The plug-in answers with an in-memory link to the simulated core, so attaching and
    // identifying succeed.
    this->ebus.answer = core::connection::PluginLinkResult(sim::InMemoryLink::to(this->simCore));
    ASSERT_TRUE(this->connectEbus(*set, this->gige).isOk());
    ASSERT_EQ(this->ebus.calls.size(), 1u);
    // The 640 set passes these values to the eBUS plug-in, along with a 640 by 480 frame at 60
    // fps.
    EXPECT_EQ(this->ebus.calls[0].mode, 7);
    EXPECT_EQ(this->ebus.calls[0].channel, 3);
    EXPECT_EQ(this->ebus.calls[0].frameSize, (core::Size{640, 480}));
    EXPECT_EQ(this->ebus.calls[0].frameRate, 60);
    EXPECT_EQ(this->ebus.opened[0].connectionID, "cid-1");
    // A device type is known only after identification over the new link.
    EXPECT_TRUE(set->getLastDeviceType().has_value());
    EXPECT_TRUE(set->getLinkRoutes().lastEbusDevice.has_value());

    this->vez.answer = core::connection::PluginLinkResult(sim::InMemoryLink::to(this->simCore));
    // The Vez route is taken second on the same set.
    ASSERT_TRUE(this->connectVez(*set, this->vezDevice).isOk());
    ASSERT_EQ(this->vez.opened.size(), 1u);
    EXPECT_EQ(this->vez.opened[0], this->vezDevice);
    EXPECT_EQ(this->vez.calls[0].frameSize, (core::Size{640, 480}));
    EXPECT_EQ(this->vez.calls[0].frameRate, 60);
    const core::LinkRoutes640& routes = set->getLinkRoutes();
    EXPECT_EQ(routes.lastVezDevice, this->vezDevice);
    // The newer Vez route replaces the eBUS one, so only one route is recorded.
    EXPECT_FALSE(routes.lastEbusDevice || routes.lastUartPort);
}

TYPED_TEST(LinkRoutes640Test, AFailedOpenOrAttachKeepsTheLastRoute)
{
    const auto set = this->create(true);
    this->vez.answer = core::connection::PluginLinkResult(sim::InMemoryLink::to(this->simCore));
    // A working Vez route is set up first, so the failures below can show that it is kept.
    ASSERT_TRUE(this->connectVez(*set, this->vezDevice).isOk());

    // The plug-in's own error passes through unchanged.
    this->ebus.answer = core::connection::PluginLinkResult::createError("Open failed!", "device busy");
    EXPECT_EQ(this->connectEbus(*set, this->gige), VoidResult::createError("Open failed!", "device busy"));
    // A port that cannot be opened.
    EXPECT_FALSE(this->connectUart(*set, "/nonexistent/tty-zirude").isOk());
    // An open that succeeds without a link is no connection.
    this->ebus.answer = core::connection::PluginLinkResult(std::shared_ptr<core::connection::IDataLinkInterface>());
    EXPECT_EQ(this->connectEbus(*set, this->gige).getMessage(), "Connect failed.");
    // A link to a core of another kind fails its identification.
    sim::becomeDod640(this->simCore, sim::Firmware640::USER, 0, {0x50, 0x06, 0x58, 0x06});
    this->ebus.answer = core::connection::PluginLinkResult(sim::InMemoryLink::to(this->simCore));
    EXPECT_EQ(this->connectEbus(*set, this->gige).getMessage(), "Unknown device type!");
    // After these failures the set holds no link.
    EXPECT_EQ(set->getDataLink(), nullptr);

    const core::LinkRoutes640& routes = set->getLinkRoutes();
    // The recorded route is still the Vez device from before the failures.
    EXPECT_EQ(routes.lastVezDevice, this->vezDevice);
    EXPECT_FALSE(routes.lastEbusDevice || routes.lastUartPort);
}

} // namespace
