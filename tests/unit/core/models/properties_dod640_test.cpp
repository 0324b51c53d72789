/*
 * Tests PropertiesDod640 against a simulated DOD640 core that it reaches through a link the tests
 * can break. The fixture sets up the core as user firmware and registers PLUGIN_TYPE to be read on
 * connect. It also counts connectionLost signals so tests can check how often a loss is announced.
 * Most tests call attach() first, then change core registers or status bits and read through new
 * transactions, checking identification, access rules, cache dropping and loss reporting. The last
 * group calls deriveLoginRole640 directly on raw status words, with no link at all.
 */
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/models/common640/identification_640.h"
#include "core/models/common640/login_role_640.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "sim/in_memory_link.h"
#include "support/breakable_link.h"
#include "support/captured_log.h"

namespace {

using core::DeviceType;
using core::DeviceTypeDod640;
using core::PropertiesDod640;
using core::PropertyId;
using core::StatusDod640;
using core::VoidResult;
using Ids = core::PropertyIds;
using DeviceFlags = PropertiesDod640::DeviceFlags;
using ModeFlags = PropertiesDod640::ModeFlags;
using Status = core::PropertyAdapterBase::Status;
using sim::Firmware640;
namespace Bits = sim::StatusBitsDod640;

// Tests write plug-in values to this register in the simulated core to change which properties are
// reachable.
constexpr std::uint32_t PLUGIN_TYPE_ADDRESS = sim::DOD640_PLUGIN_TYPE_ADDRESS;

using testing_support::BreakableLink;

// Members are built in declaration order, so clock exists before installed refers to it, and core
// exists before link is built from it.
class PropertiesDod640Test : public ::testing::Test {
protected:
    PropertiesDod640Test()
    {
        // Each test starts from a user-firmware core; tests that need another firmware call
        // becomeDod640 again before attaching.
        sim::becomeDod640(core, Firmware640::USER);
        // The plug-in type decides what is reachable, so attaching reads it, as the target object does.
        properties->setConnectionRefreshIds({Ids::PLUGIN_TYPE}, properties->createTransaction());
        // lost counts every connectionLost emission, so tests can tell a single announcement from
        // repeated ones.
        properties->connectionLost.connect([this] { ++lost; });
    }

    // Each call runs identification again on the same properties object, so a test can re-attach
    // after changing the firmware.
    VoidResult attach()
    {
        const auto state = properties->createConnectionStateTransaction();
        return properties->setDeviceInterface(state, link, {});
    }

    // Holds a value only after a successful attach; tests expect nullopt after a detach or a
    // rejected identification.
    std::optional<DeviceType> deviceType() { return properties->getLastDeviceType(); }

    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    std::shared_ptr<BreakableLink> link = std::make_shared<BreakableLink>(core);
    std::shared_ptr<PropertiesDod640> properties = PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr);
    int lost = 0;
};

// Every case re-identifies the same properties object, so a rejected case must also clear the
// device type and link left by an earlier accepted case.
TEST_F(PropertiesDod640Test, IdentificationAcceptsOnlyAReadyDod640OfTheSupportedGeneration)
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
    // The "other generation" and "other core" identifiers differ from this one in a single byte,
    // and each draws its own error text.
    const Id dod{0x50, 0x06, 0x4C, 0x06};
    const Case cases[] = {
        {"user", dod, Firmware640::USER, 0, false, DeviceTypeDod640::USER, VoidResult::createOk()},
        {"admin, second prefix", {0x50, 0x06, 0x4D, 0x06}, Firmware640::ADMIN, 0, false, DeviceTypeDod640::ADMIN,
         VoidResult::createOk()},
        {"loader", dod, Firmware640::LOADER, 0, false, DeviceTypeDod640::LOADER, VoidResult::createOk()},
        {"other generation", {0x50, 0x06, 0x4D, 0x05}, Firmware640::USER, 0, false, std::nullopt,
         VoidResult::createError("Unsupported firmware version!", "id: [0x50 0x06 0x4D 0x05]")},
        {"other core", {0x50, 0x06, 0x52, 0x06}, Firmware640::USER, 0, false, std::nullopt,
         VoidResult::createError("Unknown device type!", "id: [0x50 0x06 0x52 0x06]")},
        {"not ready before device type", dod, Firmware640::USER, Bits::NOT_READY, true, std::nullopt,
         VoidResult::createError("Device not ready!", "")},
        {"ready without device type", dod, Firmware640::USER, 0, true, std::nullopt,
         VoidResult::createError("Invalid device type!", "")},
    };
    // SCOPED_TRACE tags any failure with the case name, because all cases share one loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::becomeDod640(core, c.firmware, c.flags, c.identifier);
        // Writing the raw flags over the status word that becomeDod640 produced leaves a word
        // without the firmware part, so readiness is judged with no device type present.
        if (c.noDeviceType) {
            sim::setRegister(core, sim::STATUS_WORD_ADDRESS_640, c.flags);
        }
        EXPECT_EQ(attach(), c.error);
        EXPECT_EQ(deviceType(), c.type);
        // A data link is kept only when attaching succeeds.
        EXPECT_EQ(properties->getDataLink() != nullptr, c.error.isOk());
    }
}

