/*
 * Exercises property adapters registered on a TestProperties set over an in-memory device. Each
 * adapter's status comes from a function the test supplies, and values are reached through a
 * transaction opened on the same set. The tests cover how a status change keeps or drops the held
 * value and fires statusChanged, and how a status constraint narrows the device status. They also
 * check that only the latest constraint's sources trigger a recompute, how availability follows
 * the status function, and which dependency values an adapter asks for. Tests that loop over cases
 * rebuild `properties` on the shared `device`, so each case starts with no adapters.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/types/property_ids.h"
#include "support/test_properties.h"

namespace {

using core::PropertyIds;
using core::PropertyValue;
using core::PropertyValues;
using core::ValueResult;
using testing_support::MemoryDevice;
using testing_support::RuleValidator;
using testing_support::Status;
using testing_support::TestAdapter;
using testing_support::TestProperties;
using testing_support::statusForAll;

using Word = PropertyValue<unsigned int>;
using WordAdapter = TestAdapter<unsigned int>;

// Adapters of one property set, driven by hand: statuses come from the test, not from a connection.
class PropertyAdapterBaseTest : public ::testing::Test {
protected:
    // Registers a word property at `address` whose status function ignores the device type and
    // returns whatever `deviceStatus` gives. Tests that need separate device words pass distinct
    // addresses; the others share the default 0x10.
    std::shared_ptr<WordAdapter> makeAdapter(core::PropertyId id, std::function<Status()> deviceStatus,
                                             std::uint32_t address = 0x10)
    {
        return properties->addWordProperty(
            id, address, [deviceStatus](const std::optional<core::DeviceType>&) { return deviceStatus(); });
    }

    // Comes from the current `properties`, so after `properties` is replaced this has to be called
    // again rather than kept from before.
    const std::shared_ptr<PropertyValues>& store() const { return properties->getPropertyValues(); }

    // The id must have a value object of type `Word`; any other dynamic type makes the reference
    // `dynamic_cast` throw `std::bad_cast`.
    Word& valueOf(const PropertyValues::Transaction& transaction, core::PropertyId id)
    {
        return dynamic_cast<Word&>(*transaction.getValue(id));
    }

    // Shared by every `TestProperties` the fixture creates, so device words written through it are
    // seen by whichever set is current.
    std::shared_ptr<MemoryDevice> device = std::make_shared<MemoryDevice>();
    std::shared_ptr<TestProperties> properties = TestProperties::create(device);
};

TEST_F(PropertyAdapterBaseTest, StatusChangesDropTheValueOnlyWhenReadabilityIsLost)
{
    // `valueKept` tells whether the transaction still holds a value after the change, and
    // `announced` whether statusChanged fires with the new status.
    struct Case {
        Status from;
        Status to;
        bool valueKept;
        bool announced;
    };
    // Read from the table: a change that loses READ (to WRITE or NONE) drops the stored 7, a
    // change that keeps READ keeps it, and setting the same status again fires nothing.
    const Case cases[] = {
        {Status::READ_WRITE, Status::WRITE, false, true}, {Status::READ_WRITE, Status::READ, true, true},
        {Status::READ, Status::READ_WRITE, true, true},   {Status::READ_WRITE, Status::NONE, false, true},
        {Status::READ, Status::READ, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.from) << " -> " << static_cast<int>(c.to));
        // A fresh set per case, so adapters and signal connections from earlier cases cannot add
        // to `signalled`.
        properties = TestProperties::create(device);
        // The status function is never consulted here, because setStatus drives the status
        // directly.
        auto adapter = makeAdapter(PropertyIds::FRAMERATE_CURRENT, [] { return Status::NONE; });
        std::vector<Status> signalled;
        adapter->statusChanged.connect([&](unsigned long long, Status s) { signalled.push_back(s); });
        const auto open = properties->createTransaction();
        const PropertyValues::Transaction& transaction = open.getValuesTransaction();
        adapter->setStatus(c.from, transaction);
        valueOf(transaction, PropertyIds::FRAMERATE_CURRENT).setValue(ValueResult<unsigned int>(7));
        // Clears the signals caused by the setup status, so only the transition under test is
        // checked.
        signalled.clear();

        adapter->setStatus(c.to, transaction);
        EXPECT_EQ(transaction.hasValue(PropertyIds::FRAMERATE_CURRENT), c.valueKept);
        EXPECT_EQ(signalled, c.announced ? std::vector<Status>{c.to} : std::vector<Status>{});
    }
}

TEST_F(PropertyAdapterBaseTest, ConstraintKeepsOnlyTheRightsItGrants)
{
    struct Case {
        Status device;
        std::uint32_t constraint;
        Status effective;
    };
    // The constraint is a raw number cast to `Status`. Per the table, 1 keeps only reading, 2
    // keeps only writing, 3 leaves READ as READ, and 0 removes everything. 7 is not one of those
    // and yields NONE, even for READ_WRITE.
    const Case cases[] = {
        {Status::READ_WRITE, 1, Status::READ}, {Status::WRITE, 1, Status::NONE},
        {Status::READ, 3, Status::READ},       {Status::READ_WRITE, 2, Status::WRITE},
        {Status::READ_WRITE, 0, Status::NONE}, {Status::READ_WRITE, 7, Status::NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.device) << " & " << c.constraint);
        properties = TestProperties::create(device);
        // The source only serves as the constraint's declared dependency; the constraint function
        // here never reads it.
        auto source = makeAdapter(PropertyIds::FRAMERATE_IN_FLASH, [] { return Status::READ; });
        auto target = makeAdapter(PropertyIds::FRAMERATE_CURRENT, [&] { return c.device; });
        target->setStatusConstraintByValuesFunction(
            [&](const PropertyValues::Transaction&) { return static_cast<Status>(c.constraint); }, {source},
            store().get());
        const auto open = properties->createTransaction();
        const PropertyValues::Transaction& transaction = open.getValuesTransaction();
        // Computes the device status from the status function and then applies the constraint.
        // Before this call nothing is computed.
        target->updateStatus(std::nullopt, transaction);
        EXPECT_EQ(target->getStatus(transaction), c.effective);
    }
}

TEST_F(PropertyAdapterBaseTest, OnlySourceChangesOfTheCurrentConstraintRecomputeTheStatus)
{
    auto oldSource = makeAdapter(PropertyIds::FRAMERATE_IN_FLASH, [] { return Status::READ; }, 0x20);
    auto newSource = makeAdapter(PropertyIds::MAX_FRAMERATE_CURRENT, [] { return Status::READ; }, 0x30);
    auto target = makeAdapter(PropertyIds::FRAMERATE_CURRENT, [] { return Status::READ_WRITE; });
    int oldCalls = 0;
    int newCalls = 0;
    target->setStatusConstraintByValuesFunction(
        [&](const PropertyValues::Transaction&) {
            ++oldCalls;
            return Status::READ_WRITE;
        },
        {oldSource}, store().get());
    // Replaces the first constraint, and with it the set of sources being watched, so `oldCalls`
    // must stay at zero for the rest of the test.
    target->setStatusConstraintByValuesFunction(
        // Writable only while the source holds a non-zero value.
        [&](const PropertyValues::Transaction& t) {
            ++newCalls;
            const auto held = t.getValue<unsigned int>(PropertyIds::MAX_FRAMERATE_CURRENT);
            return held && held->isOk() && held->value() != 0 ? Status::READ_WRITE : Status::READ;
        },
        {newSource}, store().get());

    const auto open = properties->createTransaction();
    const PropertyValues::Transaction& transaction = open.getValuesTransaction();
    EXPECT_EQ(newCalls, 0);   // installing computes nothing
    target->updateStatus(std::nullopt, transaction);
    // The new source holds no value yet, so the constraint answers READ although the device allows
    // READ_WRITE.
    EXPECT_EQ(target->getStatus(transaction), Status::READ);
    // A change of the replaced constraint's source: the expectations below show it calls neither
    // function. `newCalls` is 1 only from the updateStatus call.
    valueOf(transaction, PropertyIds::FRAMERATE_IN_FLASH).setValue(ValueResult<unsigned int>(1));
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(newCalls, 1);

    // Gives the source a READ status so that it is allowed to read from the device.
    newSource->updateStatus(std::nullopt, transaction);
    device->setWord(0x30, 5);
    // Asking for the status lets the source read, and its new value recomputes the status.
    EXPECT_EQ(target->getStatus(transaction), Status::READ_WRITE);
    // Exactly one read was started. Its value 5 is non-zero, which is why the status above became
    // READ_WRITE.
    EXPECT_EQ(newSource->readsStarted(), 1);
    // One more call than before: the constraint was recomputed once, when the source's new value
    // arrived.
    EXPECT_EQ(newCalls, 2);
    EXPECT_EQ(oldCalls, 0);
}

TEST_F(PropertyAdapterBaseTest, AvailabilityFollowsTheStatusFunction)
{
    auto none = makeAdapter(PropertyIds::FRAMERATE_CURRENT, [] { return Status::NONE; });
    auto readable = makeAdapter(PropertyIds::FRAMERATE_IN_FLASH, [] { return Status::READ; });
    // Built directly, outside the property set, with a null status function and null read and
    // write functions.
    WordAdapter withoutFunction(PropertyIds::STATUS, nullptr, properties->taskCreator(), {}, nullptr, nullptr);
    EXPECT_FALSE(none->isAvailableFor(std::nullopt));
    EXPECT_TRUE(readable->isAvailableFor(std::nullopt));
    EXPECT_FALSE(withoutFunction.isAvailableFor(std::nullopt));
    const auto open = properties->createTransaction();
    const PropertyValues::Transaction& transaction = open.getValuesTransaction();
    // With no status function, updateStatus settles on NONE instead of failing.
    withoutFunction.updateStatus(std::nullopt, transaction);
    EXPECT_EQ(withoutFunction.getStatus(transaction), Status::NONE);
}

TEST_F(PropertyAdapterBaseTest, RequestsOnlyMissingValuesOfOtherWatchedProperties)
{
    // Adapters for the other two ids are registered too, so each has a value object in the store
    // that can hold or lack a value.
    auto adapter = makeAdapter(PropertyIds::FRAMERATE_CURRENT, [] { return Status::READ; });
    makeAdapter(PropertyIds::FRAMERATE_IN_FLASH, [] { return Status::READ; });
    makeAdapter(PropertyIds::MAX_FRAMERATE_CURRENT, [] { return Status::READ; });
    // The rule watches the adapter's own id as well; requestDependencyValues skips it and asks
    // only for the others.
    adapter->addDependencyValidator(std::make_shared<RuleValidator>(
        std::set{PropertyIds::FRAMERATE_CURRENT, PropertyIds::FRAMERATE_IN_FLASH, PropertyIds::MAX_FRAMERATE_CURRENT},
        store(), nullptr, [] { return core::RankedValidationResult::createOk(); }));
    std::vector<unsigned long long> requested;
    adapter->valueRequested.connect([&](unsigned long long number) { requested.push_back(number); });

    const auto open = properties->createTransaction();
    const PropertyValues::Transaction& transaction = open.getValuesTransaction();
    // Gives MAX_FRAMERATE_CURRENT a value, so it is not requested. That leaves FRAMERATE_IN_FLASH
    // as the one expected request.
    valueOf(transaction, PropertyIds::MAX_FRAMERATE_CURRENT).setValue(ValueResult<unsigned int>(1));
    adapter->requestDependencyValues(transaction);
    EXPECT_EQ(requested, std::vector<unsigned long long>{PropertyIds::FRAMERATE_IN_FLASH.getIndex()});
}

} // namespace
