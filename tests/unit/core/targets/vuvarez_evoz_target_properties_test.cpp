// The target object: forwarding to the active model, answers by the owner of a transaction, the
// refresh list shared by all three models, signal re-emission and trigger dispatch.

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/targets/vuvarez_evoz_target_properties.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "sim/core_zoz1280.h"
#include "sim/in_memory_link.h"
#include "support/captured_log.h"

namespace {

using Ids = core::PropertyIds;
using Target = VuvarezEvozTargetProperties;

class TargetPropertiesTest : public ::testing::Test {
protected:
    // Maps a model index to that model's properties object in the target; any index other than the
    // DOD640 and RED640A2 ones gives the Zoz1280 object.
    core::Properties& other(int index) const
    {
        switch (index) {
        case Target::DOD640_INDEX:
            return *target->getDod640Target();
        case Target::RED640A2_INDEX:
            return *target->getRed640A2Target();
        default:
            return *target->getZoz1280Target();
        }
    }

    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    // Declared after clock, so it is built after the clock and destroyed before it. The manual
    // clock is installed for the whole test.
    core::ScopedTimeSource installed{clock};
    // Initialized after installed, so the target is created while the manual clock is already in
    // place.
    std::shared_ptr<Target> target = Target::create(core::Properties::Mode::DIRECT, nullptr, nullptr, nullptr);
};

TEST_F(TargetPropertiesTest, StartsWithTheDod640ActiveAndNoMinimumVersions)
{
    EXPECT_EQ(target->activeTargetIndex, Target::DOD640_INDEX);
    // activeTarget is a variant whose alternative index follows activeTargetIndex; the Dod640 is
    // alternative 0.
    EXPECT_EQ(target->activeTarget.index(), 0u);
    EXPECT_EQ(&target->getActiveProperties(), target->getDod640Target().get());
    EXPECT_TRUE(target->getMinimumVersions().empty());
}

TEST_F(TargetPropertiesTest, ActivatingKeepsIndexAndVariantTogetherAndForwardsTransactions)
{
    for (int index : {Target::ZOZ1280_INDEX, Target::RED640A2_INDEX, Target::DOD640_INDEX}) {
        // Each step checks that the index and the variant switch together and that both
        // transaction creators go to the newly active model.
        target->activateTargetByIndex(index);
        EXPECT_EQ(target->activeTargetIndex, index);
        EXPECT_EQ(static_cast<int>(target->activeTarget.index()), index);
        EXPECT_EQ(&target->createTransaction().getProperties(), &other(index));
        const auto tried = target->tryCreateTransaction(core::milliseconds(10));
        ASSERT_TRUE(tried.has_value());
        EXPECT_EQ(&tried->getProperties(), &other(index));
    }
    // Index 3 throws std::out_of_range and leaves the last active model, the Dod640, in place.
    EXPECT_THROW(target->activateTargetByIndex(3), std::out_of_range);
    EXPECT_EQ(target->activeTargetIndex, Target::DOD640_INDEX);
}

TEST_F(TargetPropertiesTest, ReadPropertiesIfNeededHandsBackATransactionOfTheActiveTarget)
{
    target->activateTarget<Target::RED640A2_INDEX>();
    std::optional<core::Properties::PropertiesTransaction> transaction;
    // An empty optional comes back filled with a transaction of the active RED640A2.
    target->readPropertiesIfNeeded({Ids::STATUS}, transaction);
    ASSERT_TRUE(transaction.has_value());
    EXPECT_EQ(&transaction->getProperties(), target->getRed640A2Target().get());

    // A transaction of a target that is not active is released, not kept beside the new one.
    transaction.reset();
    transaction = target->getZoz1280Target()->createTransaction();
    target->readPropertiesIfNeeded({Ids::STATUS}, transaction);
    ASSERT_TRUE(transaction.has_value());
    EXPECT_EQ(&transaction->getProperties(), target->getRed640A2Target().get());
    transaction.reset();
    // A try with zero wait succeeds here only because no Zoz1280 transaction is still held after
    // the reset.
    EXPECT_TRUE(target->getZoz1280Target()->tryCreateTransaction(0).has_value());
}

TEST_F(TargetPropertiesTest, ATransactionOfAnotherSetGetsTheEmptyAnswersAndChangesNoTarget)
{
    const std::shared_ptr<core::PropertiesDod640> stranger =
        core::PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr);
    // stranger is a separate Dod640 object that the target does not own, so its transaction
    // matches none of the three models.
    const auto foreign = stranger->createTransaction();
    EXPECT_FALSE(target->getDeviceType(foreign).has_value());
    EXPECT_TRUE(target->getMemoryDescriptors(foreign).empty());
    EXPECT_TRUE(target->getConnectionRefreshIds(foreign).empty());
    // Setting the list through a foreign transaction must change nothing; the loop checks that all
    // three lists are still empty.
    target->setConnectionRefreshIds({Ids::PLUGIN_TYPE}, foreign);
    for (int index : {0, 1, 2}) {
        EXPECT_TRUE(other(index).getConnectionRefreshIds(other(index).createTransaction()).empty()) << index;
    }
}