// Detaching clears every attach result, and re-attaching with loader firmware restores a device
// type but not a frame size.
TEST_F(PropertiesDod640Test, AttachAndDetachSetDeviceTypeFrameSizeAndLink)
{
    ASSERT_TRUE(attach().isOk());
    EXPECT_EQ(deviceType(), DeviceTypeDod640::USER);
    EXPECT_EQ(properties->getFrameSize(), (core::Size{640, 480}));
    EXPECT_EQ(properties->getDataLink(), link);
    EXPECT_EQ(properties->getMemoryDescriptors(properties->createTransaction()),
              core::MemorySpaceDod640(DeviceTypeDod640::USER).getDescriptors());

    properties->disconnectInNewTransaction();
    EXPECT_EQ(deviceType(), std::nullopt);
    EXPECT_EQ(properties->getFrameSize(), std::nullopt);
    EXPECT_EQ(properties->getDataLink(), nullptr);
    // Only the descriptor count is compared with the memory space built for no device type.
    EXPECT_EQ(properties->getDod640DeviceInterface()->getMemorySpace().descriptors().size(),
              core::MemorySpaceDod640(std::nullopt).descriptors().size());

    sim::becomeDod640(core, Firmware640::LOADER);
    ASSERT_TRUE(attach().isOk());
    EXPECT_EQ(deviceType(), DeviceTypeDod640::LOADER);
    EXPECT_EQ(properties->getFrameSize(), std::nullopt);
}

// With NOT_READY and TRIGGER_RUNNING both set, the text form still shows only readiness, while the
// typed value exposes the trigger bit.
TEST_F(PropertiesDod640Test, StatusIsReadableWithEveryDeviceTypeAndShowsReadiness)
{
    ASSERT_TRUE(attach().isOk());
    sim::setStatusDod640(core, Firmware640::USER, Bits::NOT_READY | Bits::TRIGGER_RUNNING);
    const auto transaction = properties->createTransaction();
    // Forcing the read picks up the status set after attaching instead of the value read at attach
    // time.
    transaction.forceReadProperty(Ids::STATUS);
    const core::OptionalResult<StatusDod640> status = transaction.getValue<StatusDod640>(Ids::STATUS);
    ASSERT_TRUE(status && status->isOk());
    EXPECT_TRUE(status->value().isTriggerRunning());
    EXPECT_EQ(transaction.getPropertyValueAsString(Ids::STATUS), "isReady: N");
    EXPECT_TRUE(transaction.isPropertyReadable(Ids::STATUS));
    EXPECT_FALSE(transaction.isPropertyWritable(Ids::STATUS));
}

// LOGIN_ROLE follows the STATUS word the set reads, across reconnects to another firmware, and is
// never writable.
TEST_F(PropertiesDod640Test, LoginRoleFollowsTheStatusOfTheAttachedCore)
{
    // The same object is re-attached for each firmware, so the role must follow the newest STATUS
    // read and not one left over from before.
    for (const auto& [firmware, role] : {std::pair{Firmware640::USER, core::LoginRole::USER},
                                         std::pair{Firmware640::LOADER, core::LoginRole::LOADER},
                                         std::pair{Firmware640::ADMIN, core::LoginRole::ADMIN}}) {
        sim::becomeDod640(core, firmware);
        ASSERT_TRUE(attach().isOk());
        auto transaction = properties->createTransaction();
        transaction.forceReadProperty(Ids::STATUS);
        const auto loginRole = transaction.getValue<core::LoginRole::Item>(Ids::LOGIN_ROLE);
        ASSERT_TRUE(loginRole && loginRole->isOk()) << static_cast<int>(role);
        EXPECT_EQ(loginRole->value(), role);
        EXPECT_TRUE(transaction.isPropertyReadable(Ids::LOGIN_ROLE));
        EXPECT_FALSE(transaction.isPropertyWritable(Ids::LOGIN_ROLE));
    }
}

