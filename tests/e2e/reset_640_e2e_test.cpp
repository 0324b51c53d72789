// 640-class resets over the real serial stack: the simulated core restarts at a slower rate (and,
// for a reset into the loader, in its loader), the set finds it again trying 3000000, 921600 and
// 115200 bit/s in this order, and puts the rate back when asked.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/connection/serial_port_info.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/types/device_types.h"
#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "support/captured_log.h"
#include "support/sim_core_runner.h"

namespace {

using core::VoidResult;

// The restart registered in startCore fires when the host writes the reset word to this address.
constexpr std::uint32_t TRIGGER_ADDRESS = 0x4;

// Typed fixture: each TYPED_TEST below runs once per type in Models, against a fresh fixture
// holding a new set of that type.
template <typename Set>
class Reset640EndToEndTest : public ::testing::Test {
protected:
    static void becomeModel(sim::SimulatedCore& core, sim::Firmware640 firmware)
    {
        // Chosen at compile time, so any Set other than PropertiesDod640 is simulated as a
        // Red640A2.
        if constexpr (std::is_same_v<Set, core::PropertiesDod640>) {
            sim::becomeDod640(core, firmware);
        } else {
            sim::becomeRed640A2(core, firmware);
        }
    }

    // The core runs at 3000000 bit/s and restarts on the word at 115200 bit/s, in the firmware given;
    // afterwards it follows its baud-rate register or ignores it.
    std::unique_ptr<testing_support::SimCoreThread> startCore(std::uint32_t resetWord, sim::Firmware640 after,
                                                              bool followsBaudrateRegister)
    {
        // The set-up captures the arguments by value, so it keeps its own copies of the reset
        // word, target firmware and register behaviour.
        return std::make_unique<testing_support::SimCoreThread>([=](sim::SimulatedCore& core) {
            becomeModel(core, sim::Firmware640::USER);
            core.setLineRate(3000000);
            // With garbling on, a host at any rate but the core's gets unusable answers, so a
            // reconnect succeeds only after its rate search reaches the core's real rate.
            core.setGarblesAtWrongRate(true);
            core.addRestart({TRIGGER_ADDRESS, resetWord, 0, 115200,
                             [after, followsBaudrateRegister](sim::SimulatedCore& restarted) {
                                 becomeModel(restarted, after);
                                 if (!followsBaudrateRegister) {
                                     // A baud-rate register that yields nullopt for every value
                                     // makes the restarted core ignore rate changes and stay at
                                     // 115200.
                                     restarted.setBaudrateRegister([](std::uint32_t) { return std::nullopt; });
                                 }
                             }});
        });
    }

    // Connects at 3000000, the rate startCore gives the core before any restart.
    VoidResult connect(const std::string& portPath)
    {
        return set->connectUart(set->createConnectionStateTransaction(), core::connection::getSerialPortInfo(portPath),
                                core::Baudrate::B_3000000, {});
    }

    testing_support::CapturedLog log;
    // Declared before installed and set, so the fake clock is in place when the set is created and
    // stays installed until after the set is destroyed.
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    std::shared_ptr<Set> set = Set::create(core::Properties::Mode::DIRECT, nullptr, nullptr, nullptr);
};

using Models = ::testing::Types<core::PropertiesDod640, core::PropertiesRed640A2>;
TYPED_TEST_SUITE(Reset640EndToEndTest, Models);

// Reset word 0x1 restarts the core in its user firmware at 115200 and leaves its baud-rate
// register ignored.
TYPED_TEST(Reset640EndToEndTest, SoftwareResetFindsTheCoreAtItsNewRate)
{
    auto simulator = this->startCore(0x1, sim::Firmware640::USER, false);
    ASSERT_EQ(this->connect(simulator->portPath()), VoidResult::createOk());

    // After the restart the set has to search for the core again; the only rate that answers is
    // 115200, which the next line checks.
    EXPECT_EQ(this->set->resetCore({}), VoidResult::createOk());
    EXPECT_EQ(this->set->getUartBaudrate(), core::Baudrate::B_115200);
    EXPECT_EQ(this->set->getLinkRoutes().lastUartPort, core::connection::getSerialPortInfo(simulator->portPath()));
    this->set->disconnect(this->set->createConnectionStateTransaction());
    simulator->stop();
    // One restart, and the host's rates in order show the search: 3000000 and 921600 fail on
    // garbled answers, then 115200 answers.
    EXPECT_EQ(simulator->core().restartCount(), 1u);
    EXPECT_EQ(simulator->core().hostBitRates(), (std::vector<std::uint32_t>{3000000, 921600, 115200}));
}

TYPED_TEST(Reset640EndToEndTest, ResetIntoTheLoaderPutsTheRateBack)
{
    const struct {
        const char* name;
        bool coreFollows;
        VoidResult result;
    } cases[] = {
        {"core follows", true, VoidResult::createOk()},
        {"core stays at 115200", false,
         VoidResult::createError("Set baudrate failed!", "baudrate: 3000000 - invalid device type")},
    };
    // A new simulator for each case but the same set; disconnecting at the end of each pass lets
    // the set connect again.
    for (const auto& c : cases) {
        // Reset word 0x2 restarts the core in its loader at 115200; coreFollows decides whether it
        // then obeys a request to go back to 3000000.
        auto simulator = this->startCore(0x2, sim::Firmware640::LOADER, c.coreFollows);
        ASSERT_EQ(this->connect(simulator->portPath()), VoidResult::createOk()) << c.name;
        {
            const auto exclusive = this->set->createConnectionExclusiveTransaction(false);
            // The set is asked to find the core after the reset and restore 3000000; when the core
            // ignores its baud-rate register, the restore ends in the error listed in the case
            // table.
            EXPECT_EQ(this->set->activateResetTriggerAndReconnect(core::ResetTrigger::RESET_TO_LOADER,
                                                                  "Activating trigger...", core::Baudrate::B_3000000,
                                                                  {}, exclusive),
                      c.result)
                << c.name;
        }
        if (c.coreFollows) {
            EXPECT_EQ(this->set->getUartBaudrate(), core::Baudrate::B_3000000) << c.name;
            // Each model has its own loader device type, picked by the test's type parameter.
            const core::DeviceType loader = std::is_same_v<TypeParam, core::PropertiesDod640>
                                                ? core::DeviceTypeDod640::LOADER
                                                : core::DeviceTypeRed640A2::LOADER;
            EXPECT_EQ(this->set->getLastDeviceType(), loader) << c.name;
        } else {
            // A failed restore leaves the set detached.
            EXPECT_EQ(this->set->getDataLink(), nullptr) << c.name;
        }
        this->set->disconnect(this->set->createConnectionStateTransaction());
        simulator->stop();
    }
}

} // namespace
