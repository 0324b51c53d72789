// Connecting the target object through the eBUS plug-in, against the simulated core on an in-memory
// link: only the 640-class models can connect, the 1280-class step refuses without touching its set,
// and a failure restores the model active before with an empty detail.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/targets/vuvarez_evoz_target_properties.h"
#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "sim/core_zoz1280.h"
#include "sim/in_memory_link.h"
#include "support/captured_log.h"
#include "support/fake_plugins.h"

namespace {

using core::VoidResult;
using Target = VuvarezEvozTargetProperties;

// Every test gets a manual clock installed as the time source, a fake eBUS plug-in, and a target
// created in direct mode with that plug-in, its other two arguments null.
class TargetConnectEbusTest : public ::testing::Test {
protected:
    // Sets the link that the fake plug-in answers with to one bound to the given simulated core.
    void plugInto(sim::SimulatedCore& answering)
    {
        plugin.answer = std::shared_ptr<core::connection::IDataLinkInterface>(sim::InMemoryLink::to(answering));
    }

    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    // Declared after clock, so clock exists when it is installed and is destroyed only after the
    // installation ends, since members are built in declaration order and destroyed in reverse.
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore simulated;
    testing_support::FakeEbusPlugin plugin;
    // One target per test; the cases in a loop reuse it, so each case starts from the state the
    // previous case left.
    std::shared_ptr<Target> target = Target::create(core::Properties::Mode::DIRECT, nullptr, &plugin, nullptr);
    // The single network device used for every connect attempt.
    core::connection::EbusDevice device{core::connection::EbusDevice::NETWORK, {}, {}, {}, {}, "SN1", "id-1", true};
};

TEST_F(TargetConnectEbusTest, OnlyThe640ClassModelsConnect)
{
    // opens is how many times the plug-in was opened during one connect: one for Dod640, two for
    // Red640A2.
    const struct {
        const char* name;
        void (*setUp)(sim::SimulatedCore&);
        int active;
        std::size_t opens;
    } cases[] = {
        {"Dod640", [](sim::SimulatedCore& c) { sim::becomeDod640(c, sim::Firmware640::LOADER); }, Target::DOD640_INDEX, 1},
        {"Red640A2", [](sim::SimulatedCore& c) { sim::becomeRed640A2(c, sim::Firmware640::LOADER); },
         Target::RED640A2_INDEX, 2},
    };
    for (const auto& c : cases) {
        sim::SimulatedCore core;
        c.setUp(core);
        plugInto(core);
        // Cleared per case so the count covers only this case's connect.
        plugin.opened.clear();
        // Each case starts from the 1280-class model, so the expected index shows that connectEbus
        // switched to the 640-class model the core answers as.
        target->activateTargetByIndex(Target::ZOZ1280_INDEX);
        EXPECT_EQ(target->connectEbus(device), VoidResult::createOk()) << c.name;
        EXPECT_EQ(target->activeTargetIndex, c.active) << c.name;
        EXPECT_EQ(plugin.opened.size(), c.opens) << c.name;
    }
}

TEST_F(TargetConnectEbusTest, A1280ClassCoreFailsAndLeavesThatSetAsItWas)
{
    // A second simulated core gets its own link installed directly on the Zoz1280 set, so the test
    // can later see whether the failed connect touched that set.
    sim::SimulatedCore attached;
    sim::becomeZoz1280(attached);
    const auto zozLink = sim::InMemoryLink::to(attached);
    auto zoz1280 = target->getZoz1280Target();
    ASSERT_EQ(zoz1280->setDeviceInterface(zoz1280->createConnectionStateTransaction(), zozLink, {}),
              VoidResult::createOk());

    // The core behind the plug-in now answers as a Zoz1280.
    sim::becomeZoz1280(simulated);
    plugInto(simulated);
    target->activateTargetByIndex(Target::RED640A2_INDEX);
    // The failure carries an empty detail even though several steps failed.
    EXPECT_EQ(target->connectEbus(device), VoidResult::createError("Connect failed.", ""));
    // The model that was active before the attempt, Red640A2, is active again.
    EXPECT_EQ(target->activeTargetIndex, Target::RED640A2_INDEX);
    // The very same link object, so the 1280 set was left as it was.
    EXPECT_EQ(zoz1280->dataLink, zozLink);

    std::vector<std::string> messages;
    // connectEbusTargets collects one message per attempted step, in order, and its error detail
    // joins the same three messages with newlines.
    EXPECT_EQ(target->connectEbusTargets(device, &messages),
              VoidResult::createError("Connect failed.", "Connect failed.\nUnknown device type!\nUnknown device type!"));
    EXPECT_EQ(messages, (std::vector<std::string>{"Connect failed.", "Unknown device type!", "Unknown device type!"}));
}

} // namespace
