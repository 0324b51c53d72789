// The Red640A2 set against the simulated core: identification, attach and detach, the two trigger
// tables, and the refresh that the status word drives (change bits and a lost core).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "sim/core_red640a2.h"
#include "sim/in_memory_link.h"
#include "support/captured_log.h"

namespace {

using core::DeviceType;
using core::DeviceTypeRed640A2;
using core::PropertiesRed640A2;
using core::VoidResult;
using Ids = core::PropertyIds;
using sim::Firmware640;
namespace Bits = sim::StatusBitsDod640;

// Each test gets a fresh simulated core, property set and manual clock. The constructor body runs
// after all members are initialised, so properties already exists when the loss counter is
// connected.
class ConnectionRed640A2Test : public ::testing::Test {
protected:
    ConnectionRed640A2Test() { properties->connectionLost.connect([this] { ++lost; }); }

    // Attaches through a connection-state transaction and a new in-memory link to simCore. It
    // returns the result instead of asserting, so the tests can compare error messages.
    VoidResult attach()
    {
        return properties->setDeviceInterface(properties->createConnectionStateTransaction(),
                                              sim::InMemoryLink::to(simCore), {});
    }
    // Reconfigures simCore as a Red640A2 with the given firmware and status flags, then attaches.
    VoidResult attach(Firmware640 firmware, std::uint32_t flags = 0)
    {
        sim::becomeRed640A2(simCore, firmware, flags);
        return attach();
    }
    // tx is an out-parameter because readPropertiesIfNeeded takes the transaction by reference and
    // can empty it. The lost-core test relies on that, checking that the optional holds no value
    // after a failed refresh.
    void refresh(const std::set<core::PropertyId>& ids, std::optional<core::Properties::PropertiesTransaction>& tx)
    {
        tx = properties->createTransaction();
        properties->readPropertiesIfNeeded(ids, tx);
    }