TEST_F(TargetPropertiesTest, TheRefreshListSetThroughOneTargetReachesAllThree)
{
    const std::vector<core::PropertyId> ids{Ids::PLUGIN_TYPE, Ids::STATUS};
    {
        const auto red = target->getRed640A2Target()->createTransaction();
        // The block ends this transaction before the loop opens a new one on each model, the
        // RED640A2 included.
        target->setConnectionRefreshIds(ids, red);
        EXPECT_EQ(target->getConnectionRefreshIds(red), ids);
    }
    for (int index : {0, 1, 2}) {
        EXPECT_EQ(other(index).getConnectionRefreshIds(other(index).createTransaction()), ids) << index;
    }
}

TEST_F(TargetPropertiesTest, OwnerLookupAnswersForTheTargetThatOwnsTheTransaction)
{
    sim::SimulatedCore simCore;
    // The simulated core takes the ZOZ1280 admin identity, and only the Zoz1280 target is linked
    // to it.
    sim::becomeZoz1280(simCore, sim::ADMIN_BIT_ZOZ1280);
    const auto zoz = target->getZoz1280Target();
    ASSERT_TRUE(zoz->setDeviceInterface(zoz->createConnectionStateTransaction(), sim::InMemoryLink::to(simCore), {})
                    .isOk());

    // Dod640 stays active: the answers still come from the owner.
    const auto transaction = zoz->createTransaction();
    // The device type comes from the linked Zoz1280 even though the Dod640 is still the active
    // model.
    EXPECT_EQ(target->getDeviceType(transaction), core::DeviceTypeZoz1280::ADMIN);
    EXPECT_FALSE(target->getMemoryDescriptors(transaction).empty());
}

TEST_F(TargetPropertiesTest, SignalsOfEveryTargetActiveOrNotAreReemitted)
{
    std::vector<core::TransactionSummary> summaries;
    int lost = 0;
    // The handlers record what the target re-emits from its models.
    target->changed.connect([&](const core::TransactionSummary& summary) { summaries.push_back(summary); });
    target->connectionLost.connect([&] { ++lost; });

    auto changes = std::make_shared<core::TransactionChanges>();
    changes->valueChangedIds.insert(Ids::STATUS);
    const core::TransactionSummary summary(changes);
    target->getDod640Target()->changed(summary);
    target->getRed640A2Target()->changed(summary);
    target->getZoz1280Target()->changed(summary);
    target->getDod640Target()->connectionLost();
    target->getRed640A2Target()->connectionLost();
    target->getZoz1280Target()->connectionLost();

    // One changed and one connectionLost per model shows that inactive models are forwarded too.
    ASSERT_EQ(summaries.size(), 3u);
    EXPECT_TRUE(summaries.back().getChanges().valueChangedIds.contains(Ids::STATUS));
    EXPECT_EQ(lost, 3);
}

TEST_F(TargetPropertiesTest, ATargetKeptBeyondTheObjectNoLongerCallsIntoIt)
{
    const std::shared_ptr<core::PropertiesRed640A2> kept = target->getRed640A2Target();
    target.reset();
    // Once the target is destroyed, signals from a model kept alive must not reach it; the test
    // passes if these calls return.
    kept->connectionLost();
    kept->changed(core::TransactionSummary(std::make_shared<core::TransactionChanges>()));
    SUCCEED();
}

TEST_F(TargetPropertiesTest, TriggerSupportIsTheActiveModels)
{
    // The default Dod640 supports both triggers, the Zoz1280 supports neither, and the RED640A2
    // supports the frame-capture start.
    EXPECT_TRUE(target->supportsCommonTrigger(core::CommonTrigger::FRAME_CAPTURE_START));
    EXPECT_TRUE(target->supportsResetTrigger(core::ResetTrigger::RESET_TO_LOADER));
    target->activateTarget<Target::ZOZ1280_INDEX>();
    EXPECT_FALSE(target->supportsCommonTrigger(core::CommonTrigger::FRAME_CAPTURE_START));
    EXPECT_FALSE(target->supportsResetTrigger(core::ResetTrigger::RESET_TO_LOADER));
    target->activateTarget<Target::RED640A2_INDEX>();
    EXPECT_TRUE(target->supportsCommonTrigger(core::CommonTrigger::FRAME_CAPTURE_START));
}

TEST_F(TargetPropertiesTest, ACommonTriggerFiresOnTheActiveModel)
{
    sim::SimulatedCore simCore;
    sim::becomeRed640A2(simCore, sim::Firmware640::USER);
    const auto red = target->getRed640A2Target();
    ASSERT_TRUE(red->setDeviceInterface(red->createConnectionStateTransaction(), sim::InMemoryLink::to(simCore), {})
                    .isOk());

    // The Dod640 is active and has no core: the trigger is refused there.
    EXPECT_EQ(target->activateCommonTrigger(core::CommonTrigger::NUC_OFFSET_UPDATE, false).getMessage(),
              "Access denied!");
    target->activateTarget<Target::RED640A2_INDEX>();
    EXPECT_TRUE(target->activateCommonTrigger(core::CommonTrigger::NUC_OFFSET_UPDATE, false).isOk());
    // Firing on the RED640A2 leaves word 0x4 of the simulated core at 0x04.
    EXPECT_EQ(sim::registerWord(simCore, 0x4), 0x04u);
}

} // namespace
