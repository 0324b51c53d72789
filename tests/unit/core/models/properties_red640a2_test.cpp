/*
 * Unit tests for the Red640A2 property set, run against a simulated 640 core reached through a
 * link that a test can break. The fixture puts the simulated core into a firmware, gives it an
 * article number and attaches the properties to the link. Each test then sets raw registers or
 * memory bytes on the core and reads and writes properties through fresh transactions. The tests
 * check decoded values, range checks, which properties are available, readable and writable for
 * each device type and plug-in, and the words left in the registers afterwards. The fixture's read
 * and write helpers force a read from the device, so no value comes from an earlier transaction.
 */
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/models/common640/bolometer_temperature_640.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/types/conbright.h"
#include "core/types/device_types.h"
#include "core/types/image_flip.h"
#include "core/types/property_ids.h"
#include "sim/identity_640.h"
#include "sim/core_640.h"
#include "sim/core_dod640.h"
#include "sim/in_memory_link.h"
#include "support/breakable_link.h"
#include "support/captured_log.h"
#include "support/testable_red640a2.h"

namespace {

using core::DeviceType;
using core::DeviceTypeRed640A2;
using core::PropertiesRed640A2;
using core::PropertyId;
using core::StatusRed640A2;
using core::VoidResult;
using Ids = core::PropertyIds;
using Status = core::PropertyAdapterBase::Status;
using sim::Firmware640;

using testing_support::TestableRed640A2;
using testing_support::BreakableLink;

// Maps a simulated firmware to the device type the properties are attached with; any firmware
// other than USER and ADMIN counts as the loader.
const DeviceType* typeOf(Firmware640 firmware)
{
    switch (firmware) {
    case Firmware640::USER:
        return &DeviceTypeRed640A2::USER;
    case Firmware640::ADMIN:
        return &DeviceTypeRed640A2::ADMIN;
    default:
        return &DeviceTypeRed640A2::LOADER;
    }
}

class PropertiesRed640A2Test : public ::testing::Test {
protected:
    // Every test starts attached to user firmware; tests that need another login call attach
    // again, which replaces the earlier attachment.
    PropertiesRed640A2Test() { attach(Firmware640::USER); }

    void attach(Firmware640 firmware)
    {
        // The firmware has to be switched before the attach, so the status word the core reports
        // matches the device type given to the properties.
        sim::become640(core, firmware);
        // A motor focus with a bayonet, so the focus and lens registers are reachable.
        sim::setIdentityText640(core, sim::ARTICLE_NUMBER_ADDRESS_640, "DOD640-R-P-B25-30");
        properties->attach(link, *typeOf(firmware));
        // The focus type is read into the values once, before any test checks availability or
        // reads a property.
        properties->createTransaction().forceReadProperty(Ids::FOCUS_TYPE_CURRENT);
    }

    template <typename T>
    core::OptionalResult<T> read(PropertyId id)
    {
        // A fresh transaction per call, with a forced read, so the value comes from the core's
        // current registers and not from a cached one.
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(id);
        // The result is an optional: empty when the property gave no value, otherwise a value or
        // an error, so callers dereference it before calling value().
        return transaction.getValue<T>(id);
    }