    testing_support::CapturedLog log;
    // Installed for the whole fixture, so waits inside the set measure time on this clock; the
    // unfinished-trigger test reads elapsed time from it.
    core::ManualTimeSource clock;
    // Declared after clock because members are initialised in declaration order and this one takes
    // clock.
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore simCore;
    std::shared_ptr<PropertiesRed640A2> properties = PropertiesRed640A2::create(core::Properties::Mode::DIRECT, nullptr);
    int lost = 0;
};

// The cases share one property set and core; each becomeRed640A2 reconfigures the core before the
// next attach.
TEST_F(ConnectionRed640A2Test, IdentificationAcceptsExactlyTheTwoIdentifiersOfAReadyCore)
{
    using Id = std::array<std::uint8_t, 4>;
    struct Case {
        const char* name;
        Id identifier;
        Firmware640 firmware;
        std::uint32_t flags;
        bool noDeviceType;
        std::optional<DeviceType> type;
        VoidResult error;
    };
    // The user and loader cases share this identifier, and admin uses its own. Two near-miss
    // identifiers are rejected with their bytes echoed in the error detail.
    const Id red{0x50, 0x06, 0x52, 0x06};
    const Case cases[] = {
        {"user", red, Firmware640::USER, 0, false, DeviceTypeRed640A2::USER, VoidResult::createOk()},
        {"admin, shared identifier", {0x50, 0x06, 0x4C, 0x06}, Firmware640::ADMIN, 0, false,
         DeviceTypeRed640A2::ADMIN, VoidResult::createOk()},
        {"loader", red, Firmware640::LOADER, 0, false, DeviceTypeRed640A2::LOADER, VoidResult::createOk()},
        {"other 640-class core", {0x50, 0x06, 0x4D, 0x06}, Firmware640::USER, 0, false, std::nullopt,
         VoidResult::createError("Unknown device type!", "id: [0x50 0x06 0x4D 0x06]")},
        {"other generation is no firmware question here", {0x50, 0x06, 0x52, 0x05}, Firmware640::USER, 0, false,
         std::nullopt, VoidResult::createError("Unknown device type!", "id: [0x50 0x06 0x52 0x05]")},
        {"not ready before device type", red, Firmware640::USER, Bits::NOT_READY, true, std::nullopt,
         VoidResult::createError("Device not ready!", "")},
        {"ready without device type", red, Firmware640::USER, 0, true, std::nullopt,
         VoidResult::createError("Invalid device type!", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::becomeRed640A2(simCore, c.firmware, c.flags, c.identifier);
        // Overwriting the status word with the flags alone leaves the core without a device type.
        // With NOT_READY the readiness error wins, so readiness is checked before the device type.
        if (c.noDeviceType) {
            sim::setRegister(simCore, sim::STATUS_WORD_ADDRESS_640, c.flags);
        }
        EXPECT_EQ(attach(), c.error);
        EXPECT_EQ(properties->getLastDeviceType(), c.type);
        // A link is kept only when attaching succeeded.
        EXPECT_EQ(properties->getDataLink() != nullptr, c.error.isOk());
    }
}

TEST_F(ConnectionRed640A2Test, DetachLeavesNoDeviceTypeNoLinkAndTheSmallMemoryMap)
{
    ASSERT_TRUE(attach(Firmware640::ADMIN).isOk());
    // While attached, the frame is 640 x 480.
    EXPECT_EQ(properties->getFrameSize(), (core::Size{640, 480}));
    properties->disconnectInNewTransaction();
    EXPECT_EQ(properties->getLastDeviceType(), std::nullopt);
    EXPECT_EQ(properties->getDataLink(), nullptr);
    EXPECT_EQ(properties->getFrameSize(), std::nullopt);
    // After detaching, the descriptors equal those of a Red640A2 memory space built with no device
    // type.
    EXPECT_EQ(properties->getMemoryDescriptors(properties->createTransaction()),
              core::MemorySpaceRed640A2(std::nullopt).getDescriptors());
}

TEST_F(ConnectionRed640A2Test, TriggersFollowTheirTablesForTheRunningFirmware)
{
    enum class Kind { COMMON, RESET };
    struct Case {
        const char* name;
        std::optional<Firmware640> firmware; // none: no core attached
        Kind kind;
        int item;
        const char* message; // empty: fired
        std::uint32_t address;
        std::uint32_t word;
    };
    // For a fired trigger, address and word are the register and value expected afterwards. For
    // example, capture under USER leaves 0x40 at 0x4, and reset-to-loader leaves 0x02 there.
    const Case cases[] = {
        {"capture without core", std::nullopt, Kind::COMMON, core::CommonTrigger::FRAME_CAPTURE_START,
         "Access denied!", 0, 0},
        {"capture in the loader", Firmware640::LOADER, Kind::COMMON, core::CommonTrigger::FRAME_CAPTURE_START,
         "Trigger not available.", 0, 0},
        {"capture", Firmware640::USER, Kind::COMMON, core::CommonTrigger::FRAME_CAPTURE_START, "", 0x4, 0x40},
        {"factory clean as user", Firmware640::USER, Kind::COMMON, core::CommonTrigger::CLEAN_FACTORY_DP,
         "Trigger not available.", 0, 0},
        {"factory clean as admin", Firmware640::ADMIN, Kind::COMMON, core::CommonTrigger::CLEAN_FACTORY_DP, "", 0x8,
         0x01},
        {"software reset in the loader", Firmware640::LOADER, Kind::RESET, core::ResetTrigger::SOFTWARE_RESET,
         "Trigger not available.", 0, 0},
        {"reset from the loader", Firmware640::LOADER, Kind::RESET, core::ResetTrigger::RESET_FROM_LOADER, "", 0x4,
         0x01},
        {"reset to loader", Firmware640::USER, Kind::RESET, core::ResetTrigger::RESET_TO_LOADER, "", 0x4, 0x02},
        {"bit 31 reset", Firmware640::ADMIN, Kind::RESET, core::ResetTrigger::RESET_TRIGGER_BIT31, "", 0x4,
         0x80000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts detached with both trigger registers zeroed, so an earlier case's write
        // cannot satisfy a later check.
        properties->disconnectInNewTransaction();
        sim::setRegister(simCore, 0x4, 0);
        sim::setRegister(simCore, 0x8, 0);
        if (c.firmware) {
            ASSERT_TRUE(attach(*c.firmware).isOk());
        }
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        const VoidResult result =
            c.kind == Kind::COMMON
                ? PropertiesRed640A2::activateCommonTrigger(exclusive, static_cast<core::CommonTrigger::Item>(c.item))
                : PropertiesRed640A2::activateResetTrigger(exclusive, static_cast<core::ResetTrigger::Item>(c.item));
        // A success is compared as the empty message.
        EXPECT_EQ(result.isOk() ? "" : result.getMessage(), c.message);
        // A refused trigger must leave both trigger registers at zero, so refusal happens before
        // any write.
        if (*c.message == '\0') {
            EXPECT_EQ(sim::registerWord(simCore, c.address), c.word);
        } else {
            EXPECT_EQ(sim::registerWord(simCore, 0x4), 0u);
            EXPECT_EQ(sim::registerWord(simCore, 0x8), 0u);
        }
    }
}

TEST_F(ConnectionRed640A2Test, ATriggerThatNeverFinishesFailsOnlyAsACommonTrigger)
{
    // TRIGGER_RUNNING stays set in the status word for the whole test, so the trigger never
    // reports completion.
    ASSERT_TRUE(attach(Firmware640::USER, Bits::TRIGGER_RUNNING).isOk());
    const auto exclusive = properties->createConnectionExclusiveTransaction(false);
    const core::TimePointNs start = clock.now();
    EXPECT_EQ(PropertiesRed640A2::activateCommonTrigger(exclusive, core::CommonTrigger::NUC_OFFSET_UPDATE).getMessage(),
              "Trigger unfinished!");
    // The common trigger waited at least 10000 ms on the manual clock before giving up.
    EXPECT_GE(clock.now() - start, core::milliseconds(10000));
    // The reset trigger succeeds with the same bit still set and on the same exclusive
    // transaction.
    EXPECT_TRUE(PropertiesRed640A2::activateResetTrigger(exclusive, core::ResetTrigger::SOFTWARE_RESET).isOk());
}

TEST_F(ConnectionRed640A2Test, RefreshRereadsVolatileValuesAndTheGroupsTheChangeBitsName)
{
    sim::setRegister(simCore, 0x300, 7);  // SHUTTER_COUNTER, group 0
    sim::setRegister(simCore, 0xA04, 2);  // CURRENT_PRESET_INDEX, group 3
    sim::setRegister(simCore, 0x110, 0x0190); // SHUTTER_TEMPERATURE, volatile: 25 degrees
    // The registers are set before attaching, so the first refresh reads these starting values.
    ASSERT_TRUE(attach(Firmware640::USER).isOk());
    const std::set<core::PropertyId> ids{Ids::SHUTTER_COUNTER, Ids::SHUTTER_TEMPERATURE, Ids::CURRENT_PRESET_INDEX};
    std::optional<core::Properties::PropertiesTransaction> transaction;
    refresh(ids, transaction);
    ASSERT_TRUE(transaction.has_value());
    const double firstTemperature = transaction->getValue<double>(Ids::SHUTTER_TEMPERATURE)->value();
    // Resetting ends the transaction before the next refresh creates another.
    transaction.reset();

    // No change bit: only the volatile value is read again.
    sim::setRegister(simCore, 0x300, 8);
    sim::setRegister(simCore, 0xA04, 3);
    sim::setRegister(simCore, 0x110, 0x01A0);
    refresh(ids, transaction);
    ASSERT_TRUE(transaction.has_value());
    EXPECT_NE(transaction->getValue<double>(Ids::SHUTTER_TEMPERATURE)->value(), firstTemperature);
    // Counter and preset still show their first values, because without a change bit they come
    // from the cache.
    EXPECT_EQ(transaction->getValue<unsigned int>(Ids::SHUTTER_COUNTER)->value(), 7u);
    EXPECT_EQ(transaction->getValue<unsigned int>(Ids::CURRENT_PRESET_INDEX)->value(), 2u);
    transaction.reset();

    // Bits 27 and 31: the shutter group and the preset group are read again; the unrequested member
    // of the shutter group loses its value.
    sim::setStatusDod640(simCore, Firmware640::USER, Bits::SHUTTER_COUNTER_CHANGED | Bits::PRESET_CHANGED);
    refresh(ids, transaction);
    ASSERT_TRUE(transaction.has_value());
    // These checks read through the values transaction of the same refresh.
    const core::PropertyValues::Transaction& values = transaction->getValuesTransaction();
    EXPECT_EQ(values.getValue<unsigned int>(Ids::SHUTTER_COUNTER)->value(), 8u);
    EXPECT_EQ(values.getValue<unsigned int>(Ids::CURRENT_PRESET_INDEX)->value(), 3u);
    EXPECT_FALSE(values.getValue(Ids::INTERNAL_SHUTTER_POSITION)->hasValue());
    // No refresh against a present core reported a loss.
    EXPECT_EQ(lost, 0);
}

TEST_F(ConnectionRed640A2Test, ALostCoreEndsTheRefreshEveryTimeAndReadsNothing)
{
    ASSERT_TRUE(attach(Firmware640::USER).isOk());
    struct Case {
        const char* name;
        Firmware640 firmware;
        std::uint32_t flags;
    };
    // The status word shows either loader firmware or NOT_READY. Either one counts as a lost core.
    const Case cases[] = {{"loader now", Firmware640::LOADER, 0}, {"not ready", Firmware640::USER, Bits::NOT_READY}};
    // The count rises by one per case, so each failed refresh reports the loss again.
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::setStatusDod640(simCore, c.firmware, c.flags);
        std::optional<core::Properties::PropertiesTransaction> transaction;
        refresh({Ids::SHUTTER_COUNTER}, transaction);
        // The refresh emptied the transaction it was given.
        EXPECT_FALSE(transaction.has_value());
        EXPECT_EQ(lost, ++expected);
        EXPECT_TRUE(properties->isConnectionLostReported());
    }
    // After the losses, the cached shutter counter holds no value.
    const auto check = properties->createTransaction();
    EXPECT_FALSE(check.getValuesTransaction().getValue(Ids::SHUTTER_COUNTER)->hasValue());
}

} // namespace
