// A lost link is announced once per attachment by every model, however many threads end transactions
// on the set at the same time: the ThreadSanitizer build runs this too.

#include <atomic>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/dod640/properties_dod640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/models/zoz1280/properties_zoz1280.h"
#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "sim/core_zoz1280.h"
#include "support/breakable_link.h"
#include "support/captured_log.h"

namespace {

// Zoz1280's create takes a third argument, passed here as nullptr. The 640-class sets take two.
// Every set is made in DIRECT mode.
template <typename Set>
std::shared_ptr<Set> createSet()
{
    // if constexpr discards the branch that is not taken, so no set is compiled against a create
    // arity it lacks.
    if constexpr (std::is_same_v<Set, core::PropertiesZoz1280>) {
        return Set::create(core::Properties::Mode::DIRECT, nullptr, nullptr);
    } else {
        return Set::create(core::Properties::Mode::DIRECT, nullptr);
    }
}

template <typename Set>
class ConnectionLossReportTest : public ::testing::Test {};

using ModelSets = ::testing::Types<core::PropertiesDod640, core::PropertiesRed640A2, core::PropertiesZoz1280>;
// The typed suite runs each test once per type in ModelSets: three runs.
TYPED_TEST_SUITE(ConnectionLossReportTest, ModelSets);

TYPED_TEST(ConnectionLossReportTest, TransactionsEndingOnManyThreadsAnnounceOneLossOnce)
{
    testing_support::CapturedLog log;
    sim::SimulatedCore simCore;
    // The simulated core answers as the model under test. The 640-class models run USER firmware,
    // and Zoz1280 takes no firmware argument.
    if constexpr (std::is_same_v<TypeParam, core::PropertiesDod640>) {
        sim::becomeDod640(simCore, sim::Firmware640::USER);
    } else if constexpr (std::is_same_v<TypeParam, core::PropertiesRed640A2>) {
        sim::becomeRed640A2(simCore, sim::Firmware640::USER);
    } else {
        sim::becomeZoz1280(simCore);
    }
    const auto link = std::make_shared<testing_support::BreakableLink>(simCore);
    const std::shared_ptr<TypeParam> set = createSet<TypeParam>();
    // ASSERT stops the test before any thread starts if attaching fails.
    ASSERT_TRUE(set->setDeviceInterface(set->createConnectionStateTransaction(), link, {}).isOk());
    // The counter is atomic because the slot may fire on any worker thread at the same time, and
    // the ThreadSanitizer build watches it.
    std::atomic<int> lost{0};
    set->connectionLost.connect([&] { ++lost; });

    // The link breaks only after the attach has succeeded, so the transactions that follow are the
    // ones that meet the broken link.
    link->broken = true;
    std::vector<std::thread> threads;
    // 8 threads of 20 transactions each end 160 transactions; each one is discarded as soon as it
    // is created.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                (void)set->createTransaction();
            }
        });
    }
    // Every worker is joined before the count is read, so no announcement can arrive after the
    // check.
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Exactly one announcement out of 160 ending transactions.
    EXPECT_EQ(lost, 1);
}

} // namespace