    template <typename T>
    VoidResult write(PropertyId id, const T& value)
    {
        const auto transaction = properties->createTransaction();
        // The cast succeeds only when T is exactly the adapter's value type; an unsigned property
        // is not found through int, for example.
        auto* adapter = dynamic_cast<core::PropertyAdapterValue<T>*>(transaction.getAdapter(id));
        if (adapter == nullptr) {
            // A wrong type is recorded as a test failure and returned as an error, so the test can
            // go on and report its other checks.
            ADD_FAILURE() << id.getName() << " has no adapter of this value type";
            return VoidResult::createError("no adapter", "");
        }
        return adapter->setValue(value, transaction.getValuesTransaction());
    }

    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    // Installs the manual clock as the time source for the whole fixture; declared before the core
    // and the properties, it is built first and destroyed last.
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    // The breakable link wraps the simulated core, so a test can cut the connection by setting its
    // broken flag.
    std::shared_ptr<BreakableLink> link = std::make_shared<BreakableLink>(core);
    std::shared_ptr<TestableRed640A2> properties = TestableRed640A2::create();
};

TEST(PropertiesRed640A2StaticTest, FrameSizeStatusRuleAndVersionTable)
{
    // Only user and admin firmware of this model have a picture; the loader and a device type of
    // another model give a zero size.
    EXPECT_EQ(PropertiesRed640A2::frameSizeForDeviceType(DeviceTypeRed640A2::USER), (core::Size{640, 480}));
    EXPECT_EQ(PropertiesRed640A2::frameSizeForDeviceType(DeviceTypeRed640A2::ADMIN), (core::Size{640, 480}));
    EXPECT_EQ(PropertiesRed640A2::frameSizeForDeviceType(DeviceTypeRed640A2::LOADER), (core::Size{0, 0}));
    EXPECT_EQ(PropertiesRed640A2::frameSizeForDeviceType(core::DeviceTypeDod640::USER), (core::Size{0, 0}));

    // The widest pairs still give nothing without a device type of this model.
    using D = PropertiesRed640A2::DeviceFlags;
    using M = PropertiesRed640A2::ModeFlags;
    // Even with every flag set, the function returns NONE for a missing device type and for
    // another model's type, and READ_WRITE for the loader of this model.
    const auto any = PropertiesRed640A2::createStatusFunction(D::ANY, M::ANY, D::ANY, M::ANY);
    EXPECT_EQ(any(std::nullopt), Status::NONE);
    EXPECT_EQ(any(core::DeviceTypeDod640::ADMIN), Status::NONE);
    EXPECT_EQ(any(DeviceTypeRed640A2::LOADER), Status::READ_WRITE);

    // A property set made with no device link still holds its minimum version table and refresh
    // ids; it has no frame size until a device type is known.
    const auto properties = PropertiesRed640A2::create(core::Properties::Mode::DIRECT, nullptr);
    const auto& versions = properties->getMinimumVersions();
    EXPECT_EQ(versions.size(), 18u);
    EXPECT_EQ(versions.at(Ids::AUXILARY_TRIGGER_PIN_2_IN_FLASH), core::Version(2, 1, 28));
    // Digital zoom has no entry at all, matching the test where this model resolves no adapter for
    // it.
    EXPECT_FALSE(versions.contains(Ids::DIGITAL_ZOOM_SCALE_CURRENT));
    EXPECT_EQ(properties->getFrameSize(), std::nullopt);
    EXPECT_EQ(properties->getRefreshIds().volatileIds.size(), 7u);
}

// Status word, login role and frame size follow the firmware the core reports.
TEST_F(PropertiesRed640A2Test, StatusWordGivesLoginRoleAndFrameSize)
{
    struct Case {
        Firmware640 firmware;
        core::LoginRole::Item role;
        core::Size frame;
    };
    // Each firmware in turn: the device type decoded from the status word, the login role derived
    // from it, and the frame size that follows from that type.
    for (const Case& c : {Case{Firmware640::USER, core::LoginRole::USER, {640, 480}},
                          Case{Firmware640::ADMIN, core::LoginRole::ADMIN, {640, 480}},
                          Case{Firmware640::LOADER, core::LoginRole::LOADER, {0, 0}}}) {
        SCOPED_TRACE(static_cast<int>(c.firmware));
        attach(c.firmware);
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(Ids::STATUS);
        EXPECT_EQ(transaction.getValue<StatusRed640A2>(Ids::STATUS)->value().getDeviceType(), *typeOf(c.firmware));
        EXPECT_EQ(transaction.getValue<core::LoginRole::Item>(Ids::LOGIN_ROLE)->value(), c.role);
        EXPECT_EQ(properties->getFrameSize(), c.frame);
        // The status text holds only the ready flag.
        EXPECT_EQ(transaction.getPropertyValueAsString(Ids::STATUS), "isReady: Y");
        EXPECT_FALSE(transaction.isPropertyWritable(Ids::STATUS));
        EXPECT_FALSE(transaction.isPropertyWritable(Ids::LOGIN_ROLE));
    }
    // A word whose device-type field is 0 (all other bits set) names no role; a failed read "Status error!".
    sim::setRegister(core, sim::STATUS_WORD_ADDRESS_640, 0xFFFFFFE7);
    // A device-type field of zero decodes to no device type, and the login role built from it is
    // NONE.
    EXPECT_EQ(read<core::LoginRole::Item>(Ids::LOGIN_ROLE)->value(), core::LoginRole::NONE);
    EXPECT_EQ(read<StatusRed640A2>(Ids::STATUS)->value().getDeviceType(), std::nullopt);
    // The role is read again after STATUS itself was read, and stays NONE.
    EXPECT_EQ(read<core::LoginRole::Item>(Ids::LOGIN_ROLE)->value(), core::LoginRole::NONE);
    // Attaching with no link makes every read fail.
    properties->attach(nullptr, DeviceTypeRed640A2::USER);
    const auto failed = read<core::LoginRole::Item>(Ids::LOGIN_ROLE);
    ASSERT_TRUE(failed.has_value());
    // The failed read still yields a value holding an error: the status read's error passed on
    // through the login role.
    EXPECT_EQ(failed->toVoidResult(), VoidResult::createError("Status error!", ""));
}

// Every property of the set, by device type: what it may read and write.
TEST_F(PropertiesRed640A2Test, AvailabilityFollowsTheDeviceType)
{
    // Every id that has an adapter, so the checks below cover the whole set and not a chosen list.
    const auto ids = [&] {
        std::set<PropertyId> all;
        for (const auto& [id, adapter] : properties->getAdapters()) {
            all.insert(id);
        }
        return all;
    }();
    ASSERT_GT(ids.size(), 100u);

    // With no link and no device type, no property is available at all.
    properties->attach(nullptr, std::nullopt);
    {
        const auto transaction = properties->createTransaction();
        for (const PropertyId id : ids) {
            EXPECT_FALSE(transaction.isPropertyAvailable(id)) << id.getName();
        }
    }

    // On the loader: the identity, the plug-in and the UART, and the boot switch.
    attach(Firmware640::LOADER);
    // The plug-in code is set after the attach and only takes effect through the forced
    // PLUGIN_TYPE read below.
    sim::setRegister(core, 0x104, 1); // HDMI: the baud rate is not capped
    // On the loader, exactly these seven can be read and only the baud rate and the boot switch
    // written; every other id must be neither.
    const std::set<PropertyId> loaderReadable{Ids::STATUS,           Ids::LOGIN_ROLE,
                                              Ids::MAIN_FIRMWARE_VERSION, Ids::LOADER_FIRMWARE_VERSION,
                                              Ids::PLUGIN_TYPE,      Ids::UART_BAUDRATE_CURRENT,
                                              Ids::BOOT_TO_LOADER_IN_FLASH};
    const std::set<PropertyId> loaderWritable{Ids::UART_BAUDRATE_CURRENT, Ids::BOOT_TO_LOADER_IN_FLASH};
    {
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(Ids::PLUGIN_TYPE);
        for (const PropertyId id : ids) {
            EXPECT_EQ(transaction.isPropertyReadable(id), loaderReadable.contains(id)) << id.getName();
            EXPECT_EQ(transaction.isPropertyWritable(id), loaderWritable.contains(id)) << id.getName();
        }
    }

    // Main firmware: user and admin logins differ only in the settings kept for the factory.
    struct Row {
        PropertyId id;
        bool userWrites;
        bool adminWrites;
    };
    // Each row gives whether a user login and an admin login may write the property; every row
    // must be readable for both.
    const Row rows[] = {
        {Ids::MANUAL_GSK_DAC_CURRENT, false, true},
        {Ids::MANUAL_C_INT_IN_FLASH, false, true},
        {Ids::NUC_ENABLE, false, true},
        {Ids::SNUC_ENABLE, false, true},
        {Ids::MAXIMAL_MF_POSITION, false, true},
        {Ids::DEAD_PIXELS_CORRECTION_ENABLED_FACTORY_CURRENT, false, true},
        {Ids::DEAD_PIXELS_CORRECTION_ENABLED_CURRENT, true, true},
        {Ids::LED_R_BRIGHTNESS_IN_FLASH, true, true},
        {Ids::UART_BAUDRATE_IN_FLASH, true, true},
        {Ids::CURRENT_C_INT, false, false},
        {Ids::SHUTTER_COUNTER, false, false},
        {Ids::FPS_LOCK, false, false},
        {Ids::MAIN_FIRMWARE_TYPE, false, false},
        {Ids::BOLOMETER_SERIAL_NUMBER, false, false},
    };
    for (const Firmware640 firmware : {Firmware640::USER, Firmware640::ADMIN}) {
        attach(firmware);
        // The plug-in register is set again after each attach, and PLUGIN_TYPE is read, so the
        // baud-rate rows are not hidden by a missing board type.
        sim::setRegister(core, 0x104, 1);
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(Ids::PLUGIN_TYPE);
        // The boot switch exists only for the loader.
        EXPECT_FALSE(transaction.isPropertyAvailable(Ids::BOOT_TO_LOADER_IN_FLASH));
        for (const Row& row : rows) {
            SCOPED_TRACE(row.id.getName());
            EXPECT_TRUE(transaction.isPropertyReadable(row.id));
            EXPECT_EQ(transaction.isPropertyWritable(row.id),
                      firmware == Firmware640::ADMIN ? row.adminWrites : row.userWrites);
        }
    }
}

// Enumerated registers: the code sits under the enumeration's mask; the start-up copy lives at the
// flash offset of the live register.
TEST_F(PropertiesRed640A2Test, EnumerationRegistersReadTheirMaskedCode)
{
    attach(Firmware640::ADMIN);
    sim::setRegister(core, 0x104, 1); // HDMI, which leaves the baud rates available
    struct Case {
        const char* name;
        std::uint32_t address;
        std::uint32_t word;
        std::function<VoidResult()> read; // the item's display text, or the error
        std::string expected;
    };
    // Builds a reader that returns the item's display text as the message of an error result, so
    // both a decoded item and a read error can be compared as one string.
    const auto text = [this](PropertyId id) {
        return [this, id]() -> VoidResult {
            const auto transaction = properties->createTransaction();
            // Without a known plug-in the baud-rate properties would not be available, and the
            // read would give no value.
            transaction.forceReadProperty(Ids::PLUGIN_TYPE); // the baud rates need a known board
            transaction.forceReadProperty(id);
            const core::PropertyValueBase* value = transaction.getValuesTransaction().getValue(id);
            const VoidResult error = value->getError();
            // An error from the read is returned as it is; a good value becomes an error whose
            // message is its text.
            return error.isOk() ? VoidResult::createError(value->toString(), "") : error;
        };
    };
    // Each case writes a raw word, then reads the item: codes under the mask that have no item
    // give "Value out of range!" with the masked code, and set bits above the mask do not change
    // the item.
    const Case cases[] = {
        {"firmware type 5", 0x108, 5, text(Ids::MAIN_FIRMWARE_TYPE), "Value out of range! value: 5"},
        {"firmware type 15", 0x108, 0x10F, text(Ids::MAIN_FIRMWARE_TYPE), "CMOS/GigE"},
        {"baud rate 5", 0x400, 5, text(Ids::UART_BAUDRATE_CURRENT), "Value out of range! value: 5"},
        {"baud rate 9", 0x400, 9, text(Ids::UART_BAUDRATE_CURRENT), "3000000"},
        {"baud rate in flash", 0xD0800400, 7, text(Ids::UART_BAUDRATE_IN_FLASH), "921600"},
        {"shutter mode 0", 0x308, 0, text(Ids::NUC_UPDATE_MODE_CURRENT), "Value out of range! value: 0"},
        {"shutter mode 2", 0x308, 2, text(Ids::NUC_UPDATE_MODE_CURRENT), "Adaptive"},
        {"focus mode 1", 0x900, 1, text(Ids::MOTOR_FOCUS_MODE), "Manual focus"},
        {"capacitance 5", 0x528, 5, text(Ids::MANUAL_C_INT_CURRENT), "6.5 pF (1.00x)"},
        {"capacitance 0", 0x514, 0, text(Ids::CURRENT_C_INT), "1.5 pF (4.30x)"},
        {"capacitance 6", 0x514, 6, text(Ids::CURRENT_C_INT), "Value out of range! value: 6"},
        {"equalisation bit 0", 0x604, 0xFE, text(Ids::IMAGE_EQUALIZATION_TYPE_CURRENT), "Automatic"},
        {"pin 2 in flash", 0xD0800180, 0x0E, text(Ids::AUXILARY_TRIGGER_PIN_2_IN_FLASH), "NUC Offset Update Request Input"},
        {"upper bits ignored", 0x104, 0xFFFFFFF1, text(Ids::PLUGIN_TYPE), "HDMI"},
        {"plug-in code 14", 0x104, 14, text(Ids::PLUGIN_TYPE), "USB"},
        {"plug-in code 7", 0x104, 7, text(Ids::PLUGIN_TYPE), "GigE"},
    };
    // Cases share one core; each sets its own register first, and no case depends on another's
    // word.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::setRegister(core, c.address, c.word);
        const VoidResult outcome = c.read();
        // Message and detail are joined by one space, and the detail is left out when it is empty.
        EXPECT_EQ(outcome.getMessage() + (outcome.getDetail().empty() ? "" : " " + outcome.getDetail()), c.expected);
    }
}