// Both cases attach once as user firmware; a not-ready status or an admin status then ends the
// refresh.
TEST_F(PropertiesDod640Test, RefreshAbandonsOnANotReadyCoreOrAnotherDeviceTypeEveryTime)
{
    ASSERT_TRUE(attach().isOk());
    struct Case {
        const char* name;
        Firmware640 firmware;
        std::uint32_t flags;
    };
    // The expected count goes up with every case and there is no re-attach between them, so a
    // refresh that gives up emits connectionLost again even though a loss was already reported.
    const Case cases[] = {{"not ready", Firmware640::USER, Bits::NOT_READY}, {"other type", Firmware640::ADMIN, 0}};
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::setStatusDod640(core, c.firmware, c.flags);
        // Held in an optional because readPropertiesIfNeeded resets it when it gives up on the
        // refresh.
        std::optional<core::Properties::PropertiesTransaction> transaction = properties->createTransaction();
        properties->readPropertiesIfNeeded({Ids::BOLOMETER_SERIAL_NUMBER}, transaction);
        EXPECT_FALSE(transaction.has_value());
        EXPECT_EQ(lost, ++expected);
        EXPECT_TRUE(properties->isConnectionLostReported());
    }
    // The serial number was never read.
    const auto check = properties->createTransaction();
    // A fresh transaction shows the requested serial number was never stored.
    EXPECT_FALSE(check.getValuesTransaction().getValue(Ids::BOLOMETER_SERIAL_NUMBER)->hasValue());
}

// No attach happens here, so there is no device type; the transaction survives and the core gets
// no request at all.
TEST_F(PropertiesDod640Test, RefreshWithoutDeviceTypeReadsNothing)
{
    std::optional<core::Properties::PropertiesTransaction> transaction = properties->createTransaction();
    properties->readPropertiesIfNeeded({Ids::STATUS}, transaction);
    ASSERT_TRUE(transaction.has_value());
    EXPECT_FALSE(transaction->getValuesTransaction().getValue(Ids::STATUS)->hasValue());
    EXPECT_TRUE(core.requests().empty());
}

TEST_F(PropertiesDod640Test, ChangeBitsDropTheirGroupAndVolatileValuesAreReadAgain)
{
    // SHUTTER_COUNTER (group 0) and CURRENT_PRESET_INDEX (group 3).
    sim::setRegister(core, 0x300, 7);
    // The first attach and refresh read shutter counter 7 and preset index 2.
    sim::setRegister(core, 0xA04, 2);
    ASSERT_TRUE(attach().isOk());
    const std::set<PropertyId> ids{Ids::SHUTTER_COUNTER, Ids::STATUS};
    {
        std::optional<core::Properties::PropertiesTransaction> transaction = properties->createTransaction();
        properties->readPropertiesIfNeeded(ids, transaction);
        // CURRENT_PRESET_INDEX is read here, outside the refresh.
        EXPECT_EQ(transaction->getValue<unsigned int>(Ids::CURRENT_PRESET_INDEX)->value(), 2u);
    }
    // After both registers change, only the change bits in the status word can make the cached
    // values out of date.
    sim::setRegister(core, 0x300, 8);
    sim::setRegister(core, 0xA04, 3);
    sim::setStatusDod640(core, Firmware640::USER, Bits::SHUTTER_COUNTER_CHANGED | Bits::PRESET_CHANGED);
    std::optional<core::Properties::PropertiesTransaction> transaction = properties->createTransaction();
    // The refresh reads STATUS, sees both change bits, drops groups 0 and 3, then re-reads the
    // requested counter: 8, not the cached 7.
    properties->readPropertiesIfNeeded(ids, transaction);
    ASSERT_TRUE(transaction.has_value());
    const core::PropertyValues::Transaction& values = transaction->getValuesTransaction();
    EXPECT_EQ(values.getValue<unsigned int>(Ids::SHUTTER_COUNTER)->value(), 8u);
    // Dropped but not requested: no value until asked for.
    EXPECT_FALSE(values.getValue(Ids::CURRENT_PRESET_INDEX)->hasValue());
    EXPECT_EQ(values.getValue<StatusDod640>(Ids::STATUS)->value().getWord(),
              sim::statusWord640(Firmware640::USER, Bits::SHUTTER_COUNTER_CHANGED | Bits::PRESET_CHANGED));
    // Change bits only drop cached values; they never count as a lost connection.
    EXPECT_EQ(lost, 0);
}

