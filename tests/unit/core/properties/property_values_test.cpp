/*
 * Checks the single value objects (plain, bounded arithmetic and enumeration `PropertyValue`s) and
 * the `PropertyValues` store that gathers them behind transactions. For a value object, the held
 * `OptionalResult` decides presence, error, text and equality. Equality in turn decides whether
 * `valueChanged` fires. Validation runs the built-in range or item check before any validator the
 * caller passes. The store forwards each value's change signal with the value's index and a
 * transaction, records which ids changed, and holds a lock that lasts as long as any copy of a
 * transaction does.
 */
#include <climits>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "core/connection/result_device_info.h"
#include "core/types/enumerations.h"
#include "core/types/property_ids.h"
#include "core/properties/property_value.h"
#include "core/properties/property_values.h"

namespace {

using core::OptionalResult;
using core::PropertyId;
using core::PropertyIds;
using core::PropertyValue;
using core::PropertyValueArithmetic;
using core::PropertyValueEnum;
using core::PropertyValues;
using core::ValueResult;
using core::VoidResult;
using core::connection::ResultDeviceInfo;

using Word = PropertyValue<unsigned int>;

// Converts a plain `ValueResult` into the `OptionalResult` that setValue takes.
OptionalResult<unsigned int> ok(unsigned int value)
{
    return ValueResult<unsigned int>(value);
}

// Detail is always "detail", so two results made here differ only in message and info pointer. The
// info pointer decides equality between errors.
OptionalResult<unsigned int> failed(const char* message, const core::ResultSpecificInfo* info = nullptr)
{
    return core::makeOptionalError<unsigned int>(message, "detail", info);
}

TEST(PropertyValueTest, HeldResultDecidesValueErrorAndText)
{
    // No validator; the formatter decides the text of a held value.
    Word value(PropertyIds::FRAMERATE_CURRENT, nullptr, [](const unsigned int& v) { return std::to_string(v); });
    EXPECT_FALSE(value.hasValue());
    EXPECT_TRUE(value.getError().isOk());
    // Nothing held: no value, no error and empty text.
    EXPECT_EQ(value.toString(), "");

    value.setValue(ok(25));
    EXPECT_TRUE(value.hasValue());
    EXPECT_TRUE(value.getError().isOk());
    EXPECT_EQ(value.toString(), "25");

    const auto* busy = ResultDeviceInfo::get(ResultDeviceInfo::BUSY);
    value.setValue(failed("Camera is busy!", busy));
    // An error counts as held. Its text is empty because the formatter only runs on a value.
    EXPECT_TRUE(value.hasValue());
    EXPECT_EQ(value.getError(), VoidResult::createError("Camera is busy!", "detail", busy));
    EXPECT_EQ(value.toString(), "");
}

TEST(PropertyValueTest, EqualityNeedsSameTypeAndSameResult)
{
    // The two objects have different ids and are still equal below, so the id plays no part in
    // equality.
    Word a(PropertyIds::FRAMERATE_CURRENT);
    Word b(PropertyIds::FRAMERATE_IN_FLASH);
    PropertyValue<int> other(PropertyIds::FRAMERATE_IN_FLASH);
    EXPECT_TRUE(a.equals(&b));
    a.setValue(ok(1));
    EXPECT_FALSE(a.equals(&b));
    b.setValue(ok(1));
    EXPECT_TRUE(a.equals(&b));
    // Errors are equal only with the same info object.
    a.setValue(failed("Read error!", ResultDeviceInfo::get(ResultDeviceInfo::NO_RESPONSE)));
    b.setValue(failed("Read error!", ResultDeviceInfo::get(ResultDeviceInfo::BUSY)));
    EXPECT_FALSE(a.equals(&b));
    b.setValue(failed("Read error!", ResultDeviceInfo::get(ResultDeviceInfo::NO_RESPONSE)));
    EXPECT_TRUE(a.equals(&b));
    // Same held state but a different value type (`int` against `unsigned int`), so not equal.
    EXPECT_FALSE(a.equals(&other));
    EXPECT_FALSE(a.equals(nullptr));
}

TEST(PropertyValueTest, ValidatorJudgesCandidates)
{
    // Without a validator, any candidate is accepted.
    Word open(PropertyIds::FRAMERATE_CURRENT);
    EXPECT_TRUE(open.validate(7).isOk());
    Word small(PropertyIds::FRAMERATE_CURRENT, [](const unsigned int& v) {
        return v < 10 ? VoidResult::createOk() : VoidResult::createError("Value out of range!", "too big");
    });
    EXPECT_TRUE(small.validate(9).isOk());
    EXPECT_EQ(small.validate(10).getMessage(), "Value out of range!");
}

// The text a value object of type T gives for a stored value.
template <typename T>
std::string textOf(const T& value, typename PropertyValue<T>::Formatter formatter = {})
{
    // The id is arbitrary. With an empty formatter, the type's default text is used.
    PropertyValue<T> object(PropertyIds::SHUTTER_TEMPERATURE, nullptr, std::move(formatter));
    object.setValue(ValueResult<T>(value));
    return object.toString();
}

TEST(PropertyValueTest, DefaultTextsFollowTheValueType)
{
    // The expected strings show 17 significant digits for 0.1, no decimals for a whole 100, an
    // exponent for 1e21, and the sign of -0 and of a negative NaN kept.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {textOf(0.1), "0.10000000000000001"},
        {textOf(100.0), "100"},
        {textOf(1e21), "1e+21"},
        {textOf(-0.0), "-0"},
        {textOf(nan), "nan"},
        {textOf(std::copysign(nan, -1.0)), "-nan"},
        {textOf(-std::numeric_limits<double>::infinity()), "-inf"},
        {textOf(INT_MIN), "-2147483648"},
        {textOf(UINT_MAX), "4294967295"},
        {textOf(true), "True"},
        {textOf(false), "False"},
        {textOf(std::string("K-1280")), "K-1280"},
        {textOf(core::Version(2, 10, 7)), "2.10.7"},
        {textOf(boost::posix_time::ptime(boost::gregorian::date(2024, 3, 5),
                                         boost::posix_time::time_duration(14, 7, 9) +
                                             boost::posix_time::milliseconds(250))),
         "2024-Mar-05 14:07:09.250000"},
        {textOf(boost::posix_time::ptime()), "not-a-date-time"},
        // A formatter wins over the type's own text.
        {textOf(0.5, [](const double&) { return std::string("half"); }), "half"},
        {textOf(true, [](const bool& v) { return std::string(v ? "on" : "off"); }), "on"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(PropertyValueTest, EqualityComparesResultsByValueAndInfoIdentity)
{
    using Result = OptionalResult<double>;
    // Both info objects come from the same lookup each time, which is what lets "same info"
    // compare equal by identity.
    const auto* noResponse = ResultDeviceInfo::get(ResultDeviceInfo::NO_RESPONSE);
    const auto* busy = ResultDeviceInfo::get(ResultDeviceInfo::BUSY);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        Result a;
        Result b;
        bool equal;
    } cases[] = {
        {"both empty", Result(), Result(), true},
        {"empty and value", Result(), ValueResult<double>(1.0), false},
        {"same value", ValueResult<double>(1.5), ValueResult<double>(1.5), true},
        {"zero and negative zero", ValueResult<double>(0.0), ValueResult<double>(-0.0), true},
        {"NaN and NaN", ValueResult<double>(nan), ValueResult<double>(nan), false},
        {"same error, same info", core::makeOptionalError<double>("Read error!", "d", busy),
         core::makeOptionalError<double>("Read error!", "d", busy), true},
        {"same texts, other info", core::makeOptionalError<double>("Read error!", "d", busy),
         core::makeOptionalError<double>("Read error!", "d", noResponse), false},
        {"other detail", core::makeOptionalError<double>("Read error!", "d"),
         core::makeOptionalError<double>("Read error!", "e"), false},
        {"error and value", core::makeOptionalError<double>("Read error!", ""), ValueResult<double>(0.0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyValue<double> a(PropertyIds::SHUTTER_TEMPERATURE);
        // The bounds play no part in setValue or equals; only the held result and the type do.
        PropertyValueArithmetic<double> b(PropertyIds::SHUTTER_TEMPERATURE, -100.0, 100.0);
        a.setValue(c.a);
        b.setValue(c.b);
        // The bounded value object compares as a plain one of the same type.
        EXPECT_EQ(a.equals(&b), c.equal);
        EXPECT_EQ(b.equals(&a), c.equal);
    }
    PropertyValue<double> a(PropertyIds::SHUTTER_TEMPERATURE);
    // `float` against `double`: a different value type is never equal.
    PropertyValue<float> otherType(PropertyIds::SHUTTER_TEMPERATURE);
    EXPECT_FALSE(a.equals(&otherType));
    EXPECT_FALSE(a.equals(nullptr));
}

TEST(PropertyValueTest, ChangeIsAnnouncedOnlyWhenTheStoredResultDiffers)
{
    // A change is announced only when the new result is unequal to the old one by the equality
    // rules above.
    PropertyValue<double> value(PropertyIds::SHUTTER_TEMPERATURE);
    int announced = 0;
    value.valueChanged.connect([&](unsigned long long) { ++announced; });
    const auto* busy = ResultDeviceInfo::get(ResultDeviceInfo::BUSY);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        OptionalResult<double> stored;
        int announcedAfter;
    } steps[] = {
        {OptionalResult<double>(), 0},                                      // nothing held yet
        {ValueResult<double>(21.5), 1},
        {ValueResult<double>(21.5), 1},                                     // equal value
        {core::makeOptionalError<double>("Read error!", "d", busy), 2},    // value to error
        {core::makeOptionalError<double>("Read error!", "d", busy), 2},    // the same error
        {core::makeOptionalError<double>("Read error!", "d", nullptr), 3}, // same texts, no info
        {ValueResult<double>(nan), 4},
        {ValueResult<double>(nan), 5},                                      // NaN never equals NaN
        {OptionalResult<double>(), 6},                                      // emptied
    };
    for (const auto& step : steps) {
        value.setValue(step.stored);
        EXPECT_EQ(announced, step.announcedAfter);
    }
    // Nothing was held, so emptying again changes nothing and the count stays at 6.
    value.reset();
    EXPECT_EQ(announced, 6);
}

TEST(PropertyValueTest, TimePointsEqualByTicksAndSpecialValuesEqualThemselves)
{
    using boost::posix_time::ptime;
    PropertyValue<ptime> value(PropertyIds::SHUTTER_TEMPERATURE);
    int announced = 0;
    value.valueChanged.connect([&](unsigned long long) { ++announced; });
    const ptime noon(boost::gregorian::date(2024, 3, 5), boost::posix_time::hours(12));
    const struct {
        ptime stored;
        int announcedAfter;
    } steps[] = {
        {ptime(), 1},
        {ptime(), 1}, // not-a-date-time equals itself, unlike a NaN
        {noon, 2},
        {noon, 2},
        {noon + boost::posix_time::microseconds(1), 3},
        {ptime(boost::posix_time::pos_infin), 4},
        {ptime(boost::posix_time::pos_infin), 4},
    };
    for (const auto& step : steps) {
        value.setValue(ValueResult<ptime>(step.stored));
        EXPECT_EQ(announced, step.announcedAfter);
    }
}

TEST(PropertyValueTest, RangeCheckRunsBeforeTheCallersValidator)
{
    int callerAsked = 0;
    // Generic, so the same validator serves the `int` and `unsigned int` objects. It rejects only
    // 7.
    const auto caller = [&](const auto& candidate) {
        ++callerAsked;
        return candidate == 7 ? VoidResult::createError("Seven!", "unlucky") : VoidResult::createOk();
    };
    const PropertyId id = PropertyIds::MGC_CONTRAST_CURRENT;
    PropertyValueArithmetic<int> signedValue(id, 0, 10, caller);
    PropertyValueArithmetic<unsigned int> unsignedValue(id, 0u, 10u, caller);
    // No caller validator: only the range decides for this double.
    PropertyValueArithmetic<double> doubleValue(id, 0.5, 1.5);
    // min is above max, so the range admits no value at all.
    PropertyValueArithmetic<int> emptyRange(id, 5, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();

    const struct {
        std::function<VoidResult()> check;
        const char* detail; // nullptr: accepted
    } cases[] = {
        {[&] { return signedValue.validate(0); }, nullptr},
        {[&] { return signedValue.validate(10); }, nullptr},
        {[&] { return signedValue.validate(-1); }, "value: -1 min: 0 max: 10"},
        {[&] { return signedValue.validate(11); }, "value: 11 min: 0 max: 10"},
        {[&] { return unsignedValue.validate(UINT_MAX); }, "value: 4294967295 min: 0 max: 10"},
        {[&] { return doubleValue.validate(1.5); }, nullptr},
        // Six significant digits in the detail, unlike the value's text.
        {[&] { return doubleValue.validate(1.5000001); }, "value: 1.5 min: 0.5 max: 1.5"},
        // Nothing that is not a number is ever accepted for a bounded double.
        {[&] { return doubleValue.validate(nan); }, "value: nan min: 0.5 max: 1.5"},
        {[&] { return doubleValue.validate(std::numeric_limits<double>::infinity()); }, "value: inf min: 0.5 max: 1.5"},
        {[&] { return emptyRange.validate(3); }, "value: 3 min: 5 max: 1"},
    };
    for (const auto& c : cases) {
        const VoidResult result = c.check();
        if (c.detail == nullptr) {
            // An accepted case prints the rejected result if the check fails.
            EXPECT_TRUE(result.isOk()) << result;
        } else {
            // A range failure always carries the message "Value out of range!"; only the detail
            // carries the numbers.
            EXPECT_EQ(result, VoidResult::createError("Value out of range!", c.detail));
        }
    }
    // The caller's validator saw only the three accepted integers, and decides for those.
    EXPECT_EQ(callerAsked, 2);
    // 7 lies inside 0..10, so the range check passes and the caller's validator gives its own
    // error.
    EXPECT_EQ(signedValue.validate(7), VoidResult::createError("Seven!", "unlucky"));
    EXPECT_EQ(signedValue.getMin(), 0);
    EXPECT_EQ(signedValue.getMax(), 10);
}

TEST(PropertyValueTest, EnumerationAllowsListedItemsAndShowsTheirNames)
{
    // A one-byte enumeration without SNUC, and a four-byte one without 60 fps.
    auto onucItems = core::displayNames(core::OnucState::nameTable);
    // Removing SNUC from the item map is what makes it invalid below. The enumeration itself still
    // has the item.
    onucItems.erase(core::OnucState::SNUC);
    PropertyValueEnum<core::OnucState::Item> onuc(PropertyIds::SHUTTER_TEMPERATURE, onucItems);
    auto rateItems = core::displayNames(core::Framerate::nameTable);
    rateItems.erase(core::Framerate::FPS_60);
    int callerAsked = 0;
    // The caller's validator counts calls, to show it runs only for listed items.
    PropertyValueEnum<core::Framerate::Item> rate(PropertyIds::FRAMERATE_CURRENT, rateItems,
                                                  [&](const core::Framerate::Item&) {
                                                      ++callerAsked;
                                                      return VoidResult::createOk();
                                                  });

    EXPECT_TRUE(onuc.validate(core::OnucState::ONUC).isOk());
    // The one-byte item prints as its number, not as a character.
    EXPECT_EQ(onuc.validate(core::OnucState::SNUC),
              VoidResult::createError("Value is not valid for this property!", "value: 2"));
    EXPECT_EQ(rate.validate(core::Framerate::FPS_60),
              VoidResult::createError("Value is not valid for this property!", "value: 2"));
    // The rejected item never reached the caller's validator.
    EXPECT_EQ(callerAsked, 0);
    EXPECT_TRUE(rate.validate(core::Framerate::FPS_30).isOk());
    EXPECT_EQ(callerAsked, 1);

    // A listed item's text is its display name from the name table.
    EXPECT_EQ(onuc.valueToString(ValueResult<core::OnucState::Item>(core::OnucState::AUTO_DETECT)), "AUTO_DETECT");
    EXPECT_EQ(rate.valueToString(ValueResult<core::Framerate::Item>(core::Framerate::FPS_8_57)), "8.57 fps");
    // Unlisted items and errors both give empty text.
    EXPECT_EQ(rate.valueToString(ValueResult<core::Framerate::Item>(core::Framerate::FPS_60)), "");
    EXPECT_EQ(rate.valueToString(core::makeOptionalError<core::Framerate::Item>("Read error!", "")), "");
}

// A store with two word values and a record of its signal.
class PropertyValuesTest : public ::testing::Test {
protected:
    // Registers both values, then records the index from every change the store forwards.
    void SetUp() override
    {
        store->addValue(first);
        store->addValue(second);
        store->valueChanged.connect([this](unsigned long long number, PropertyValues::Transaction) {
            announced.push_back(number);
        });
    }

    // A fresh store per test, with two plain word values that have no validator.
    std::shared_ptr<PropertyValues> store = PropertyValues::create();
    std::shared_ptr<Word> first = std::make_shared<Word>(PropertyIds::FRAMERATE_IN_FLASH);
    std::shared_ptr<Word> second = std::make_shared<Word>(PropertyIds::FRAMERATE_CURRENT);
    std::vector<unsigned long long> announced;
};

TEST_F(PropertyValuesTest, OnlyRealChangesAreAnnouncedAndCollectedOnce)
{
    // Kept open for the whole test, so getChangedPropertyIds covers every change made below.
    const PropertyValues::Transaction transaction = store->createTransaction();
    first->setValue(ok(1));
    second->setValue(ok(2));
    first->setValue(ok(3));
    first->setValue(ok(3));   // equal result: no change
    // The first reset empties a held 2, so it is announced. The second finds nothing to clear.
    second->reset();
    second->reset();          // nothing held any more: no change
    // Four announcements in the order the changes happened, one for each real change.
    const std::vector<unsigned long long> expected{
        PropertyIds::FRAMERATE_IN_FLASH.getIndex(), PropertyIds::FRAMERATE_CURRENT.getIndex(),
        PropertyIds::FRAMERATE_IN_FLASH.getIndex(), PropertyIds::FRAMERATE_CURRENT.getIndex()};
    EXPECT_EQ(announced, expected);
    // Unique and in identifier order, whatever the order of the changes.
    EXPECT_EQ(transaction.getChangedPropertyIds(),
              (std::set<PropertyId>{PropertyIds::FRAMERATE_CURRENT, PropertyIds::FRAMERATE_IN_FLASH}));
}

TEST_F(PropertyValuesTest, IdentifierWithoutValueObjectIsHarmless)
{
    const PropertyValues::Transaction transaction = store->createTransaction();
    // This id is never added to the store.
    const PropertyId absent = PropertyIds::MAIN_FIRMWARE_VERSION;
    EXPECT_EQ(transaction.getValue(absent), nullptr);
    EXPECT_FALSE(transaction.hasValue(absent));
    EXPECT_EQ(transaction.getValueAsString(absent), "");
    // Invalidating an id that has no value object does nothing, so nothing is announced.
    transaction.invalidateValue(absent);
    EXPECT_FALSE(transaction.getValue<unsigned int>(absent).has_value());
    EXPECT_TRUE(announced.empty());
}

TEST_F(PropertyValuesTest, TypedReadGivesACopyOfTheRightTypeOnly)
{
    const PropertyValues::Transaction transaction = store->createTransaction();
    first->setValue(ok(5));
    // Gives a copy of the held result, compared here against ok(5).
    EXPECT_EQ(transaction.getValue<unsigned int>(PropertyIds::FRAMERATE_IN_FLASH), ok(5));
    // The value object holds `unsigned int`, so asking for `int` gives an empty optional instead
    // of a converted value.
    EXPECT_FALSE(transaction.getValue<int>(PropertyIds::FRAMERATE_IN_FLASH).has_value());
    transaction.invalidateValue(PropertyIds::FRAMERATE_IN_FLASH);
    // Invalidating through the transaction clears the shared value object itself.
    EXPECT_FALSE(first->hasValue());
}

TEST_F(PropertyValuesTest, CandidateIsJudgedByTheValueObjectOfItsOwnType)
{
    // Bounded to 0..100, so the range check applies when a candidate of type `unsigned int` is
    // judged.
    auto bounded = std::make_shared<PropertyValueArithmetic<unsigned int>>(PropertyIds::MGC_CONTRAST_CURRENT, 0u, 100u);
    store->addValue(bounded);
    const PropertyValues::Transaction transaction = store->createTransaction();
    EXPECT_EQ(transaction.validateValue<unsigned int>(PropertyIds::MGC_CONTRAST_CURRENT, 101u),
              VoidResult::createError("Value out of range!", "value: 101 min: 0 max: 100"));
    EXPECT_TRUE(transaction.validateValue<unsigned int>(PropertyIds::MGC_CONTRAST_CURRENT, 100u).isOk());
    // Another value type, no value object, no validator: nothing to object.
    EXPECT_TRUE(transaction.validateValue<int>(PropertyIds::MGC_CONTRAST_CURRENT, 101).isOk());
    // No value object for this id, so nothing checks the candidate.
    EXPECT_TRUE(transaction.validateValue<unsigned int>(PropertyIds::MAIN_FIRMWARE_VERSION, 101u).isOk());
    // A plain `Word` without a validator accepts 101.
    EXPECT_TRUE(transaction.validateValue<unsigned int>(PropertyIds::FRAMERATE_CURRENT, 101u).isOk());
}

TEST_F(PropertyValuesTest, FirstValueStaysAndRemovalSilencesEveryListener)
{
    auto duplicate = std::make_shared<Word>(PropertyIds::FRAMERATE_IN_FLASH);
    // A second object for an id that is already present does not replace the first one.
    store->addValue(duplicate);
    int otherListener = 0;
    first->valueChanged.connect([&](unsigned long long) { ++otherListener; });
    {
        const PropertyValues::Transaction transaction = store->createTransaction();
        EXPECT_EQ(transaction.getValue(PropertyIds::FRAMERATE_IN_FLASH), first.get());
        // The store never connected to the duplicate, so this change is not forwarded.
        duplicate->setValue(ok(1));   // not connected
        first->setValue(ok(1));
    }
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_EQ(otherListener, 1);

    // Removing twice is harmless. Removal also disconnects the value's own listeners, as
    // `otherListener` shows below.
    store->removeValue(PropertyIds::FRAMERATE_IN_FLASH);
    store->removeValue(PropertyIds::FRAMERATE_IN_FLASH);
    const PropertyValues::Transaction transaction = store->createTransaction();
    // After removal, neither the store nor the other listener hears this change.
    first->setValue(ok(2));
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_EQ(otherListener, 1);
    EXPECT_EQ(transaction.getValue(PropertyIds::FRAMERATE_IN_FLASH), nullptr);
}

TEST_F(PropertyValuesTest, LockIsHeldUntilTheLastCopyIsGone)
{
    std::optional<PropertyValues::Transaction> kept;
    // Keeps a copy of the transaction passed to the slot, outliving the transaction that created
    // it.
    store->valueChanged.connect(
        [&](unsigned long long, PropertyValues::Transaction transaction) { kept = transaction; });
    {
        const PropertyValues::Transaction transaction = store->createTransaction();
        first->setValue(ok(1));
    }
    // The slot ran during setValue, so `kept` now holds a copy.
    ASSERT_TRUE(kept);

    std::promise<void> started;
    // Runs on another thread and blocks in createTransaction until every copy of the earlier
    // transaction is gone.
    auto waiter = std::async(std::launch::async, [&] {
        started.set_value();
        const PropertyValues::Transaction transaction = store->createTransaction();
        return transaction.getValue<unsigned int>(PropertyIds::FRAMERATE_IN_FLASH);
    });
    // Waits until the thread is running, so the timeout check below is not trivially true.
    started.get_future().wait();
    // The other thread cannot have the lock while the slot's copy lives.
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    // Changes the value while the other thread is still blocked; the slot stores a new copy in
    // `kept`.
    first->setValue(ok(2));
    // Drops the last copy, which releases the lock, so the waiter reads the value 2 written just
    // before.
    kept.reset();
    EXPECT_EQ(waiter.get(), ok(2));
}

} // namespace