// Enumerated registers are written as the item's code in a whole word; items the core lacks are
// refused before anything is written, except the capacitances, which fall back to 6.5 pF.
TEST_F(PropertiesRed640A2Test, EnumerationWritesStoreTheCodeAsAWholeWord)
{
    attach(Firmware640::ADMIN);
    sim::setRegister(core, 0x104, 1); // HDMI, which leaves the baud rates available
    // word holds the register's expected content after the write; empty means the write was
    // refused before the device was touched.
    struct Case {
        const char* name;
        std::uint32_t address;
        std::function<VoidResult()> write;
        VoidResult result;
        std::optional<std::uint32_t> word; // empty: the register keeps 0xFFFFFFFF
    };
    using core::SensorCint;
    const auto ok = VoidResult::createOk();
    // Builds the error for an item missing from the core's table; the detail carries the item's
    // value after "value: ".
    const auto invalid = [](const char* value) {
        return VoidResult::createError("Value is not valid for this property!", std::string("value: ") + value);
    };
    // For example, 5.5 pF is written as code 4, and item 7, which this core's table lacks, is
    // written as 0x5, the 6.5 pF code.
    const Case cases[] = {
        {"capacitance 1.5 pF", 0x528, [&] { return write(Ids::MANUAL_C_INT_CURRENT, SensorCint::CINT_1_5_GAIN_4_30); },
         ok, 0x0},
        {"capacitance 5.5 pF", 0x528, [&] { return write(Ids::MANUAL_C_INT_CURRENT, SensorCint::CINT_5_5_GAIN_1_18); },
         ok, 0x4},
        {"capacitance of the 1280-class core", 0x528,
         [&] { return write(Ids::MANUAL_C_INT_CURRENT, static_cast<SensorCint::Item>(7)); }, ok, 0x5},
        {"baud rate", 0x400, [&] { return write(Ids::UART_BAUDRATE_CURRENT, core::Baudrate::B_921600); }, ok, 0x7},
        {"baud rate the core lacks", 0x400, [&] { return write(Ids::UART_BAUDRATE_CURRENT, core::Baudrate::B_9600); },
         invalid("0"), std::nullopt},
        {"focus mode", 0x900, [&] { return write(Ids::MOTOR_FOCUS_MODE, core::MotorFocusMode::MANUAL_FOCUS); }, ok, 0x1},
        {"shutter mode", 0x308, [&] { return write(Ids::NUC_UPDATE_MODE_CURRENT, core::ShutterUpdateMode::PERIODIC); },
         ok, 0x1},
        {"read only", 0x514, [&] { return write(Ids::CURRENT_C_INT, SensorCint::CINT_1_5_GAIN_4_30); },
         VoidResult::createError("Unable to write!", "adapter in non-writable mode - property: CURRENT_C_INT"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Presetting all bits shows that a write replaces the whole word, and that a refused write
        // leaves it as it was.
        sim::setRegister(core, c.address, 0xFFFFFFFF);
        const VoidResult result = c.write();
        EXPECT_EQ(result, c.result) << result.getDetail();
        // Both the result and the register are checked, so a write that reports success but
        // changes nothing still fails.
        EXPECT_EQ(sim::registerWord(core, c.address), c.word.value_or(0xFFFFFFFF));
    }
}

// The limits of the register values, checked before anything is written.
TEST_F(PropertiesRed640A2Test, LimitsRefuseValuesOutsideTheirRange)
{
    attach(Firmware640::ADMIN);
    // A limit row: each limit must be accepted, and a value one step beyond it refused.
    struct Limits {
        PropertyId id;
        double low;
        double high;
        double step; // the distance beyond each limit that is refused
        int kind;    // 0 unsigned, 1 signed, 2 double
    };
    // The double rows use steps of a quarter, an eighth and a sixteenth.
    const Limits rows[] = {
        {Ids::LED_R_BRIGHTNESS_CURRENT, 1, 7, 1, 0},
        {Ids::LED_G_BRIGHTNESS_IN_FLASH, 0, 7, 1, 0},
        {Ids::NUC_MAX_PERIOD_CURRENT, 120, 7200, 1, 0},
        {Ids::MANUAL_GSK_DAC_CURRENT, 7647, 16193, 1, 0},
        {Ids::MANUAL_GFID_DAC_CURRENT, 4499, 13044, 1, 0},
        {Ids::MANUAL_T_INT_CURRENT, 1, 650, 1, 0},
        {Ids::CLIP_LIMIT_CURRENT, 1, 100, 1, 0},
        {Ids::PLATEAU_TAIL_REJECTION_CURRENT, 0, 49, 1, 0},
        {Ids::AGC_NH_SMOOTHING_CURRENT, 0, 4, 1, 0},
        {Ids::TARGET_MF_POSITION, 0, 3000, 1, 0},
        {Ids::RETICLE_SHIFT_X_AXIS_CURRENT, -200, 200, 1, 1},
        {Ids::RETICLE_SHIFT_Y_AXIS_IN_FLASH, -100, 100, 1, 1},
        {Ids::GAMMA_CORRECTION_CURRENT, 0.25, 4.0, 0.25, 2},
        {Ids::MAX_AMPLIFICATION_IN_FLASH, 0.25, 4.0, 0.125, 2},
        {Ids::NUC_ADAPTIVE_THRESHOLD_CURRENT, 0.25, 10.0, 0.0625, 2},
    };
    for (const Limits& row : rows) {
        SCOPED_TRACE(row.id.getName());
        // The kind picks the value type that matches the adapter, so the write helper finds it.
        const auto set = [&](double value) {
            switch (row.kind) {
            case 0:
                return write(row.id, static_cast<unsigned int>(value));
            case 1:
                return write(row.id, static_cast<int>(value));
            default:
                return write(row.id, value);
            }
        };
        EXPECT_TRUE(set(row.low).isOk());
        EXPECT_TRUE(set(row.high).isOk());
        // Above the top limit every kind can be tested.
        EXPECT_FALSE(set(row.high + row.step).isOk());
        // An unsigned row with a low limit of 0 has no value below it, and casting a negative
        // double to unsigned int is undefined.
        if (row.kind != 0 || row.low > 0) {
            EXPECT_FALSE(set(row.low - row.step).isOk());
        }
    }
}

TEST_F(PropertiesRed640A2Test, FixedPointSettingsKeepTheirNeighboursAndTheirLimits)
{
    // Gamma is held in quarters in bits 2 to 6: 0xF masked by 0x7C gives 0xC, shifted right by 2
    // is 3, and 3 quarters is 0.75.
    sim::setRegister(core, 0x634, 0xABCD000F);
    EXPECT_EQ(read<double>(Ids::GAMMA_CORRECTION_CURRENT)->value(), 0.75);
    // 1.3 is snapped to 1.25, 5 quarters; 5 shifted left by 2 is 0x14, ORed into 0xABCD0003 this
    // gives 0xABCD0017, with bits 0, 1 and 7 to 31 left as they were.
    ASSERT_TRUE(write(Ids::GAMMA_CORRECTION_CURRENT, 1.3).isOk());
    EXPECT_EQ(sim::registerWord(core, 0x634), 0xABCD0017u);
    EXPECT_EQ(read<double>(Ids::GAMMA_CORRECTION_CURRENT)->value(), 1.25);

    // Requests are snapped to quarters only within the limits; beyond them nothing is written, even
    // where the quarters would wrap around the five bits into the range (10.0 as 2.0).
    for (const double refused : {10.0, 0.2, 4.1}) {
        SCOPED_TRACE(refused);
        // 4.1 is refused even though it lies within a quarter of 4.0; 10.0 is refused although 40
        // quarters masked to five bits would be 8, that is 2.0.
        EXPECT_EQ(write(Ids::GAMMA_CORRECTION_CURRENT, refused).getMessage(), "Value out of range!");
        EXPECT_EQ(sim::registerWord(core, 0x634), 0xABCD0017u);
    }
    // 0.3 is snapped to 0.25, one quarter, giving 0x4 in the field beside the kept low bits 0x3.
    ASSERT_TRUE(write(Ids::GAMMA_CORRECTION_CURRENT, 0.3).isOk());
    EXPECT_EQ(sim::registerWord(core, 0x634), 0xABCD0007u);

    // The same for a temperature in sixteenths: 256.5 would wrap to 0.5.
    sim::setRegister(core, 0x324, 0x20);
    // The refused write leaves the word at 0x20, 2.0 in sixteenths.
    EXPECT_EQ(write(Ids::NUC_ADAPTIVE_THRESHOLD_CURRENT, 256.5).getMessage(), "Value out of range!");
    EXPECT_EQ(sim::registerWord(core, 0x324), 0x20u);
    // 1.03 is snapped to 1.0, 16 sixteenths, which is 0x10.
    ASSERT_TRUE(write(Ids::NUC_ADAPTIVE_THRESHOLD_CURRENT, 1.03).isOk());
    EXPECT_EQ(sim::registerWord(core, 0x324), 0x10u);
}

// What the plug-in board, the image freeze and the status word leave available.
TEST_F(PropertiesRed640A2Test, ConstraintsCapTheirTargets)
{
    // Per plug-in: which video standards, the baud rate, trigger pins 0 and 1 with the trigger
    // mode, and trigger pin 2 are readable, and whether the start-up video format may be written.
    struct Case {
        core::Plugin::Item plugin;
        bool hdmi;
        bool cvbs;
        bool baudRate;
        bool triggerPins; // mode and pins 0, 1
        bool pin2;
        bool formatInFlashWritable;
    };
    using P = core::Plugin;
    const Case cases[] = {
        {P::HDMI, true, false, true, true, true, true},   {P::CVBS, false, true, true, true, true, true},
        {P::GIGE, false, false, false, false, false, true}, {P::ORMB, false, false, true, false, false, true},
        {P::USB, false, false, true, true, true, false},  {P::ONVIF, false, false, false, true, false, true},
        {P::CMOS, false, false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.plugin));
        // The register gets the plug-in's own device code from the name table, not its enumerator
        // value.
        sim::setRegister(core, 0x104, core::deviceValueOf(core::Plugin::nameTable, c.plugin).value());
        const auto transaction = properties->createTransaction();
        // The constraints are only applied once the plug-in type has been read into this
        // transaction's values.
        transaction.forceReadProperty(Ids::PLUGIN_TYPE);
        EXPECT_EQ(transaction.isPropertyReadable(Ids::VIDEO_STANDARD_HDMI_IN_FLASH), c.hdmi);
        EXPECT_EQ(transaction.isPropertyReadable(Ids::VIDEO_STANDARD_CVBS_CURRENT), c.cvbs);
        EXPECT_EQ(transaction.isPropertyReadable(Ids::UART_BAUDRATE_CURRENT), c.baudRate);
        EXPECT_EQ(transaction.isPropertyReadable(Ids::AUXILARY_TRIGGER_PIN_1_IN_FLASH), c.triggerPins);
        EXPECT_EQ(transaction.isPropertyReadable(Ids::AUXILARY_TRIGGER_MODE_CURRENT), c.triggerPins);
        EXPECT_EQ(transaction.isPropertyReadable(Ids::AUXILARY_TRIGGER_PIN_2_CURRENT), c.pin2);
        EXPECT_TRUE(transaction.isPropertyReadable(Ids::VIDEO_FORMAT_IN_FLASH));
        // USB alone keeps the start-up video format from being written, while it stays readable
        // for every board.
        EXPECT_EQ(transaction.isPropertyWritable(Ids::VIDEO_FORMAT_IN_FLASH), c.formatInFlashWritable);
        // With USB, the live format follows the host's stream, and this link has none.
        EXPECT_EQ(transaction.isPropertyWritable(Ids::VIDEO_FORMAT_CURRENT), c.plugin != P::USB);
    }

    // A set freeze bit makes the test pattern read-only, and a clear one makes it writable again;
    // in both cases it stays readable.
    for (const auto& [frozen, writable] : {std::pair{1u, false}, std::pair{0u, true}}) {
        sim::setRegister(core, 0x20C, frozen);
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(Ids::IMAGE_FREEZE);
        EXPECT_TRUE(transaction.isPropertyReadable(Ids::TEST_PATTERN));
        EXPECT_EQ(transaction.isPropertyWritable(Ids::TEST_PATTERN), writable);
    }
}

TEST_F(PropertiesRed640A2Test, BolometerTemperatureWhileTheTriggerBitIsSet)
{
    // Both inputs of the conversion are set before the check, so only the status bits decide
    // availability.
    sim::setRegister(core, 0x50C, 0);    // CURRENT_VOFF_DAC
    sim::setRegister(core, 0x500, 8192); // BOLOMETER_TEMPERATURE_ADC
    {
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(Ids::STATUS);
        // With the plain user status word the temperature is not readable.
        EXPECT_FALSE(transaction.isPropertyReadable(Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS));
    }
    // Switching the core back to user firmware with the trigger bit set is what makes the
    // temperature readable.
    sim::become640(core, Firmware640::USER, sim::StatusBitsDod640::TRIGGER_ACTIVE);
    const auto transaction = properties->createTransaction();
    transaction.forceReadProperty(Ids::STATUS);
    ASSERT_TRUE(transaction.isPropertyReadable(Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS));
    const auto celsius = transaction.getValue<double>(Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS);
    ASSERT_TRUE(celsius && celsius->isOk());
    // A VOFF DAC of 0 and an ADC of 8192 give 473.04; the formula check below uses the same
    // numbers.
    EXPECT_DOUBLE_EQ(celsius->value(), 473.04);
}

TEST_F(PropertiesRed640A2Test, BolometerSerialAndVersionsFromBytes)
{
    // Four bytes of all ones decode to the three fields, each at its maximum: 14, 5 and 11 bits
    // wide.
    core.memory().poke(0x50000000, std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF});
    const std::array<unsigned int, 3> serial{16383, 31, 2047};
    using Serial = std::array<unsigned int, 3>;
    EXPECT_EQ(read<Serial>(Ids::BOLOMETER_SERIAL_NUMBER)->value(), serial);
    // Patch comes from the first two bytes, low byte first, then minor, then major: 03 00 05 02
    // gives 2.5.3.
    core.memory().poke(0x100, std::vector<std::uint8_t>{0x03, 0x00, 0x05, 0x02});
    EXPECT_EQ(read<core::Version>(Ids::MAIN_FIRMWARE_VERSION)->value(), core::Version(2, 5, 3));
}

