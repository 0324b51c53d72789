// The commands of the 1280-class core against the simulated core: the trigger tables, firing a
// command and waiting for the core to finish it, preset selection, and leaving the update mode after
// a failed update step.

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/connection/device_words.h"
#include "core/types/property_ids.h"
#include "zoz1280_fixture.h"

namespace {

using core::CommonTrigger;
using core::PropertiesZoz1280;
using core::PropertyIds;
using core::ResetTrigger;
using core::VoidResult;

// Bit 2, value 4, of the simulated status word. While it stays set, a fired trigger keeps waiting
// for the core, so setting it and never clearing it drives the timeout case below.
constexpr std::uint32_t TRIGGER_RUNNING_BIT = 1u << 2;
constexpr std::uint32_t PRESET_ADDRESS = 0x900;    // the selected preset (test register)
constexpr std::uint32_t ACTIVE_ADDRESS = 0x904;    // the active preset (test register)

// The property set with two preset registers of the test's own: one byte per field.
class PresetProbe : public PropertiesZoz1280 {
public:
    // The inherited constructors are private, so create is the only way to build a probe. The
    // shared_ptr is made from new because make_shared cannot reach a private constructor. Both
    // preset registers are added after setWeakSelf, on the finished object.
    static std::shared_ptr<PresetProbe> create()
    {
        std::shared_ptr<PresetProbe> probe(new PresetProbe(createDeviceGraph(), Mode::DIRECT, nullptr, nullptr));
        probe->setWeakSelf(probe);
        probe->addPreset(PropertyIds::SELECTED_LENS_RANGE_CURRENT, PRESET_ADDRESS);
        probe->addPreset(PropertyIds::ACTIVE_LENS_RANGE, ACTIVE_ADDRESS);
        return probe;
    }

private:
    using PropertiesZoz1280::PropertiesZoz1280;

    // Registers a PresetId property kept in one 32-bit word at address: lens in byte 0, variant in
    // byte 1, version in byte 2 and range in byte 3. The adapter's range covers the four bytes
    // address to address + 3.
    void addPreset(core::PropertyId id, std::uint32_t address)
    {
        using Adapter = core::PropertyAdapterValueDeviceSimple<core::PresetId>;
        const Adapter::Reader reader = [address](core::connection::IDeviceInterface* device)
            -> core::ValueResult<core::PresetId> {
            // A failed read is passed on as a PresetId error, so no preset is built from a word
            // that never arrived.
            const auto word = core::connection::readWord(device, address);
            if (!word.isOk()) {
                return core::errorAs<core::PresetId>(word);
            }
            const std::uint32_t w = word.value();
            // Example: the word 0x04030201 gives lens 1, variant 2, version 3 and range 4. The
            // range takes w >> 24 unmasked because only the top byte is left after that shift.
            return core::PresetId{static_cast<core::Lens::Item>(w & 0xFF),
                                  static_cast<core::LensVariant::Item>((w >> 8) & 0xFF),
                                  static_cast<core::PresetVersion::Item>((w >> 16) & 0xFF),
                                  static_cast<core::Range::Item>(w >> 24)};
        };
        const Adapter::Writer writer = [address](core::connection::IDeviceInterface* device,
                                                 const core::PresetId& preset) {
            return core::connection::writeWord(device, address, encode(preset));
        };
        addValueAdapter(std::make_shared<core::PropertyValue<core::PresetId>>(id),
                        std::make_shared<Adapter>(id,
                                                  createStatusFunction(DeviceFlags::MAIN_FIRMWARE,
                                                                       ModeFlags::ADMIN_AND_USER,
                                                                       DeviceFlags::MAIN_FIRMWARE,
                                                                       ModeFlags::ADMIN_AND_USER),
                                                  taskCreator(), core::AddressRanges({address, address + 3}), reader,
                                                  writer));
    }

public:
    // The exact inverse of the reader above. It is public so tests can write the register contents
    // they expect to find.
    static std::uint32_t encode(const core::PresetId& preset)
    {
        return static_cast<std::uint32_t>(preset.lens) | static_cast<std::uint32_t>(preset.lensVariant) << 8 |
               static_cast<std::uint32_t>(preset.presetVersion) << 16 | static_cast<std::uint32_t>(preset.range) << 24;
    }
};

class TriggersZoz1280Test : public testing_support::Zoz1280Fixture {
protected:
    // The status word is set before attaching, so the attach sees a core in that firmware.
    void attachAs(std::uint32_t status)
    {
        setWord(sim::STATUS_WORD_ADDRESS_ZOZ1280, status);
        ASSERT_TRUE(attach(*probe).isOk());
    }