// The signal fires once per attachment; re-attaching clears the reported flag so a later break is
// announced again.
TEST_F(PropertiesDod640Test, EndOfTransactionAnnouncesALostLinkOncePerAttachment)
{
    ASSERT_TRUE(attach().isOk());
    link->broken = true;
    // The temporary transaction ends at the end of this statement, and ending it on a broken link
    // is what reports the loss.
    properties->createTransaction();
    // A second failing transaction on the same attachment adds no further emission.
    properties->createTransaction();
    EXPECT_EQ(lost, 1);
    link->broken = false;
    ASSERT_TRUE(attach().isOk());
    EXPECT_FALSE(properties->isConnectionLostReported());
    link->broken = true;
    properties->createTransaction();
    EXPECT_EQ(lost, 2);
}

// The current baud rate is writable with every firmware and the serial number never is; the other
// three rules depend on the firmware.
TEST_F(PropertiesDod640Test, AccessFollowsTheAttachedDeviceType)
{
    struct Case {
        Firmware640 firmware;
        bool baudInFlashWritable; // 1/3
        bool bootToLoaderAvailable; // 2/2
        bool serialReadable; // read 1/3
    };
    const Case cases[] = {
        {Firmware640::USER, true, false, true},
        {Firmware640::ADMIN, true, false, true},
        {Firmware640::LOADER, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.firmware));
        sim::becomeDod640(core, c.firmware);
        ASSERT_TRUE(attach().isOk());
        const auto transaction = properties->createTransaction();
        EXPECT_TRUE(transaction.isPropertyWritable(Ids::UART_BAUDRATE_CURRENT));
        EXPECT_EQ(transaction.isPropertyWritable(Ids::UART_BAUDRATE_IN_FLASH), c.baudInFlashWritable);
        EXPECT_EQ(transaction.isPropertyAvailable(Ids::BOOT_TO_LOADER_IN_FLASH), c.bootToLoaderAvailable);
        EXPECT_EQ(transaction.isPropertyReadable(Ids::BOLOMETER_SERIAL_NUMBER), c.serialReadable);
        EXPECT_FALSE(transaction.isPropertyWritable(Ids::BOLOMETER_SERIAL_NUMBER));
    }
}

// With only TRIGGER_RUNNING set, the bolometer temperature becomes unreadable; adding
// TRIGGER_ACTIVE makes it readable.
TEST_F(PropertiesDod640Test, StatusBitTwoGatesTheBolometerTemperature)
{
    ASSERT_TRUE(attach().isOk());
    for (const auto& [flags, readable] : {std::pair{Bits::TRIGGER_ACTIVE | Bits::TRIGGER_RUNNING, true},
                                          std::pair{Bits::TRIGGER_RUNNING, false}}) {
        sim::setStatusDod640(core, Firmware640::USER, flags);
        auto transaction = properties->createTransaction();
        // Forcing the STATUS read makes access checks use the word just set.
        transaction.forceReadProperty(Ids::STATUS);
        EXPECT_EQ(transaction.isPropertyReadable(Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS), readable);
    }
}

// USB, CMOS and HDMI plug-ins keep both baud-rate properties; GIGE, VEZ and ONVIF take them away.
TEST_F(PropertiesDod640Test, UartBaudRateOnlyWhileThePluginTalksOverTheUart)
{
    ASSERT_TRUE(attach().isOk());
    struct Case {
        core::Plugin::Item plugin;
        bool available;
    };
    const Case cases[] = {{core::Plugin::USB, true},   {core::Plugin::CMOS, true}, {core::Plugin::HDMI, true},
                          {core::Plugin::GIGE, false}, {core::Plugin::VEZ, false}, {core::Plugin::ONVIF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.plugin));
        // The enum is turned into its device value through the name table before it is written to
        // the register.
        sim::setRegister(core, PLUGIN_TYPE_ADDRESS, core::deviceValueOf(core::Plugin::nameTable, c.plugin).value());
        auto transaction = properties->createTransaction();
        // Access is decided from the PLUGIN_TYPE value read here, so forcing the read applies the
        // new plug-in at once.
        transaction.forceReadProperty(Ids::PLUGIN_TYPE);
        EXPECT_EQ(transaction.isPropertyReadable(Ids::UART_BAUDRATE_CURRENT), c.available);
        EXPECT_EQ(transaction.isPropertyWritable(Ids::UART_BAUDRATE_IN_FLASH), c.available);
    }
}