TEST_F(PropertiesRed640A2Test, ABrokenLinkIsAnnouncedOncePerAttachment)
{
    // Counts how often the lost-connection signal fires.
    int lost = 0;
    properties->connectionLost.connect([&] { ++lost; });
    link->broken = true;
    // Two transactions over a broken link fire the signal only once; the reported flag suppresses
    // repeats.
    properties->createTransaction();
    properties->createTransaction();
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(properties->isConnectionLostReported());
    link->broken = false;
    // A new attachment clears the reported flag, so the next failure is announced again and the
    // count reaches 2.
    attach(Firmware640::USER);
    EXPECT_FALSE(properties->isConnectionLostReported());
    link->broken = true;
    properties->createTransaction();
    EXPECT_EQ(lost, 2);
}

TEST_F(PropertiesRed640A2Test, RequestedPropertiesResolveToTheirAdapter)
{
    // A property with its own adapter resolves to itself.
    EXPECT_EQ(properties->resolveRequestedProperty(Ids::GAMMA_CORRECTION_CURRENT), Ids::GAMMA_CORRECTION_CURRENT);
    // This core has no digital zoom.
    EXPECT_EQ(properties->resolveRequestedProperty(Ids::DIGITAL_ZOOM_SCALE_CURRENT), std::nullopt);
}

