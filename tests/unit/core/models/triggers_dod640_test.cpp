// The Dod640's triggers, link access and calibration-range check against the simulated core: which
// trigger may be fired with which firmware, the word written, the wait for the core to finish on the
// fake clock, and the dead-pixel list dropped by a clean-up.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/base/string_helpers.h"
#include "core/base/time_source.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/properties/trigger_resolution.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "sim/in_memory_link.h"
#include "support/captured_log.h"
#include "support/dod640_test_set.h"
#include "sim/outcome.h"

namespace {

using core::CommonTrigger;
using core::PropertiesDod640;
using core::ResetTrigger;
using core::VoidResult;
using core::connection::RUDEPacket;
using Ids = core::PropertyIds;
using sim::Firmware640;
namespace Bits = sim::StatusBitsDod640;

using sim::TRIGGER_ADDRESS;
// Register written by the admin-only triggers; in the table, CLEAN_FACTORY_DP sets 0x1 and
// ADMIN_TRIGGER_BIT1 sets 0x2 here.
constexpr std::uint32_t ADMIN_TRIGGER_ADDRESS = 0x8;
// Address of the word register that TriggerDod640 adds for DEAD_PIXELS_CURRENT; the clean-up test
// seeds it with 7.
constexpr std::uint32_t DEAD_PIXELS_STAND_IN = 0x22000000;

// The Dod640 set with a word register standing in for the dead-pixel list, whose held value a
// clean-up must drop.
class TriggerDod640 : public PropertiesDod640 {
public:
    TriggerDod640(std::shared_ptr<core::DeviceInterfaceDod640> device, std::shared_ptr<core::connection::Status> status,
                  std::shared_ptr<core::connection::ProtocolInterfaceRUDE> protocol)
        : PropertiesDod640(std::move(device), std::move(status), std::move(protocol), Mode::DIRECT, nullptr)
    {
    }

    // Builds the set through the shared helper, then adds one unsigned adapter for
    // DEAD_PIXELS_CURRENT over the four bytes from DEAD_PIXELS_STAND_IN, so a clean-up trigger has
    // a held list to drop.
    static std::shared_ptr<TriggerDod640> create()
    {
        auto properties = testing_support::createDod640Set<TriggerDod640>();
        properties->addUnsignedDeviceValueSimpleAdapter(Ids::DEAD_PIXELS_CURRENT,
                                                        {DEAD_PIXELS_STAND_IN, DEAD_PIXELS_STAND_IN + 3}, 0xFFFFFFFF,
                                                        DeviceFlags::MAIN, ModeFlags::ANY, DeviceFlags::MAIN,
                                                        ModeFlags::ANY, 0, 0xFFFFFFFF);
        return properties;
    }

    using PropertiesDod640::createAdapters;
    using PropertiesDod640::setWeakSelf;
};

// Runs a simulated core behind an in-memory link whose every request passes through answer, with a
// manual clock installed so trigger waits take no real time. The constructor only shapes the core;
// nothing is attached until attach is called.
class TriggersDod640Test : public ::testing::Test {
protected:
    TriggersDod640Test() { sim::becomeDod640(core, Firmware640::USER); }

    // Records the firmware first, because answer rebuilds the status word from firmware_ on every
    // status read. It then re-makes the core and attaches the link in a connection-state
    // transaction.
    void attach(Firmware640 firmware)
    {
        firmware_ = firmware;
        sim::becomeDod640(core, firmware);
        const auto state = properties->createConnectionStateTransaction();
        ASSERT_TRUE(properties->setDeviceInterface(state, link, {}).isOk());
    }

    // Each call opens its own exclusive transaction, which ends with the helper.
    VoidResult common(CommonTrigger::Item item)
    {
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        return properties->activateCommonTrigger(exclusive, item);
    }

    VoidResult reset(ResetTrigger::Item item)
    {
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        return properties->activateResetTrigger(exclusive, item);
    }

