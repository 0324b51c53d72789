/*
 * Tests ranked validation results and a rule validator that watches two property identifiers in a
 * shared value store. The first test checks the rank and acceptability that each factory gives,
 * including conversion from a VoidResult. The fixture fills one store with three values, makes
 * validators over the first two, and records each identifier that a validator's resultChanged
 * signal announces. The remaining tests check that only a changed result is announced, that only
 * changes to watched values inside a store transaction cause re-evaluation, that a suspension
 * getter blocks it, and that a destroyed validator is not reached.
 */
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/types/property_ids.h"
#include "core/properties/ranked_validation_result.h"
#include "support/test_properties.h"

namespace {

using core::PropertyIds;
using core::PropertyValue;
using core::PropertyValues;
using core::RankedValidationResult;
using core::ValueResult;
using core::VoidResult;
using testing_support::RuleValidator;

TEST(RankedValidationResultTest, RankAndAcceptance)
{
    // A rank of nullopt means the result carries no rank at all, which is what createOk gives.
    struct Case {
        const char* name;
        RankedValidationResult result;
        std::optional<int> rank;
        bool acceptable;
    };
    const Case cases[] = {
        {"ok", RankedValidationResult::createOk(), std::nullopt, true},
        {"error", RankedValidationResult::createError("Invalid value!", "x"), 0, false},
        {"not ready", RankedValidationResult::createNotReady("x"), 2, false},
        {"from success", VoidResult::createOk(), 0, true},
        {"from error", VoidResult::createError("Read error!", "x"), 0, false},
    };
    for (const Case& c : cases) {
        // Labels failures with the case name, since every row shares the same two expectations.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result.getRank(), c.rank);
        EXPECT_EQ(c.result.isAcceptable(), c.acceptable);
    }
    // createNotReady supplies a fixed message and keeps its argument as the detail.
    const RankedValidationResult notReady = RankedValidationResult::createNotReady("missing");
    EXPECT_EQ(notReady.getMessage(), "Data not ready!");
    EXPECT_EQ(notReady.getDetail(), "missing");
    // Equality includes the rank: a success without rank differs from one of rank 0.
    EXPECT_FALSE(RankedValidationResult::createOk() == RankedValidationResult(VoidResult::createOk()));
}

// Every validator made here shares the fixture's store, its verdict and its announced list.
class DependencyValidatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& value : {watchedA, watchedB, unwatched}) {
            store->addValue(value);
        }
    }

    // A nullptr suspension means none. The rule reads verdict through this on each evaluation, so
    // a test may change it before a value changes.
    std::shared_ptr<RuleValidator> makeValidator(std::function<const bool&()> suspension)
    {
        auto validator = std::make_shared<RuleValidator>(
            std::set{PropertyIds::FRAMERATE_IN_FLASH, PropertyIds::FRAMERATE_CURRENT}, store, std::move(suspension),
            [this] { return verdict; });
        validator->resultChanged.connect([this](unsigned long long number) { announced.push_back(number); });
        return validator;
    }

    using Word = PropertyValue<unsigned int>;
    std::shared_ptr<PropertyValues> store = PropertyValues::create();
    std::shared_ptr<Word> watchedA = std::make_shared<Word>(PropertyIds::FRAMERATE_CURRENT);
    std::shared_ptr<Word> watchedB = std::make_shared<Word>(PropertyIds::FRAMERATE_IN_FLASH);
    std::shared_ptr<Word> unwatched = std::make_shared<Word>(PropertyIds::MAX_FRAMERATE_CURRENT);
    RankedValidationResult verdict = RankedValidationResult::createError("Invalid value!", "too fast");
    std::vector<unsigned long long> announced;
};

TEST_F(DependencyValidatorTest, ChangedResultIsAnnouncedOncePerWatchedIdentifierInOrder)
{
    auto validator = makeValidator(nullptr);
    validator->setResult(RankedValidationResult::createOk());
    EXPECT_TRUE(announced.empty());
    // The first error announces both watched identifiers, and the identical second call announces
    // nothing, so exactly two entries result.
    validator->setResult(verdict);
    validator->setResult(verdict);
    EXPECT_EQ(announced, (std::vector<unsigned long long>{PropertyIds::FRAMERATE_CURRENT.getIndex(),
                                                          PropertyIds::FRAMERATE_IN_FLASH.getIndex()}));
}

TEST_F(DependencyValidatorTest, ReEvaluatesOnWatchedChangesOnlyUnlessSuspended)
{
    auto active = makeValidator(nullptr);
    const bool neverSet = false;
    auto suspended = makeValidator([&]() -> const bool& { return neverSet; });
    // The transaction stays open for the whole test, so the counts checked below come from
    // evaluations made while it is open.
    const PropertyValues::Transaction transaction = store->createTransaction();

    // MAX_FRAMERATE_CURRENT is outside the watched set, so this neither evaluates nor announces.
    unwatched->setValue(ValueResult<unsigned int>(1));
    EXPECT_EQ(active->evaluations, 0);
    EXPECT_TRUE(announced.empty());

    watchedB->setValue(ValueResult<unsigned int>(1));
    EXPECT_EQ(active->evaluations, 1);
    // One evaluation turns createOk into the error verdict, which gives two announcements, one per
    // watched identifier.
    EXPECT_EQ(announced.size(), 2u);
    // The getter's presence alone suspends, whatever the flag says.
    EXPECT_EQ(suspended->evaluations, 0);
}

TEST_F(DependencyValidatorTest, ValidatorGoneBeforeTheStoreIsNotCalled)
{
    auto validator = makeValidator(nullptr);
    // Dropping the last owner must end watching: the store does not keep the validator alive, so
    // nothing is announced below.
    validator.reset();
    const PropertyValues::Transaction transaction = store->createTransaction();
    watchedA->setValue(ValueResult<unsigned int>(1));
    EXPECT_TRUE(announced.empty());
}

} // namespace