// Flip bits and contrast-brightness words are shown as properties of their own; editing one field
// rewrites the register with the other fields as the core had them.
TEST_F(PropertiesRed640A2Test, CompositeRegistersSplitIntoFields)
{
    // Bit 1 is horizontal and bit 0 vertical; here bit 0 is clear and every other bit set.
    sim::setRegister(core, 0x208, 0xFFFFFFFE); // horizontal only (bit 1)
    EXPECT_TRUE(read<bool>(Ids::FLIP_IMAGE_HORIZONTALLY_CURRENT)->value());
    EXPECT_FALSE(read<bool>(Ids::FLIP_IMAGE_VERTICALLY_CURRENT)->value());
    ASSERT_TRUE(write(Ids::FLIP_IMAGE_VERTICALLY_CURRENT, true).isOk());
    // The write builds the word from the two flip fields alone, horizontal and the new vertical
    // bit, so the upper bits of 0xFFFFFFFE do not survive.
    EXPECT_EQ(sim::registerWord(core, 0x208), 0x3u);

    sim::setRegister(core, 0x608, 0x1234FFFF); // contrast 0xFFFF, brightness 0x1234
    // Contrast sits in the low half and brightness in the high half; contrast reads 0xFFFF as
    // 0x3FFF, so only its low 14 bits count.
    EXPECT_EQ(read<unsigned int>(Ids::MGC_CONTRAST_CURRENT)->value(), 0x3FFFu);
    EXPECT_EQ(read<unsigned int>(Ids::MGC_BRIGHTNESS_CURRENT)->value(), 0x1234u);
    // Writing contrast 100 (0x64) keeps brightness 0x1234 in the upper half.
    ASSERT_TRUE(write(Ids::MGC_CONTRAST_CURRENT, 100u).isOk());
    EXPECT_EQ(sim::registerWord(core, 0x608), 0x12340064u);
    // 16384 is one above the largest 14-bit value, so it is refused and the word is not touched.
    EXPECT_FALSE(write(Ids::MGC_BRIGHTNESS_CURRENT, 16384u).isOk());
    EXPECT_EQ(sim::registerWord(core, 0x608), 0x12340064u);

    const auto transaction = properties->createTransaction();
    EXPECT_TRUE(transaction.isPropertyReadable(Ids::FRAME_BLOCK_MEDIAN_CONTRAST_CURRENT));
    // The frame block median pair can be read but not written.
    EXPECT_FALSE(transaction.isPropertyWritable(Ids::FRAME_BLOCK_MEDIAN_BRIGHTNESS_CURRENT));
}

