/*
 * Tests a direct-mode properties set over a memory device. The fixture records each
 * TransactionSummary that changed publishes when a transaction ends. The tests cover which
 * transactions signal and what a summary holds, the address range index that maps raw ranges to
 * identifiers, and timed transaction acquisition on a manual clock. They also cover support
 * decided by the firmware version against a per-model minimum table, repeated dependency reads,
 * answers for identifiers with no adapter, failing registrations, polling in waitForProperties,
 * and failures while creating or ending a transaction.
 */
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/result_device_info.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "support/captured_log.h"
#include "support/test_properties.h"

namespace {

using core::DeviceType;
using core::DeviceTypeDod640;
using core::DeviceTypeZoz1280;
using core::ManualTimeSource;
using core::PropertyId;
using core::PropertyIds;
using core::ScopedTimeSource;
using core::TransactionSummary;
using core::Version;
using core::VoidResult;
using core::connection::AddressRange;
using core::connection::ResultDeviceInfo;
using testing_support::MemoryDevice;
using testing_support::RuleValidator;
using testing_support::Status;
using testing_support::TestProperties;
using IdSet = std::set<PropertyId>;

const PropertyId RATE = PropertyIds::FRAMERATE_CURRENT;
const PropertyId RATE_FLASH = PropertyIds::FRAMERATE_IN_FLASH;
const PropertyId MAX_RATE = PropertyIds::MAX_FRAMERATE_CURRENT;
const PropertyId TRIGGER_MODE = PropertyIds::AUXILARY_TRIGGER_MODE_CURRENT; // has a minimum version

class PropertiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Summaries are appended in the order transactions end, so tests can index them.
        properties->changed.connect([this](const TransactionSummary& summary) { summaries.push_back(summary); });
    }

    // Gives every adapter its status for no device type, as the first connection would.
    void enableAdapters()
    {
        const auto transaction = properties->createTransaction();
        for (const auto& [id, adapter] : properties->getAdapters()) {
            adapter->updateStatus(std::nullopt, transaction.getValuesTransaction());
        }
    }

    std::shared_ptr<MemoryDevice> device = std::make_shared<MemoryDevice>();
    std::shared_ptr<TestProperties> properties = TestProperties::create(device);
    std::vector<TransactionSummary> summaries;
};

TEST_F(PropertiesTest, OnlyTransactionsThatChangedSomethingAreSignalled)
{
    auto rate = properties->addWordProperty(RATE, 0x10);
    device->setWord(0x10, 25);
    { const auto unused = properties->createTransaction(); }
    EXPECT_TRUE(summaries.empty());

    enableAdapters();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].getChanges().statusChangedIds, IdSet{RATE});

    {
        const auto transaction = properties->createTransaction();
        // The value starts unread, so this reads 25 from the device, and the change from no value
        // to 25 gives the second summary.
        EXPECT_EQ(transaction.getPropertyValueAsString(RATE), "25");
    }
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[1].getChanges().valueChangedIds, IdSet{RATE});

    // Reading the same value again changes nothing.
    {
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(RATE);
    }
    EXPECT_EQ(rate->readsStarted(), 2);
    EXPECT_EQ(summaries.size(), 2u);
}

TEST_F(PropertiesTest, SummaryCollectsStatusValueAndWriteOutcomes)
{
    auto rate = properties->addWordProperty(RATE, 0x10);
    auto flash = properties->addWordProperty(RATE_FLASH, 0x20);
    properties->addWordProperty(MAX_RATE, 0x30);
    enableAdapters();
    summaries.clear();

    const VoidResult busy = VoidResult::createError("Camera is busy!", "busy", ResultDeviceInfo::get(ResultDeviceInfo::BUSY));
    {
        const auto transaction = properties->createTransaction();
        // Reading MAX_RATE adds it to valueChangedIds without any write.
        transaction.readPropertyIfNeeded(MAX_RATE);
        // Both writes fail with busy. Once failures are turned off, RATE's rewrite succeeds, while
        // FRAMERATE_IN_FLASH keeps only its failure and never changes value.
        device->failWrites(busy);
        rate->write(30);
        flash->write(31);
        device->failWrites(std::nullopt);
        rate->write(30);
    }
    ASSERT_EQ(summaries.size(), 1u);
    const core::TransactionChanges& changes = summaries[0].getChanges();
    EXPECT_TRUE(changes.statusChangedIds.empty());
    EXPECT_EQ(changes.valueChangedIds, (IdSet{RATE, MAX_RATE}));
    // The failure stays reported next to the later success; the detail survives, the info does not.
    EXPECT_EQ(changes.writeSucceededIds, IdSet{RATE});
    ASSERT_EQ(changes.writeErrors.size(), 2u);
    EXPECT_EQ(changes.writeErrors.at(RATE), VoidResult::createError("Camera is busy!", "busy"));
    EXPECT_EQ(changes.writeErrors.at(RATE_FLASH), VoidResult::createError("Camera is busy!", "busy"));
    // No connect happened, so the device type stays unchanged.
    EXPECT_FALSE(summaries[0].isDeviceTypeChanged());

    const auto transaction = properties->createTransaction();
    EXPECT_EQ(transaction.getLastWriteResult(RATE), VoidResult::createOk());
    // The latest result per identifier is kept with its device info intact, unlike the summary
    // copy checked above.
    EXPECT_EQ(transaction.getLastWriteResult(RATE_FLASH), busy);
}