TEST_F(PropertiesDod640Test, TwinsLiveAtTheFlashOffsetAndReadAsRegisters)
{
    // The value is written at the flash offset and copied into registers before attaching, so the
    // current and in-flash properties both read it.
    sim::setFlashTwin(core, 0x400, 9); // B_3000000
    sim::loadRegistersFromFlash(core, {0x400});
    ASSERT_TRUE(attach().isOk());
    const auto transaction = properties->createTransaction();
    EXPECT_EQ(transaction.getValue<core::Baudrate::Item>(Ids::UART_BAUDRATE_CURRENT)->value(), core::Baudrate::B_3000000);
    EXPECT_EQ(transaction.getValue<core::Baudrate::Item>(Ids::UART_BAUDRATE_IN_FLASH)->value(),
              core::Baudrate::B_3000000);
}

// Runs without the fixture and attaches nothing, so these checks use only static tables and
// formatting helpers.
TEST(PropertiesDod640StaticTest, TablesAndTexts)
{
    const auto& versions = PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr)->getMinimumVersions();
    // The map holds 24 entries, and every id in it must report that it has a minimum version.
    EXPECT_EQ(versions.size(), 24u);
    for (const auto& [id, version] : versions) {
        EXPECT_TRUE(id.hasMinimumVersion()) << id.getName();
    }
    EXPECT_EQ(versions.at(Ids::GAMMA_CORRECTION_IN_FLASH), core::Version(2, 1, 24));
    EXPECT_EQ(versions.at(Ids::VIDEO_STANDARD_CVBS_CURRENT), core::Version(3, 0, 7));

    EXPECT_EQ(PropertiesDod640::formatComponentResults({}), "");
    // Each entry becomes its name plus OK or Err; entries are joined by newlines with none at the
    // end, and an empty list gives an empty string.
    EXPECT_EQ(PropertiesDod640::formatComponentResults(
                  {{"contrast", VoidResult::createOk()}, {"brightness", VoidResult::createError("x", "y")}}),
              "contrast OK\nbrightness Err");
    // Bytes print as uppercase hex with a 0x prefix, separated by single spaces.
    EXPECT_EQ(core::toHexString(core::ValueResult<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0x01, 0xAB})),
              "0x01 0xAB");
}

TEST_F(PropertiesDod640Test, BolometerSerialNumberIsPackedBigEndian)
{
    // 1234, 7 and 567 in 14, 5 and 11 bits from the top; the two lowest bits do not count.
    const std::uint32_t word = (1234u << 18) | (7u << 13) | (567u << 2) | 0x3;
    // Bytes go in most significant first, so the property must decode the word as big-endian.
    core.memory().poke(0x50000000, std::vector<std::uint8_t>{static_cast<std::uint8_t>(word >> 24),
                                                             static_cast<std::uint8_t>(word >> 16),
                                                             static_cast<std::uint8_t>(word >> 8),
                                                             static_cast<std::uint8_t>(word)});
    ASSERT_TRUE(attach().isOk());
    const auto transaction = properties->createTransaction();
    // The middle field is zero-padded to two digits, so 7 prints as 07.
    EXPECT_EQ(transaction.getPropertyValueAsString(Ids::BOLOMETER_SERIAL_NUMBER), "1234-07-567");
}

} // namespace

namespace {

// Worked cases: 0x18 holds both the 0x10 and 0x08 bits and gives LOADER, 0x10 alone gives ADMIN,
// 0x08 alone gives USER, and 0 or 0x80000002 gives NONE.
TEST(LoginRole640Test, RoleFollowsTheStatusWord)
{
    using core::LoginRole;
    using Result = core::OptionalResult<StatusDod640>;
    const auto values = core::PropertyValues::create();
    const core::PropertyValues::Transaction transaction = values->createTransaction();
    // An empty values transaction is enough, because the role is derived only from the status
    // passed in.
    const auto role = [&](const Result& status) { return core::deriveLoginRole640<StatusDod640>(status, transaction); };

    struct Case {
        std::uint32_t word;
        LoginRole::Item role;
    };
    for (const Case c : {Case{0x18, LoginRole::LOADER}, Case{0x10, LoginRole::ADMIN}, Case{0x08, LoginRole::USER},
                         Case{0x00, LoginRole::NONE}, Case{0x80000002, LoginRole::NONE}}) {
        SCOPED_TRACE(c.word);
        const auto derived = role(core::ValueResult<StatusDod640>(StatusDod640(c.word)));
        ASSERT_TRUE(derived && derived->isOk());
        EXPECT_EQ(derived->value(), c.role);
    }
    // A failed status read still yields a result, but it carries the generic "Status error!" with
    // an empty detail rather than the read error.
    const auto failed = role(core::ValueResult<StatusDod640>::createError("Read error!", "no answer"));
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->toVoidResult(), VoidResult::createError("Status error!", ""));
    // A status with no value at all yields no role and no error.
    EXPECT_FALSE(role(Result()).has_value());
}

} // namespace
