// The two-property validator: which inputs its rule receives for a candidate and for the held pair,
// and how it refuses candidates it cannot place.

#include <any>
#include <memory>
#include <optional>
#include <typeinfo>

#include <gtest/gtest.h>

#include "core/properties/property_dependency_validator_for2.h"
#include "core/types/enumerations.h"
#include "core/types/property_ids.h"

namespace {

using core::Framerate;
using core::OptionalResult;
using core::PropertyId;
using core::PropertyIds;
using core::PropertyValue;
using core::PropertyValues;
using core::RankedValidationResult;
using core::ValueResult;

using Rate = OptionalResult<Framerate::Item>;
using RateValidator = core::PropertyDependencyValidatorFor2<Framerate::Item, Framerate::Item>;

// The validator's two properties. One test passes RATE_CURRENT as the second as well.
const PropertyId RATE_CURRENT = PropertyIds::FRAMERATE_CURRENT;
const PropertyId RATE_MAXIMUM = PropertyIds::MAX_FRAMERATE_CURRENT;

// Wraps an item as a successful result for the case tables.
Rate rate(Framerate::Item item)
{
    return ValueResult<Framerate::Item>(item);
}

// A held error, used to check whether errors reach the rule or are replaced.
const Rate READ_FAILED = core::makeOptionalError<Framerate::Item>("Camera is busy!", "busy");

// FRAMERATE_CURRENT and its maximum in a bare value store, with a rule that records its inputs.
class DependencyValidatorFor2Test : public ::testing::Test {
protected:
    DependencyValidatorFor2Test()
    {
        // Both values must be in the store so transactions and the validator can read them.
        store->addValue(current);
        store->addValue(maximum);
    }

    // The rule counts its calls, records the pair it received and returns verdict, so each test
    // can see what the validator passed in. The suspension getter and the second id are forwarded
    // as given.
    std::shared_ptr<RateValidator> makeValidator(std::function<const bool&()> suspension = nullptr,
                                                 PropertyId second = RATE_MAXIMUM)
    {
        return std::make_shared<RateValidator>(
            RATE_CURRENT, second,
            [this](const Rate& first, const Rate& other) {
                ++calls;
                inputs = {first, other};
                return verdict;
            },
            store, std::move(suspension));
    }

    std::shared_ptr<PropertyValues> store = PropertyValues::create();
    std::shared_ptr<PropertyValue<Framerate::Item>> current = std::make_shared<PropertyValue<Framerate::Item>>(RATE_CURRENT);
    std::shared_ptr<PropertyValue<Framerate::Item>> maximum = std::make_shared<PropertyValue<Framerate::Item>>(RATE_MAXIMUM);
    // Tolerated rather than ok, so getting it back proves the rule ran.
    const RankedValidationResult verdict = RankedValidationResult::createTolerated("Unusual framerate!", "rule");
    int calls = 0;
    std::optional<std::pair<Rate, Rate>> inputs;
};

TEST_F(DependencyValidatorFor2Test, CandidateTakesThePlaceOfItsOwnPropertysHeldInput)
{
    // Each case holds two values, validates a candidate for one id and expects the rule's inputs.
    // For example, in "held value ignored" the candidate 8.57 for RATE_CURRENT replaces the held
    // 60, so the rule sees (8.57, 30).
    const struct {
        const char* name;
        Rate heldCurrent;
        Rate heldMaximum;
        PropertyId id;
        Framerate::Item candidate;
        Rate first;
        Rate second;
    } cases[] = {
        {"held value ignored", rate(Framerate::FPS_60), rate(Framerate::FPS_30), RATE_CURRENT, Framerate::FPS_8_57,
         rate(Framerate::FPS_8_57), rate(Framerate::FPS_30)},
        {"other never read", {}, rate(Framerate::FPS_8_57), RATE_MAXIMUM, Framerate::FPS_60, {}, rate(Framerate::FPS_60)},
        {"candidate replaces a held error", READ_FAILED, rate(Framerate::FPS_60), RATE_CURRENT, Framerate::FPS_30,
         rate(Framerate::FPS_30), rate(Framerate::FPS_60)},
        {"other's error reaches the rule", rate(Framerate::FPS_30), READ_FAILED, RATE_CURRENT, Framerate::FPS_30,
         rate(Framerate::FPS_30), READ_FAILED},
    };
    auto validator = makeValidator();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh transaction for each case. The held values are reset before validating.
        const PropertyValues::Transaction transaction = store->createTransaction();
        current->setValue(c.heldCurrent);
        maximum->setValue(c.heldMaximum);
        // Through the adapters' entry, which boxes the candidate.
        EXPECT_EQ(validator->validate(c.id, c.candidate, transaction), verdict);
        ASSERT_TRUE(inputs);
        EXPECT_EQ(inputs->first, c.first);
        EXPECT_EQ(inputs->second, c.second);
        // The transaction's values are not touched.
        EXPECT_EQ(current->getValue(), c.heldCurrent);
    }
}