// A composite's text names each field and whether it holds a value, never the values themselves.
TEST_F(PropertiesRed640A2Test, CompositeTextsNameEachFieldsOutcome)
{
    // The error put into one field of each composite, to show that its text reports Err without a
    // value.
    const core::ValueResult<unsigned int> failed = core::ValueResult<unsigned int>::createError("Value out of range!", "");
    const auto transaction = properties->createTransaction();
    const core::PropertyValues::Transaction& values = transaction.getValuesTransaction();
    // Formats a composite with the property's own value object, found through a cast to the
    // composite's exact type.
    const auto text = [&](PropertyId id, const auto& composite) {
        using T = std::decay_t<decltype(composite)>;
        const auto* value = dynamic_cast<const core::PropertyValue<T>*>(values.getValue(id));
        EXPECT_NE(value, nullptr) << id.getName();
        // An empty string when the cast fails, after the failure has been recorded.
        return value ? value->valueToString(core::ValueResult<T>(composite)) : std::string();
    };
    // All three contrast-brightness properties format the same way, whichever field has failed.
    for (const PropertyId id : {Ids::MGC_CONTRAST_BRIGHTNESS_CURRENT, Ids::MGC_CONTRAST_BRIGHTNESS_IN_FLASH,
                                Ids::FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT}) {
        EXPECT_EQ(text(id, core::Conbright{5u, failed}), "contrast OK\nbrightness Err") << id.getName();
        EXPECT_EQ(text(id, core::Conbright{failed, 5u}), "contrast Err\nbrightness OK") << id.getName();
    }
    // The flip composite lists vertical before horizontal, each as OK or Err.
    const core::ImageFlip flip{true, core::ValueResult<bool>::createError("Read error!", "")};
    EXPECT_EQ(text(Ids::IMAGE_FLIP_CURRENT, flip), "flipImageVertically OK\nflipImageHorizontally Err");
}