    // Each call opens its own exclusive transaction and goes through the static trigger path, just
    // as the property set does.
    VoidResult fire(CommonTrigger::Item item)
    {
        return PropertiesZoz1280::activateCommonTrigger(probe->createConnectionExclusiveTransaction(false), item);
    }

    // A fresh probe for each test, already holding the two preset registers.
    std::shared_ptr<PresetProbe> probe = PresetProbe::create();
};

TEST(TriggerTablesZoz1280Test, SupportedItemsAndWords)
{
    for (const auto& [item, supported] : {std::pair{CommonTrigger::NUC_OFFSET_UPDATE, true},
                                          {CommonTrigger::CLEAN_DP, false},
                                          {CommonTrigger::SET_SELECTED_PRESET, true},
                                          {CommonTrigger::FRAME_CAPTURE_START, false},
                                          {CommonTrigger::CLEAN_FACTORY_DP, true},
                                          {CommonTrigger::ADMIN_TRIGGER_BIT1, true}}) {
        EXPECT_EQ(PropertiesZoz1280::supportsCommonTrigger(item), supported) << item;
    }
    for (const auto& [item, supported] : {std::pair{ResetTrigger::RESET_FROM_LOADER, false},
                                          {ResetTrigger::STAY_IN_LOADER, false},
                                          {ResetTrigger::SOFTWARE_RESET, true},
                                          {ResetTrigger::RESET_TO_LOADER, false},
                                          {ResetTrigger::RESET_TO_FACTORY_DEFAULT, true},
                                          {ResetTrigger::RESET_TRIGGER_BIT31, true}}) {
        EXPECT_EQ(PropertiesZoz1280::supportsResetTrigger(item), supported) << item;
    }
    const auto& common = PropertiesZoz1280::commonTriggerTable();
    // Bit 30 of the trigger word. It may be fired only on the admin device type, which the
    // admin-only refusal case below relies on.
    EXPECT_EQ(common.at(CommonTrigger::CLEAN_FACTORY_DP).value, 0x40000000u);
    EXPECT_EQ(common.at(CommonTrigger::CLEAN_FACTORY_DP).allowedDeviceTypes,
              std::set<core::DeviceType>{PropertiesZoz1280::ADMIN_DEVICE_TYPE});
    // Bit 31 of the reset word.
    EXPECT_EQ(PropertiesZoz1280::resetTriggerTable().at(ResetTrigger::RESET_TRIGGER_BIT31).value, 0x80000000u);
    // Every common trigger shares the one command word at 0x4, bytes 0x4 to 0x7.
    for (const auto& [item, entry] : common) {
        EXPECT_EQ(entry.range, (core::AddressRange{0x4, 0x7}));
    }
}

TEST_F(TriggersZoz1280Test, FiringWritesTheWordAndWaitsForTheCore)
{
    attachAs(ADMIN);
    // This trigger writes 0x20000000 to 0x4. The running bit is clear, so the wait ends at once
    // and the fake clock never sleeps.
    EXPECT_EQ(fire(CommonTrigger::ADMIN_TRIGGER_BIT1), VoidResult::createOk());
    EXPECT_EQ(word(0x4), 0x20000000u);
    EXPECT_EQ(clock.sleptTotal(), 0);

    // The core never clears its trigger-running bit.
    setWord(sim::STATUS_WORD_ADDRESS_ZOZ1280, ADMIN | TRIGGER_RUNNING_BIT);
    // The trigger word is still written first, and 0x4 holds NUC_OFFSET_UPDATE's value 0x4. Only
    // the wait then gives up, reporting 10100 ms on the fake clock.
    EXPECT_EQ(fire(CommonTrigger::NUC_OFFSET_UPDATE),
              VoidResult::createError("Trigger unfinished!", "timedout: 10100[ms]"));
    EXPECT_EQ(word(0x4), 0x4u);
}

// The cases run in order on one fixture. The first has no attached core, and the later ones attach
// as the user firmware.
TEST_F(TriggersZoz1280Test, RefusedTriggersWriteNothing)
{
    const struct {
        const char* name;
        std::optional<std::uint32_t> status; // none: not attached
        CommonTrigger::Item item;
        VoidResult expected;
    } cases[] = {
        {"no core", std::nullopt, CommonTrigger::NUC_OFFSET_UPDATE,
         VoidResult::createError("Access denied!", "unknown device")},
        {"not this core's", USER, CommonTrigger::CLEAN_DP,
         VoidResult::createError("Unsupported trigger.", "Trigger is not supported by the active target.")},
        {"admin only", USER, CommonTrigger::CLEAN_FACTORY_DP,
         VoidResult::createError("Trigger not available.", "Trigger is not available for the current device type.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.status) {
            attachAs(*c.status);
        }
        // The write count is taken just before firing, so each refusal is shown to send no write
        // at all.
        const std::size_t writes = requestsWith(Command::WRITE);
        EXPECT_EQ(fire(c.item), c.expected);
        EXPECT_EQ(requestsWith(Command::WRITE), writes);
    }

    // A refused write ends the command before any wait.
    core.injectFault(sim::Fault::errorStatus(sim::Status::WRONG_ADDRESS).only(Command::WRITE));
    const std::size_t reads = requestsWith(Command::READ);
    EXPECT_FALSE(fire(CommonTrigger::NUC_OFFSET_UPDATE).isOk());
    EXPECT_EQ(requestsWith(Command::READ), reads);
}

// Nothing is written when the active preset already equals the wanted one. Otherwise the selected
// register is written and SET_SELECTED_PRESET is fired.
TEST_F(TriggersZoz1280Test, SetPresetSelectsAndFiresOnlyWhenAnotherPresetIsActive)
{
    attachAs(USER);
    const core::PresetId wanted{core::Lens::VAZ_35, core::LensVariant::A, core::PresetVersion::PRESET_VERSION_WITH_SNUC,
                                core::Range::R1};
    setWord(ACTIVE_ADDRESS, PresetProbe::encode(wanted));
    // Clears the command word so the 0x8 checked at the end can only come from this test's
    // trigger.
    setWord(0x4, 0);
    const std::size_t writes = requestsWith(Command::WRITE);
    EXPECT_EQ(probe->setPreset(PropertyIds::SELECTED_LENS_RANGE_CURRENT, PropertyIds::ACTIVE_LENS_RANGE, wanted, {}),
              VoidResult::createOk());
    EXPECT_EQ(requestsWith(Command::WRITE), writes);

    setWord(ACTIVE_ADDRESS, 0);
    {
        // The active preset is read anew.
        const auto transaction = probe->createTransaction();
        // The block closes this transaction before setPreset opens its own.
        transaction.invalidateProperty(PropertyIds::ACTIVE_LENS_RANGE);
    }
    EXPECT_EQ(probe->setPreset(PropertyIds::SELECTED_LENS_RANGE_CURRENT, PropertyIds::ACTIVE_LENS_RANGE, wanted, {}),
              VoidResult::createOk());
    EXPECT_EQ(word(PRESET_ADDRESS), PresetProbe::encode(wanted));
    // 0x8 is SET_SELECTED_PRESET's word, written after the selected register.
    EXPECT_EQ(word(0x4), 0x8u);
}

TEST_F(TriggersZoz1280Test, LeavingUpdateModeAfterAFailureKeepsTheFirstError)
{
    attachAs(USER);
    const VoidResult first = VoidResult::createError("Upload failed!", "file error");
    const VoidResult leaveFailed = VoidResult::createError("Trigger unfinished!", "timedout: 10100[ms]");
    int leaveCalls = 0;
    const PropertiesZoz1280::LeaveUpdateMode leave = [&](const core::Properties::ConnectionExclusiveTransaction&) {
        ++leaveCalls;
        return leaveFailed;
    };
    const auto transaction = probe->createConnectionExclusiveTransaction(false);
    // Both helpers call leave once, return the first error rather than the leave failure, and log
    // the leave failure instead.
    EXPECT_EQ(PropertiesZoz1280::exitUpdateModeAfterSetupFailure(transaction, first, {}, leave), first);
    EXPECT_EQ(PropertiesZoz1280::exitUpdateModeAfterPreApplyFailure(transaction, first, leave), first);
    EXPECT_EQ(leaveCalls, 2);
    const std::string lines = log.text();
    EXPECT_NE(lines.find("Failed to exit ZOZ1280 update mode after setup failure! error - Trigger unfinished!"),
              std::string::npos);
    EXPECT_NE(lines.find("Failed to exit ZOZ1280 update mode after pre-apply failure! error - Trigger unfinished!"),
              std::string::npos);
}

} // namespace
