#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/result_device_info.h"
#include "core/types/property_ids.h"
#include "core/properties/property_value.h"
#include "core/properties/property_values.h"

namespace {

using core::OptionalResult;
using core::PropertyId;
using core::PropertyIds;
using core::PropertyValue;
using core::PropertyValues;
using core::ValueResult;
using core::VoidResult;
using core::connection::ResultDeviceInfo;

using Word = PropertyValue<unsigned int>;

OptionalResult<unsigned int> ok(unsigned int value)
{
    return ValueResult<unsigned int>(value);
}

OptionalResult<unsigned int> failed(const char* message, const core::ResultSpecificInfo* info = nullptr)
{
    return core::makeOptionalError<unsigned int>(message, "detail", info);
}

TEST(PropertyValueTest, HeldResultDecidesValueErrorAndText)
{
    Word value(PropertyIds::FRAMERATE_CURRENT, nullptr, [](const unsigned int& v) { return std::to_string(v); });
    EXPECT_FALSE(value.hasValue());
    EXPECT_TRUE(value.getError().isOk());
    EXPECT_EQ(value.toString(), "");

    value.setValue(ok(25));
    EXPECT_TRUE(value.hasValue());
    EXPECT_TRUE(value.getError().isOk());
    EXPECT_EQ(value.toString(), "25");

    const auto* busy = ResultDeviceInfo::get(ResultDeviceInfo::BUSY);
    value.setValue(failed("Camera is busy!", busy));
    EXPECT_TRUE(value.hasValue());
    EXPECT_EQ(value.getError(), VoidResult::createError("Camera is busy!", "detail", busy));
    EXPECT_EQ(value.toString(), "");
}

TEST(PropertyValueTest, EqualityNeedsSameTypeAndSameResult)
{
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
    EXPECT_FALSE(a.equals(&other));
    EXPECT_FALSE(a.equals(nullptr));
}

TEST(PropertyValueTest, ValidatorJudgesCandidates)
{
    Word open(PropertyIds::FRAMERATE_CURRENT);
    EXPECT_TRUE(open.validate(7).isOk());
    Word small(PropertyIds::FRAMERATE_CURRENT, [](const unsigned int& v) {
        return v < 10 ? VoidResult::createOk() : VoidResult::createError("Value out of range!", "too big");
    });
    EXPECT_TRUE(small.validate(9).isOk());
    EXPECT_EQ(small.validate(10).getMessage(), "Value out of range!");
}

// A store with two word values and a record of its signal.
class PropertyValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store->addValue(first);
        store->addValue(second);
        store->valueChanged.connect([this](unsigned long long number, PropertyValues::Transaction) {
            announced.push_back(number);
        });
    }

    std::shared_ptr<PropertyValues> store = PropertyValues::create();
    std::shared_ptr<Word> first = std::make_shared<Word>(PropertyIds::FRAMERATE_IN_FLASH);
    std::shared_ptr<Word> second = std::make_shared<Word>(PropertyIds::FRAMERATE_CURRENT);
    std::vector<unsigned long long> announced;
};

TEST_F(PropertyValuesTest, OnlyRealChangesAreAnnouncedAndCollectedOnce)
{
    const PropertyValues::Transaction transaction = store->createTransaction();
    first->setValue(ok(1));
    second->setValue(ok(2));
    first->setValue(ok(3));
    first->setValue(ok(3));   // equal result: no change
    second->reset();
    second->reset();          // nothing held any more: no change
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
    const PropertyId absent = PropertyIds::MAIN_FIRMWARE_VERSION;
    EXPECT_EQ(transaction.getValue(absent), nullptr);
    EXPECT_FALSE(transaction.hasValue(absent));
    EXPECT_EQ(transaction.getValueAsString(absent), "");
    transaction.invalidateValue(absent);
    EXPECT_FALSE(transaction.getValue<unsigned int>(absent).has_value());
    EXPECT_TRUE(announced.empty());
}

TEST_F(PropertyValuesTest, TypedReadGivesACopyOfTheRightTypeOnly)
{
    const PropertyValues::Transaction transaction = store->createTransaction();
    first->setValue(ok(5));
    EXPECT_EQ(transaction.getValue<unsigned int>(PropertyIds::FRAMERATE_IN_FLASH), ok(5));
    EXPECT_FALSE(transaction.getValue<int>(PropertyIds::FRAMERATE_IN_FLASH).has_value());
    transaction.invalidateValue(PropertyIds::FRAMERATE_IN_FLASH);
    EXPECT_FALSE(first->hasValue());
}

TEST_F(PropertyValuesTest, FirstValueStaysAndRemovalSilencesEveryListener)
{
    auto duplicate = std::make_shared<Word>(PropertyIds::FRAMERATE_IN_FLASH);
    store->addValue(duplicate);
    int otherListener = 0;
    first->valueChanged.connect([&](unsigned long long) { ++otherListener; });
    {
        const PropertyValues::Transaction transaction = store->createTransaction();
        EXPECT_EQ(transaction.getValue(PropertyIds::FRAMERATE_IN_FLASH), first.get());
        duplicate->setValue(ok(1));   // not connected
        first->setValue(ok(1));
    }
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_EQ(otherListener, 1);

    store->removeValue(PropertyIds::FRAMERATE_IN_FLASH);
    store->removeValue(PropertyIds::FRAMERATE_IN_FLASH);
    const PropertyValues::Transaction transaction = store->createTransaction();
    first->setValue(ok(2));
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_EQ(otherListener, 1);
    EXPECT_EQ(transaction.getValue(PropertyIds::FRAMERATE_IN_FLASH), nullptr);
}

TEST_F(PropertyValuesTest, LockIsHeldUntilTheLastCopyIsGone)
{
    std::optional<PropertyValues::Transaction> kept;
    store->valueChanged.connect(
        [&](unsigned long long, PropertyValues::Transaction transaction) { kept = transaction; });
    {
        const PropertyValues::Transaction transaction = store->createTransaction();
        first->setValue(ok(1));
    }
    ASSERT_TRUE(kept);

    std::promise<void> started;
    auto second = std::async(std::launch::async, [&] {
        started.set_value();
        const PropertyValues::Transaction transaction = store->createTransaction();
        return transaction.getValue<unsigned int>(PropertyIds::FRAMERATE_IN_FLASH);
    });
    started.get_future().wait();
    // The other thread cannot have the lock while the slot's copy lives.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    first->setValue(ok(2));
    kept.reset();
    EXPECT_EQ(second.get(), ok(2));
}

} // namespace