TEST_F(PropertiesTest, RangeIndexSharesEqualKeysAndSkipsPartialOverlaps)
{
    // Readable only on a DOD640 admin connection, so the ERROR property is filtered out of lookups
    // for any other device type.
    const auto onlyAdmin = [](const std::optional<DeviceType>& type) {
        return type == DeviceTypeDod640::ADMIN ? Status::READ : Status::NONE;
    };
    properties->addWordProperty(RATE, 0x100);        // 0x100 - 0x103
    properties->addWordProperty(RATE_FLASH, 0x100);  // the same key
    properties->addWordProperty(MAX_RATE, 0x102);    // overlaps partly: not indexed
    properties->addWordProperty(PropertyIds::STATUS, 0x200);
    auto adminOnly = std::make_shared<testing_support::TestAdapter<std::uint32_t>>(
        PropertyIds::ERROR, onlyAdmin, properties->taskCreator(), AddressRange{0x300, 0x303}, nullptr, nullptr);
    properties->addValueAdapter(std::make_shared<core::PropertyValue<std::uint32_t>>(PropertyIds::ERROR), adminOnly);

    struct Case {
        AddressRange range;
        DeviceType type;
        IdSet expected;
    };
    // Worked lookups: 0x103 to 0x200 touches the last byte of the shared 0x100 key and the first
    // byte of STATUS. The full range for a ZOZ1280 admin omits MAX_RATE, which was never indexed,
    // and ERROR, whose status is NONE there. 0x300 alone for a DOD640 user is empty for the same
    // reason.
    const Case cases[] = {
        {{0x100, 0x100}, DeviceTypeDod640::USER, {RATE, RATE_FLASH}},
        {{0x104, 0x105}, DeviceTypeDod640::USER, {}},
        {{0x103, 0x200}, DeviceTypeDod640::USER, {RATE, RATE_FLASH, PropertyIds::STATUS}},
        {{0x0, 0xFFFFFFFF}, DeviceTypeZoz1280::ADMIN, {RATE, RATE_FLASH, PropertyIds::STATUS}},
        {{0x300, 0x300}, DeviceTypeDod640::USER, {}},
        {{0x2FF, 0xFFFFFFFF}, DeviceTypeDod640::ADMIN, {PropertyIds::ERROR}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range.toString());
        EXPECT_EQ(properties->findPropertyIdsInRanges(c.range, c.type), c.expected);
    }

    properties->removeAdapter(RATE);
    // Removing an identifier that is already gone does nothing and does not throw.
    properties->removeAdapter(RATE);
    EXPECT_EQ(properties->findPropertyIdsInRanges({0x100, 0x100}, DeviceTypeDod640::USER), IdSet{RATE_FLASH});
    properties->removeAdapter(RATE_FLASH);
    // A range left without identifiers is dropped from the index.
    EXPECT_TRUE(properties->findPropertyIdsInRanges({0x0, 0x1FF}, DeviceTypeDod640::USER).empty());
    EXPECT_EQ(properties->getAdapters().count(RATE), 0u);
}

TEST_F(PropertiesTest, TryCreateTransactionTimesOutWhileAnotherThreadHoldsOne)
{
    ManualTimeSource clock;
    // The installed clock replaces the time source for this scope, so the timed wait below is
    // measured on it.
    ScopedTimeSource installed(clock);
    std::promise<void> opened;
    std::promise<void> release;
    // The holder keeps its transaction open until release is set, so the main thread cannot take
    // the lock.
    std::thread holder([&] {
        const auto transaction = properties->createTransaction();
        opened.set_value();
        release.get_future().wait();
    });
    opened.get_future().wait();

    const core::TimePointNs before = clock.now();
    EXPECT_FALSE(properties->tryCreateTransaction(core::milliseconds(100)));
    // The failed attempt waited at least the full 100 ms on the installed clock before giving up.
    EXPECT_GE(clock.now() - before, core::milliseconds(100));

    release.set_value();
    holder.join();
    // Once the holder has joined, even a zero timeout succeeds.
    EXPECT_TRUE(properties->tryCreateTransaction(0));
}