    // A trigger write makes the core report bit 11 for this many further status reads (-1: for ever).
    int runningReads = 0;
    // Status-word reads since the last trigger write; answer zeroes it on each such write, so a
    // test counts only the latest trigger's wait.
    int statusReads = 0;

    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    std::shared_ptr<sim::InMemoryLink> link =
        std::make_shared<sim::InMemoryLink>([this](std::span<const std::uint8_t> bytes) { return answer(bytes); });
    std::shared_ptr<TriggerDod640> properties = TriggerDod640::create();

private:
    // Before the core answers a status-word read, sets or clears bit 11 from the countdown in
    // running_. After the core has handled a write to either trigger address, it reloads the
    // countdown from runningReads. With runningReads 2, reads one and two see the bit (running_ 2,
    // then 1) and read three sees it clear. A countdown of -1 is never decremented, so the bit
    // stays set.
    std::vector<sim::Reply> answer(std::span<const std::uint8_t> bytes)
    {
        const RUDEPacket request(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        const auto command = static_cast<RUDEPacket::Command>(request.getCommand());
        if (command == RUDEPacket::Command::READ && request.getAddress() == sim::STATUS_WORD_ADDRESS_640) {
            ++statusReads;
            const bool running = running_ != 0;
            if (running_ > 0) {
                --running_;
            }
            sim::setStatusDod640(core, firmware_, running ? Bits::TRIGGER_RUNNING : 0);
        }
        // The status is set before receive so this very read's reply carries it, and the countdown
        // is reloaded after it so it begins with the next read.
        std::vector<sim::Reply> replies = core.receive(bytes);
        if (command == RUDEPacket::Command::WRITE &&
            (request.getAddress() == TRIGGER_ADDRESS || request.getAddress() == ADMIN_TRIGGER_ADDRESS)) {
            running_ = runningReads;
            statusReads = 0;
        }
        return replies;
    }

    Firmware640 firmware_ = Firmware640::USER;
    int running_ = 0;
};

// Each trigger must write its bit word to its register under the right firmware; otherwise neither
// register changes. Items outside the table are unsupported even with no device attached, while an
// in-table item without a device is refused with access denied, so the table check comes before
// the device check.
TEST_F(TriggersDod640Test, EachTriggerIsFiredOnlyWithItsFirmware)
{
    struct Case {
        const char* name;
        std::optional<Firmware640> firmware; // none: nothing attached
        bool reset;
        int item;
        VoidResult expected;
        std::uint32_t address = 0;
        std::uint32_t word = 0;
    };
    const VoidResult ok = VoidResult::createOk();
    const VoidResult unavailable =
        VoidResult::createError("Trigger not available.", "Trigger is not available for the current device type.");
    const VoidResult unsupported =
        VoidResult::createError("Unsupported trigger.", "Trigger is not supported by the active target.");
    const Case cases[] = {
        {"nuc offset update", Firmware640::USER, false, CommonTrigger::NUC_OFFSET_UPDATE, ok, TRIGGER_ADDRESS, 0x4},
        {"frame capture", Firmware640::USER, false, CommonTrigger::FRAME_CAPTURE_START, ok, TRIGGER_ADDRESS, 0x40},
        {"factory clean by user", Firmware640::USER, false, CommonTrigger::CLEAN_FACTORY_DP, unavailable},
        {"factory clean by admin", Firmware640::ADMIN, false, CommonTrigger::CLEAN_FACTORY_DP, ok,
         ADMIN_TRIGGER_ADDRESS, 0x1},
        {"admin bit 1", Firmware640::ADMIN, false, CommonTrigger::ADMIN_TRIGGER_BIT1, ok, ADMIN_TRIGGER_ADDRESS, 0x2},
        {"capture in the loader", Firmware640::LOADER, false, CommonTrigger::FRAME_CAPTURE_START, unavailable},
        {"software reset in the loader", Firmware640::LOADER, true, ResetTrigger::SOFTWARE_RESET, unavailable},
        {"reset from loader", Firmware640::LOADER, true, ResetTrigger::RESET_FROM_LOADER, ok, TRIGGER_ADDRESS, 0x1},
        {"reset from loader by main", Firmware640::ADMIN, true, ResetTrigger::RESET_FROM_LOADER, unavailable},
        {"factory default", Firmware640::USER, true, ResetTrigger::RESET_TO_FACTORY_DEFAULT, ok, TRIGGER_ADDRESS,
         0x80},
        {"bit 31", Firmware640::USER, true, ResetTrigger::RESET_TRIGGER_BIT31, ok, TRIGGER_ADDRESS, 0x80000000},
        {"common beyond the table", Firmware640::ADMIN, false, 6, unsupported},
        {"reset below the table", Firmware640::USER, true, -1, unsupported},
        {"no device", std::nullopt, false, CommonTrigger::CLEAN_DP, VoidResult::createError("Access denied!", "unknown device")},
        {"no device, beyond the table", std::nullopt, true, 6, unsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.firmware) {
            attach(*c.firmware);
        } else {
            properties->disconnectInNewTransaction();
        }
        // Both registers are zeroed per row, so the word checked is the one this row wrote.
        sim::setRegister(core, TRIGGER_ADDRESS, 0);
        sim::setRegister(core, ADMIN_TRIGGER_ADDRESS, 0);
        const VoidResult result = c.reset ? reset(static_cast<ResetTrigger::Item>(c.item))
                                          : common(static_cast<CommonTrigger::Item>(c.item));
        EXPECT_EQ(result, c.expected);
        // Rows that leave address at its default of 0 expect no write to either register.
        if (c.address != 0) {
            EXPECT_EQ(sim::registerWord(core, c.address), c.word);
        } else {
            EXPECT_EQ(sim::registerWord(core, TRIGGER_ADDRESS), 0u);
            EXPECT_EQ(sim::registerWord(core, ADMIN_TRIGGER_ADDRESS), 0u);
        }
    }
    // Support is the table's, whatever runs.
    EXPECT_TRUE(PropertiesDod640::supportsResetTrigger(ResetTrigger::RESET_FROM_LOADER));
    // As with RESET_FROM_LOADER above, which the ADMIN row found unavailable, CLEAN_FACTORY_DP
    // counts as supported though the USER row refused it; item 6 lies beyond the table.
    EXPECT_TRUE(PropertiesDod640::supportsCommonTrigger(CommonTrigger::CLEAN_FACTORY_DP));
    EXPECT_FALSE(PropertiesDod640::supportsCommonTrigger(static_cast<CommonTrigger::Item>(6)));
}

// A common trigger waits on bit 11: two running reads cost 3 status reads and 200 ms, and a bit
// that never clears ends in the timeout error after 10100 ms. A reset trigger passes even then,
// and still passes when its status reads fail, while a common trigger then reports failure.
TEST_F(TriggersDod640Test, CommonTriggersWaitForTheCoreAndResetsDoNotCareHowTheWaitEnds)
{
    attach(Firmware640::USER);
    runningReads = 2;
    EXPECT_TRUE(common(CommonTrigger::FRAME_CAPTURE_START).isOk());
    EXPECT_EQ(statusReads, 3);
    EXPECT_EQ(clock.sleptTotal(), core::milliseconds(200));

    runningReads = -1;
    EXPECT_EQ(common(CommonTrigger::NUC_OFFSET_UPDATE),
              VoidResult::createError("Trigger unfinished!", "timedout: 10100[ms]"));
    EXPECT_TRUE(reset(ResetTrigger::SOFTWARE_RESET).isOk());

    // The status register cannot be read after the reset word: still a success.
    runningReads = 0;
    // Faults status reads with WRONG_ADDRESS and leaves writes alone, so the trigger word reaches
    // the core but the wait cannot read the status.
    core.injectFault(sim::Fault::errorStatus(RUDEPacket::Status::WRONG_ADDRESS, 100).only(RUDEPacket::Command::READ));
    EXPECT_TRUE(reset(ResetTrigger::RESET_TO_LOADER).isOk());
    EXPECT_FALSE(common(CommonTrigger::NUC_OFFSET_UPDATE).isOk());
}

// The held dead-pixel list survives a CLEAN_DP whose write fails, and is dropped once the write
// succeeds, even though the wait that follows then times out.
TEST_F(TriggersDod640Test, CleaningTheDeadPixelsDropsTheHeldListOnceTheWordIsWritten)
{
    attach(Firmware640::USER);
    sim::setRegister(core, DEAD_PIXELS_STAND_IN, 7);
    const auto held = [this] {
        const auto transaction = properties->createTransaction();
        return transaction.getValuesTransaction().hasValue(Ids::DEAD_PIXELS_CURRENT);
    };
    // Reads the list into the values store, so that held() can report it as present.
    const auto readList = [this] { properties->createTransaction().readPropertyIfNeeded(Ids::DEAD_PIXELS_CURRENT); };

    readList();
    // Only writes fail, so the trigger word never reaches the core.
    core.injectFault(sim::Fault::errorStatus(RUDEPacket::Status::WRONG_ADDRESS).only(RUDEPacket::Command::WRITE));
    EXPECT_FALSE(common(CommonTrigger::CLEAN_DP).isOk());
    EXPECT_TRUE(held());

    // The wait can now only time out; the list is still gone, so dropping it depends on the write,
    // not on how the wait ends.
    runningReads = -1;
    EXPECT_EQ(common(CommonTrigger::CLEAN_DP).getMessage(), "Trigger unfinished!");
    EXPECT_FALSE(held());
}

// Stream calls and the port name need a serial link. Before any attach and with the in-memory link
// alike, both stream calls fail with the same message and no port name is given; disconnecting
// sets the data link to null.
TEST_F(TriggersDod640Test, StreamAndPortNeedAUartLink)
{
    const std::string missing = "Stream source not available!";
    EXPECT_EQ(properties->startStream().getMessage(), missing);
    EXPECT_EQ(properties->stopStream().getMessage(), missing);
    EXPECT_EQ(properties->getPortName(), std::nullopt);
    // The in-memory link is no serial port and has no stream.
    attach(Firmware640::USER);
    EXPECT_EQ(properties->startStream().getMessage(), missing);
    EXPECT_EQ(properties->getPortName(), std::nullopt);

    const auto exclusive = properties->createConnectionExclusiveTransaction(false);
    properties->disconnectInTransaction(exclusive);
    EXPECT_EQ(properties->getDataLink(), nullptr);
}

// An address range passes when it is the property's own or lies elsewhere in flash. One that
// overlaps SELECTED_PRESET_INDEX_IN_FLASH, here 0xD08009FC to 0xD0800A07 around its 0xD0800A00 to
// 0xD0800A03, names that property. One outside flash, such as 0x00000A00, is refused. The error
// text names presetGainMatrix(0) as PRESET_1_GAIN_MATRIX.
TEST_F(TriggersDod640Test, CalibrationRangesMustLieInFlashAndOverlapNothingElse)
{
    attach(Firmware640::ADMIN);
    const core::AddressRange ownRange{0xD0800A00, 0xD0800A03};
    EXPECT_TRUE(properties->checkAddressRangeConflicts(ownRange, Ids::SELECTED_PRESET_INDEX_IN_FLASH).isOk());
    EXPECT_TRUE(properties->checkAddressRangeConflicts({0xD0900000, 0xD09000FF}, Ids::presetGainMatrix(0)).isOk());
    EXPECT_EQ(properties->checkAddressRangeConflicts({0xD08009FC, 0xD0800A07}, Ids::presetGainMatrix(0)),
              VoidResult::createError("Invalid memory range - conflict!",
                                      "property: PRESET_1_GAIN_MATRIX address range: [0xD08009FC - 0xD0800A07] properties "
                                      "in conflict: SELECTED_PRESET_INDEX_IN_FLASH"));
    EXPECT_EQ(properties->checkAddressRangeConflicts({0x00000A00, 0x00000A03}, Ids::SELECTED_PRESET_INDEX_CURRENT),
              VoidResult::createError("Invalid memory range - flash expected!",
                                      "address range: [0x00000A00 - 0x00000A03]"));
}

// removeConflictingAdapters edits the id set in place on an unattached set, dropping only ids
// whose adapter occupies exactly the given range.
TEST(ConflictingAdaptersTest, OnlyAdaptersAtExactlyTheCheckedRangesAreDropped)
{
    auto properties = PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr);
    std::set<core::PropertyId> ids{Ids::SELECTED_PRESET_INDEX_IN_FLASH, Ids::CURRENT_PRESET_INDEX, Ids::presetGainMatrix(0)};
    properties->removeConflictingAdapters(ids, core::AddressRanges(core::AddressRange{0xD0800A00, 0xD0800A03}));
    // The twin sits exactly there; the preset index elsewhere; the table has no adapter and stays.
    EXPECT_EQ(ids, (std::set<core::PropertyId>{Ids::CURRENT_PRESET_INDEX, Ids::presetGainMatrix(0)}));
}

TEST(ByteVectorTest, TextBecomesItsBytesWithoutATerminator)
{
    EXPECT_TRUE(core::toByteVector("").empty());
    // Each character becomes its code, 'A' as 0x41 and 'B' as 0x42, with no trailing zero byte;
    // empty text gives an empty vector.
    EXPECT_EQ(core::toByteVector("AB"), (std::vector<std::uint8_t>{0x41, 0x42}));
}

} // namespace