TEST(BolometerTemperature640Test, ErrorsNameTheFirstFailingSource)
{
    using Raw = core::OptionalResult<unsigned int>;
    const auto values = core::PropertyValues::create();
    const core::PropertyValues::Transaction transaction = values->createTransaction();
    // The two errors differ only in their detail, which shows which source the result took.
    const Raw voffFailed = core::makeOptionalError<unsigned int>("Read error!", "voff");
    const Raw adcFailed = core::makeOptionalError<unsigned int>("Read error!", "adc");
    const Raw zero = core::ValueResult<unsigned int>(0u);
    const Raw adc = core::ValueResult<unsigned int>(8192u);
    struct Case {
        const char* name;
        Raw voff;
        Raw adc;
        core::OptionalResult<double> expected;
    };
    // The first failed source, VOFF before ADC, gives the error, with its message changed to
    // "Invalid value!" and its detail kept; a missing VOFF with a good ADC gives no value, not an
    // error.
    const Case cases[] = {
        {"both failed", voffFailed, adcFailed, core::makeOptionalError<double>("Invalid value!", "voff")},
        {"adc failed, voff missing", Raw(), adcFailed, core::makeOptionalError<double>("Invalid value!", "adc")},
        {"voff missing", Raw(), adc, std::nullopt},
        {"both known", zero, adc, core::ValueResult<double>(473.04)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::bolometerTemperature640(c.voff, c.adc, transaction), c.expected);
    }
}

} // namespace
