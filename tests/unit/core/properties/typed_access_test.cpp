/*
 * Drives typed reads, writes and confirmed writes through TestProperties transactions over an
 * in-memory device, with cell-backed adapters whose read and write go to shared variables. A
 * `ManualTimeSource` installed for each test makes pauses advance a fake clock, so waiting can be
 * measured exactly. setValueAndConfirm writes, then reads back. It pauses 10 ms between read-backs
 * until the value matches or more than 100 ms have passed. The tests cover the error texts for a
 * missing id or a mismatched type, reads stopped by status, and confirmation with exact, altered,
 * NaN and failing read-backs.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/types/device_types.h"
#include "core/types/preset_id.h"
#include "core/types/property_ids.h"
#include "support/test_properties.h"

namespace {

using core::ManualTimeSource;
using core::PropertyIds;
using core::VoidResult;
using testing_support::MemoryDevice;
using testing_support::Status;
using testing_support::TestProperties;
using testing_support::statusForAll;

// These reuse real identifiers only as keys. `ABSENT` is never registered, so its name appears in
// the "does not exist" detail.
const core::PropertyId NUMBER = PropertyIds::FRAMERATE_CURRENT;
const core::PropertyId LEVEL = PropertyIds::FRAMERATE_IN_FLASH;
const core::PropertyId ABSENT = PropertyIds::SERIAL_NUMBER_CURRENT;

class TypedAccessTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryDevice> device = std::make_shared<MemoryDevice>();
    std::shared_ptr<TestProperties> properties = TestProperties::create(device);
    // `scopedClock` installs this clock for the fixture's lifetime, so the code's sleeps and now()
    // go through it.
    ManualTimeSource clock;
    core::ScopedTimeSource scopedClock{clock};

    // Adapters take their status from the device type, which connecting establishes.
    void connect() { properties->connect(core::DeviceTypeDod640::USER); }
};

TEST_F(TypedAccessTest, MissingOrForeignAdaptersAreRefusedByName)
{
    // No status argument, and the read succeeds, so the cell property is readable by default.
    properties->addCellProperty<std::int32_t>(NUMBER, std::make_shared<std::int32_t>(4));
    connect();
    const auto transaction = properties->createTransaction();

    const auto missingRead = transaction.getValue<std::int32_t>(ABSENT);
    ASSERT_TRUE(missingRead.has_value());
    EXPECT_EQ(missingRead->getMessage(), "Unsupported property!");
    EXPECT_EQ(missingRead->getDetail(), "Requested property id does not exist for current device: SERIAL_NUMBER_CURRENT");
    // The write to a missing id carries the same message and detail as the read.
    const VoidResult missingWrite = transaction.setValue<std::int32_t>(ABSENT, 1);
    EXPECT_EQ(missingWrite.getMessage(), "Unsupported property!");
    EXPECT_EQ(missingWrite.getDetail(), missingRead->getDetail());

    EXPECT_FALSE(transaction.getValue<double>(NUMBER).has_value());
    // A write in another value type reaches nothing, so it must not pass for a success.
    EXPECT_EQ(transaction.setValue<double>(NUMBER, 1.0).getMessage(), "Unable to set value!");
    // The failed `double` write left the stored 4 unchanged.
    EXPECT_EQ(transaction.getValue<std::int32_t>(NUMBER)->value(), 4);
}

TEST_F(TypedAccessTest, AnUnavailablePropertyIsNotReadButStillHandedTheWrite)
{
    auto cell = std::make_shared<std::int32_t>(4);
    // Status NONE for every device type: reads are refused as unsupported.
    properties->addCellProperty<std::int32_t>(NUMBER, cell, statusForAll(Status::NONE));
    connect();
    const auto transaction = properties->createTransaction();
    EXPECT_EQ(transaction.getValue<std::int32_t>(NUMBER)->getMessage(), "Unsupported property!");
    // The test adapter writes whatever its status, so the write shows it was not stopped before it.
    EXPECT_TRUE(transaction.setValue<std::int32_t>(NUMBER, 9).isOk());
    EXPECT_EQ(*cell, 9);
}

TEST_F(TypedAccessTest, ConfirmedWriteSucceedsOnTheFirstReadBackWithoutPausing)
{
    auto cell = std::make_shared<std::string>("old");
    auto adapter = properties->addCellProperty<std::string>(NUMBER, cell);
    connect();
    // Confirmed writes are made on a connection-exclusive transaction.
    const auto exclusive = properties->createConnectionExclusiveTransaction(false);
    const int readsBefore = adapter->readsStarted();

    EXPECT_TRUE(exclusive.setValueAndConfirm<std::string>(NUMBER, "new").isOk());
    EXPECT_EQ(*cell, "new");
    // One read-back that matched at once, so no pause follows and the clock stays at zero.
    EXPECT_EQ(adapter->readsStarted(), readsBefore + 1);
    EXPECT_EQ(clock.sleptTotal(), 0);
}

TEST_F(TypedAccessTest, ConfirmedWriteTimesOutWhenTheCoreKeepsAnotherValue)
{
    struct Case {
        const char* name;
        double written;
        std::function<double(const double&)> stored;
    };
    const Case cases[] = {
        {"rounded", 2.5, [](const double& value) { return std::round(value); }},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh set per case: LEVEL gets an adapter whose stored value passes through
        // `c.stored`.
        auto local = TestProperties::create(device);
        auto adapter = local->addCellProperty<double>(LEVEL, std::make_shared<double>(0.0), statusForAll(Status::READ_WRITE),
                                                      c.stored);
        local->connect(core::DeviceTypeDod640::USER);
        const auto exclusive = local->createConnectionExclusiveTransaction(false);
        const core::TimePointNs start = clock.now();
        const int readsBefore = adapter->readsStarted();

        const VoidResult result = exclusive.setValueAndConfirm<double>(LEVEL, c.written);
        EXPECT_EQ(result.getMessage(), "setValueAndConfirm verification failed");
        EXPECT_EQ(result.getDetail(), "Timeout waiting for register value to be updated.");
        // One read at once, then one per 10 ms pause until the clock is past 100 ms.
        EXPECT_EQ(adapter->readsStarted() - readsBefore, 11);
        EXPECT_EQ(clock.now() - start, core::milliseconds(110));
    }
}

TEST_F(TypedAccessTest, APresetIdConfirmsOnlyWhenEveryFieldMatches)
{
    using Edit = std::function<core::PresetId(const core::PresetId&)>;
    const std::pair<const char*, Edit> cases[] = {
        {"lens", [](core::PresetId id) { id.lens = core::Lens::VAZ_25; return id; }},
        {"lens variant", [](core::PresetId id) { id.lensVariant = core::LensVariant::B; return id; }},
        {"preset version", [](core::PresetId id) { id.presetVersion = core::PresetVersion::PRESET_VERSION_WITH_ONUC; return id; }},
        {"range", [](core::PresetId id) { id.range = core::Range::R2; return id; }},
        {"none", {}},
    };
    // Every field differs from a default-constructed `PresetId`, and each edit below changes
    // exactly one of them.
    const core::PresetId wanted{core::Lens::VAZ_35, core::LensVariant::A, core::PresetVersion::PRESET_VERSION_WITH_SNUC,
                                core::Range::R1};
    for (const auto& [field, edit] : cases) {
        SCOPED_TRACE(field);
        auto local = TestProperties::create(device);
        // The edit alters what is stored, so only the case without an edit reads back exactly what
        // was written.
        local->addCellProperty<core::PresetId>(NUMBER, std::make_shared<core::PresetId>(), statusForAll(Status::READ_WRITE),
                                               edit);
        local->connect(core::DeviceTypeDod640::USER);
        const auto exclusive = local->createConnectionExclusiveTransaction(false);
        // Confirms only when no edit was applied: a single changed field is enough to fail.
        EXPECT_EQ(exclusive.setValueAndConfirm<core::PresetId>(NUMBER, wanted).isOk(), edit == nullptr);
    }
}

TEST_F(TypedAccessTest, ConfirmedWriteKeepsReadingThroughFailedReadBacks)
{
    auto cell = std::make_shared<std::uint32_t>(0);
    int reads = 0;
    auto adapter = std::make_shared<testing_support::TestAdapter<std::uint32_t>>(
        NUMBER, statusForAll(Status::READ_WRITE), properties->taskCreator(), core::connection::AddressRanges(),
        [cell, &reads](core::connection::IDeviceInterface*) -> core::ValueResult<std::uint32_t> {
            // The first two read-backs fail. The third returns the cell, which by then holds the
            // written 7.
            if (++reads < 3) {
                return core::ValueResult<std::uint32_t>::createError("Read failed", "");
            }
            return *cell;
        },
        [cell](core::connection::IDeviceInterface*, const std::uint32_t& value) {
            *cell = value;
            return VoidResult::createOk();
        });
    // Registers the value object and the hand-built adapter together under NUMBER.
    properties->addValueAdapter(std::make_shared<core::PropertyValue<std::uint32_t>>(NUMBER), adapter);
    connect();
    const auto exclusive = properties->createConnectionExclusiveTransaction(false);

    EXPECT_TRUE(exclusive.setValueAndConfirm<std::uint32_t>(NUMBER, 7).isOk());
    EXPECT_EQ(reads, 3);
    // Two failed read-backs, each followed by a 10 ms pause, then a match: 20 ms in all.
    EXPECT_EQ(clock.sleptTotal(), core::milliseconds(20));
}

TEST_F(TypedAccessTest, ConfirmedWriteReturnsARefusedWriteAtOnce)
{
    // No connect and no registered adapter: the write is refused before anything reaches the
    // device.
    const auto exclusive = properties->createConnectionExclusiveTransaction(false);
    const VoidResult missing = exclusive.setValueAndConfirm<std::int32_t>(ABSENT, 1);
    EXPECT_EQ(missing.getMessage(), "Unsupported property!");
    // No read-back and no pause happened after the refusal.
    EXPECT_EQ(device->readCount(), 0u);
    EXPECT_EQ(clock.sleptTotal(), 0);
}

} // namespace