TEST_F(DependencyValidatorFor2Test, CandidateThatCannotBePlacedIsRefused)
{
    auto validator = makeValidator();
    const PropertyValues::Transaction transaction = store->createTransaction();

    // An id that is neither property yields an error naming both, without calling the rule.
    const RankedValidationResult stranger =
        validator->validate(PropertyIds::VIDEO_FORMAT_CURRENT, Framerate::FPS_30, transaction);
    EXPECT_EQ(stranger, RankedValidationResult::createError(
                            "Validation error!",
                            "invalid property: VIDEO_FORMAT_CURRENT expected: FRAMERATE_CURRENT or MAX_FRAMERATE_CURRENT"));
    EXPECT_EQ(calls, 0);

    // The box must hold exactly the property's value type.
    EXPECT_THROW(validator->validate(RATE_CURRENT, 1, transaction), std::bad_any_cast);
    EXPECT_THROW(validator->validateCandidate(RATE_MAXIMUM, std::any(), transaction), std::bad_any_cast);
    EXPECT_EQ(calls, 0);

    // Properties of different value types: each side is unboxed as its own type.
    bool neverSet = false;
    const auto lockGetter = [&]() -> const bool& { return neverSet; };
    OptionalResult<bool> seenLock;
    // Mixed value types: FPS_LOCK unboxes as bool and MAX_FRAMERATE_IN_FLASH as a Framerate item,
    // so swapping them throws.
    core::PropertyDependencyValidatorFor2<bool, Framerate::Item> lock(
        PropertyIds::FPS_LOCK, PropertyIds::MAX_FRAMERATE_IN_FLASH,
        [&](const OptionalResult<bool>& locked, const Rate&) {
            seenLock = locked;
            return RankedValidationResult::createOk();
        },
        store, lockGetter);
    EXPECT_EQ(lock.validate(PropertyIds::FPS_LOCK, true, transaction), RankedValidationResult::createOk());
    EXPECT_EQ(seenLock, OptionalResult<bool>(ValueResult<bool>(true)));
    EXPECT_THROW(lock.validate(PropertyIds::FPS_LOCK, Framerate::FPS_30, transaction), std::bad_any_cast);
    EXPECT_THROW(lock.validate(PropertyIds::MAX_FRAMERATE_IN_FLASH, true, transaction), std::bad_any_cast);
}

TEST_F(DependencyValidatorFor2Test, EqualIdentifiersPlaceTheCandidateFirst)
{
    // With the same id twice, getPropertyIds has one entry, the candidate 30 goes first and the
    // held 60 second.
    auto validator = makeValidator(nullptr, RATE_CURRENT);
    EXPECT_EQ(validator->getPropertyIds(), std::set<PropertyId>{RATE_CURRENT});
    const PropertyValues::Transaction transaction = store->createTransaction();
    current->setValue(rate(Framerate::FPS_60));
    validator->validate(RATE_CURRENT, Framerate::FPS_30, transaction);
    ASSERT_TRUE(inputs);
    EXPECT_EQ(inputs->first, rate(Framerate::FPS_30));
    EXPECT_EQ(inputs->second, rate(Framerate::FPS_60));
}

TEST_F(DependencyValidatorFor2Test, HeldPairIsJudgedOnlyWhileNotSuspended)
{
    bool neverSet = false;
    auto active = makeValidator();
    auto suspended = makeValidator([&]() -> const bool& { return neverSet; });
    const PropertyValues::Transaction transaction = store->createTransaction();
    maximum->setValue(rate(Framerate::FPS_30));
    calls = 0;

    // The getter's presence suspends, whatever its flag says.
    EXPECT_EQ(suspended->evaluate(transaction), RankedValidationResult::createOk());
    EXPECT_EQ(calls, 0);

    EXPECT_EQ(active->evaluate(transaction), verdict);
    EXPECT_EQ(calls, 1);
    // current was never set, so the active validator passes an empty result beside the held 30.
    EXPECT_EQ(inputs->first, Rate());
    EXPECT_EQ(inputs->second, rate(Framerate::FPS_30));

    // Candidates are judged all the same: every write is checked.
    EXPECT_EQ(suspended->validate(RATE_CURRENT, Framerate::FPS_60, transaction), verdict);
    EXPECT_EQ(calls, 2);
}

} // namespace
