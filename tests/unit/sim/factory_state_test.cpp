// A fresh simulated core of each model, as the simulator program makes it, answers as a real core of
// that model: no register the host can read holds a code outside its table, and the main firmware is
// new enough for every property the model offers from a minimum version. What a test stores stays
// when the model's set-up runs again, as after a restart.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/targets/vuvarez_evoz_target_properties.h"
#include "sim/core_dod640.h"
#include "sim/in_memory_link.h"
#include "sim/model_by_name.h"
#include "sim/simulated_core.h"
#include "support/captured_log.h"

namespace {

using Target = VuvarezEvozTargetProperties;

class FactoryStateTest : public ::testing::TestWithParam<std::string> {
protected:
    // The model's property set of the target, attached to the program's core of that model.
    std::shared_ptr<core::Properties> attach()
    {
        sim::becomeModel(simCore, GetParam());
        if (GetParam() == "dod640") {
            return attach(target->getDod640Target());
        }
        if (GetParam() == "red640a2") {
            return attach(target->getRed640A2Target());
        }
        return attach(target->getZoz1280Target());
    }

    template <typename Set>
    std::shared_ptr<core::Properties> attach(const std::shared_ptr<Set>& set)
    {
        const core::VoidResult attached =
            set->setDeviceInterface(set->createConnectionStateTransaction(), sim::InMemoryLink::to(simCore), {});
        EXPECT_TRUE(attached.isOk()) << attached.getMessage();
        return set;
    }

    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore simCore;
    std::shared_ptr<Target> target = Target::create(core::Properties::Mode::DIRECT, nullptr, nullptr, nullptr);
};

TEST_P(FactoryStateTest, EveryRegisterHoldsAValidCodeAndEveryVersionedPropertyIsSupported)
{
    // How the register readers of the models refuse a word that is no code of the setting.
    const std::set<std::string> invalidCode{"Value out of range!", "Unknown enum value!"};
    const std::shared_ptr<core::Properties> set = attach();
    const auto transaction = set->createTransaction();
    std::map<std::string, std::string> invalid;
    std::vector<std::string> unsupported;
    for (const core::PropertyId id : transaction.getPropertyIds()) {
        if (transaction.isPropertyReadable(id)) {
            transaction.forceReadProperty(id);
            const core::PropertyValueBase* value = transaction.getValuesTransaction().getValue(id);
            const core::VoidResult read = value ? value->getError() : core::VoidResult::createOk();
            if (invalidCode.contains(read.getMessage())) {
                invalid[id.getName()] = read.getDetail();
            }
        }
        if (transaction.getMinimumVersion(id) && transaction.isPropertyAvailable(id) &&
            !transaction.isPropertySupported(id)) {
            unsupported.push_back(id.getName());
        }
    }
    EXPECT_EQ(invalid, (std::map<std::string, std::string>{}));
    EXPECT_EQ(unsupported, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Models, FactoryStateTest, ::testing::Values("dod640", "red640a2", "zoz1280"));

TEST(FactoryStateRestartTest, StoredWordsSurviveTheSetUpRunningAgain)
{
    sim::SimulatedCore core;
    sim::becomeDod640(core, sim::Firmware640::USER);
    EXPECT_EQ(sim::registerWord(core, 0x308), 1u); // NUC_UPDATE_MODE: periodic
    EXPECT_EQ(sim::registerWord(core, sim::flashTwinOf(0x308)), 1u);
    EXPECT_EQ(sim::registerWord(core, 0x100), sim::DOD640_RELEASES.main);

    sim::setRegister(core, 0x308, 2);
    sim::setFlashTwin(core, 0x308, 2);
    sim::setRegister(core, 0x100, sim::versionWord(2, 0, 0));
    sim::becomeDod640(core, sim::Firmware640::LOADER);
    sim::becomeDod640(core, sim::Firmware640::USER);
    EXPECT_EQ(sim::registerWord(core, 0x308), 2u);
    EXPECT_EQ(sim::registerWord(core, sim::flashTwinOf(0x308)), 2u);
    EXPECT_EQ(sim::registerWord(core, 0x100), sim::versionWord(2, 0, 0));
}

} // namespace