TEST_F(PropertiesTest, SupportDependsOnTheFirmwareAndTheModelsMinimum)
{
    struct Case {
        const char* name;
        PropertyId id;
        Status status;
        Version firmware;
        bool readFails;
        bool supported;
    };
    const Version minimum(2, 1, 8);
    // Versions compare major first, then minor, then patch, against 2.1.8. That is why 2.2.0
    // counts as above even though its patch 0 is below 8.
    const Case cases[] = {
        {"below", TRIGGER_MODE, Status::READ, Version(2, 1, 7), false, false},
        {"at", TRIGGER_MODE, Status::READ, Version(2, 1, 8), false, true},
        {"above", TRIGGER_MODE, Status::READ, Version(3, 0, 0), false, true},
        {"minor above, patch below", TRIGGER_MODE, Status::READ, Version(2, 2, 0), false, true},
        {"firmware unreadable", TRIGGER_MODE, Status::READ, Version(3, 0, 0), true, false},
        {"not available", TRIGGER_MODE, Status::NONE, Version(3, 0, 0), false, false},
        {"no minimum in the table", PropertyIds::AUXILARY_TRIGGER_PIN_0_CURRENT, Status::READ, Version(3, 0, 0), false, false},
        {"no minimum applies", RATE, Status::NONE, Version(0, 0, 0), true, true},
        // The model's table holds a row for an identifier the catalogue does not mark: the row counts.
        {"unmarked row, below", RATE_FLASH, Status::READ, Version(2, 1, 7), false, false},
        {"unmarked row, at", RATE_FLASH, Status::READ, Version(2, 1, 8), false, true},
        {"unmarked row, not available", RATE_FLASH, Status::NONE, Version(3, 0, 0), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = TestProperties::create(std::make_shared<MemoryDevice>(), core::Properties::Mode::DIRECT,
                                          {{TRIGGER_MODE, minimum}, {RATE_FLASH, minimum}});
        // The firmware version is read from three words: major at 0x0, minor at 0x4 and patch at
        // 0x8, as set below.
        set->addVersionProperty(PropertyIds::MAIN_FIRMWARE_VERSION, 0x0);
        set->addWordProperty(c.id, 0x40, testing_support::statusForAll(c.status));
        set->device().setWord(0x0, c.firmware.major);
        set->device().setWord(0x4, c.firmware.minor);
        set->device().setWord(0x8, c.firmware.patch);
        if (c.readFails) {
            set->device().failReads(VoidResult::createError("Read error!", "x"));
        }
        const auto transaction = set->createTransaction();
        // Statuses are given inside this same transaction, so the support check sees them.
        for (const auto& [id, adapter] : set->getAdapters()) {
            adapter->updateStatus(std::nullopt, transaction.getValuesTransaction());
        }
        EXPECT_EQ(transaction.isPropertySupported(c.id), c.supported);
        // Only the two identifiers given a row at creation report a minimum; every other
        // identifier reports nullopt.
        EXPECT_EQ(transaction.getMinimumVersion(c.id),
                  c.id == TRIGGER_MODE || c.id == RATE_FLASH ? std::optional<Version>(minimum) : std::nullopt);
    }
}

TEST_F(PropertiesTest, ValueRequestedTwiceInOneTransactionIsReadOnce)
{
    auto first = properties->addWordProperty(RATE, 0x10);
    auto second = properties->addWordProperty(RATE_FLASH, 0x20);
    // Never readable, so it never holds a value and every validator keeps asking for it.
    auto wanted = properties->addWordProperty(MAX_RATE, 0x30, testing_support::statusForAll(Status::NONE));
    // Each validator watches one readable property plus MAX_RATE, so each forced read asks for the
    // missing MAX_RATE.
    for (const PropertyId id : {RATE, RATE_FLASH}) {
        properties->addDependencyValidator(std::make_shared<RuleValidator>(
            IdSet{id, MAX_RATE}, properties->getPropertyValues(), nullptr,
            [] { return core::RankedValidationResult::createOk(); }));
    }
    enableAdapters();
    {
        const auto transaction = properties->createTransaction();
        first->forceRead(transaction.getValuesTransaction());
        second->forceRead(transaction.getValuesTransaction());
        first->forceRead(transaction.getValuesTransaction());
    }
    // Three forced reads in one transaction produced a single request for MAX_RATE.
    EXPECT_EQ(wanted->readRequests(), 1);
    {
        const auto transaction = properties->createTransaction();
        first->forceRead(transaction.getValuesTransaction());
    }
    // A new transaction asks again, so the count rises to two.
    EXPECT_EQ(wanted->readRequests(), 2);
}

TEST_F(PropertiesTest, IdentifierWithoutAdapterAnswersEmpty)
{
    properties->addWordProperty(RATE, 0x10);
    enableAdapters();
    const auto transaction = properties->createTransaction();
    const PropertyId unknown = MAX_RATE;
    EXPECT_EQ(transaction.getLastWriteResult(unknown),
              VoidResult::createError("Unknown property!", "MAX_FRAMERATE_CURRENT"));
    EXPECT_EQ(transaction.getAdapter(unknown), nullptr);
    EXPECT_EQ(transaction.getValueType(unknown), typeid(void));
    EXPECT_EQ(transaction.getValueType(RATE), typeid(std::uint32_t));
    EXPECT_FALSE(transaction.isPropertyAvailable(unknown));
    EXPECT_FALSE(transaction.isPropertySupported(unknown));
    EXPECT_FALSE(transaction.isPropertyEnabled(unknown));
    EXPECT_EQ(transaction.getPropertyValueAsString(unknown), "");
    // Invalidating an unknown identifier is quietly ignored.
    transaction.invalidateProperty(unknown);
    EXPECT_EQ(transaction.getValue<std::uint32_t>(unknown),
              core::makeOptionalError<std::uint32_t>(
                  "Unsupported property!", "Requested property id does not exist for current device: MAX_FRAMERATE_CURRENT"));
    // Asking for RATE as int, a type other than its uint32_t, yields an empty optional.
    EXPECT_FALSE(transaction.getValue<int>(RATE).has_value());
    // Only registered adapters are listed, so MAX_RATE is absent.
    EXPECT_EQ(transaction.getPropertyIds(), IdSet{RATE});
}

TEST_F(PropertiesTest, RegistrationLookupsOfMissingAdaptersThrow)
{
    auto rate = properties->addWordProperty(RATE, 0x10);
    // Identifier order: the adapters before the missing one keep the validator.
    auto validator = std::make_shared<RuleValidator>(IdSet{RATE, RATE_FLASH}, properties->getPropertyValues(), nullptr,
                                                     [] { return core::RankedValidationResult::createOk(); });
    // The out_of_range thrown at FRAMERATE_IN_FLASH does not undo RATE's attachment.
    EXPECT_THROW(properties->addDependencyValidator(validator), std::out_of_range);
    EXPECT_EQ(rate->getDependencyValidators().size(), 1u);

    const auto constraint = [](const core::PropertyValues::Transaction&) { return Status::READ; };
    // The source RATE exists but its target FRAMERATE_IN_FLASH does not, so the lookup of the
    // target throws.
    EXPECT_THROW(properties->addConstraint(RATE, constraint, {RATE_FLASH}), std::out_of_range);
    // Without a source adapter nothing is attached, not even to missing targets.
    EXPECT_NO_THROW(properties->addConstraint(MAX_RATE, constraint, {RATE_FLASH}));
}

TEST_F(PropertiesTest, WaitForPropertiesPollsOnTheClockUntilTheTimeOut)
{
    ManualTimeSource clock;
    ScopedTimeSource installed(clock);
    properties->addWordProperty(RATE, 0x10);
    enableAdapters();

    // An empty list and an already readable RATE both succeed without sleeping.
    EXPECT_TRUE(properties->waitForProperties({}, core::milliseconds(100)).isOk());
    EXPECT_TRUE(properties->waitForProperties({RATE}, core::milliseconds(100)).isOk());
    EXPECT_EQ(clock.sleptTotal(), 0);

    // 50 ms steps until the deadline has passed.
    EXPECT_EQ(properties->waitForProperties({RATE, MAX_RATE}, core::milliseconds(100)),
              VoidResult::createError("Read parameters error!", "timedout: 150ms"));
    EXPECT_EQ(clock.sleptTotal(), core::milliseconds(150));
}

TEST_F(PropertiesTest, TransactionOnASetWithoutOwnerFailsAndLeavesTheLockFree)
{
    // With no owner recorded, both ways of creating a transaction throw logic_error.
    properties->setWeakSelf(nullptr);
    EXPECT_THROW(properties->createTransaction(), std::logic_error);
    EXPECT_THROW(properties->tryCreateTransaction(0), std::logic_error);
    properties->setWeakSelf(properties);
    // Succeeds with a zero timeout, so the failed attempts above left the lock free.
    EXPECT_TRUE(properties->tryCreateTransaction(0));
}

TEST_F(PropertiesTest, FailureWhileEndingIsLoggedNotThrown)
{
    testing_support::CapturedLog capture;
    properties->addWordProperty(RATE, 0x10);
    // This listener throws while the transaction ends, after the fixture's listener.
    properties->changed.connect([](const TransactionSummary&) { throw std::runtime_error("listener broke"); });

    EXPECT_NO_THROW(enableAdapters());
    EXPECT_NE(capture.text().find("[CRITICAL] transaction end failed (listener broke)"), std::string::npos);
    // The lock was released despite the failure, so a new transaction opens at once.
    EXPECT_TRUE(properties->tryCreateTransaction(0));
}

} // namespace
