// The register map of the Dod640 against the simulated core: every registered row sits at its
// register (and its flash twin at 0xD0800000 + the register), is reachable as its access pairs say
// for each firmware, keeps its limits, and decodes the words the core holds.

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/models/common640/rules_640.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/models/dod640/register_map_dod640.h"
#include "core/types/conbright.h"
#include "core/types/device_types.h"
#include "core/types/image_flip.h"
#include "core/types/property_ids.h"
#include "sim/core_dod640.h"
#include "sim/in_memory_link.h"
#include "support/captured_log.h"

namespace {

using core::PropertiesDod640;
using core::PropertyId;
using core::RegisterKindDod640;
using core::RegisterRowDod640;
using Ids = core::PropertyIds;
using sim::Firmware640;

constexpr std::uint32_t TWIN_OFFSET = 0xD0800000;

// The properties whose availability a constraint narrows by the plug-in type, the image freeze or
// the focus type; their plain access is covered by the rule tests.
const std::set<PropertyId>& constrained()
{
    static const std::set<PropertyId> ids{
        Ids::VIDEO_FORMAT_CURRENT,        Ids::VIDEO_FORMAT_IN_FLASH,       Ids::VIDEO_STANDARD_HDMI_CURRENT,
        Ids::VIDEO_STANDARD_HDMI_IN_FLASH, Ids::VIDEO_STANDARD_CVBS_CURRENT, Ids::VIDEO_STANDARD_CVBS_IN_FLASH,
        Ids::TEST_PATTERN,                Ids::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT,
        Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS};
    return ids;
}

// What an access pair grants to a firmware: device flag 1 is the main firmware, 2 the loader; mode
// flag 1 is the admin login, 2 every other state.
bool grants(core::DeviceFlags640 device, core::ModeFlags640 mode, Firmware640 firmware)
{
    const auto d = static_cast<std::uint32_t>(device);
    const auto m = static_cast<std::uint32_t>(mode);
    const bool main = firmware != Firmware640::LOADER;
    return (d & (main ? 1u : 2u)) != 0 && (m & (firmware == Firmware640::ADMIN ? 1u : 2u)) != 0;
}

struct Registered {
    PropertyId id;
    core::AddressRange range;
    core::AccessPairs640 access;
    const RegisterRowDod640* row;
};

// Every registered property of the map with its range and access, twins included.
std::vector<Registered> registeredProperties()
{
    std::vector<Registered> all;
    for (const RegisterRowDod640& row : core::registerMapDod640()) {
        if (!row.isRegistered() || !row.range) {
            continue;
        }
        all.push_back({row.id, *row.range, row.access, &row});
        if (row.twin) {
            all.push_back({*row.twin, *row.twinRange(), row.flashAccess(), &row});
        }
    }
    return all;
}

class RegisterMapDod640Test : public ::testing::Test {
protected:
    RegisterMapDod640Test()
    {
        sim::becomeDod640(core, Firmware640::USER);
        properties->setConnectionRefreshIds({Ids::PLUGIN_TYPE}, properties->createTransaction());
    }

    void attach(Firmware640 firmware)
    {
        sim::becomeDod640(core, firmware);
        const auto state = properties->createConnectionStateTransaction();
        ASSERT_TRUE(properties->setDeviceInterface(state, link, {}).isOk());
    }

    template <typename T>
    core::OptionalResult<T> read(PropertyId id)
    {
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(id);
        return transaction.getValue<T>(id);
    }

    template <typename T>
    core::VoidResult write(PropertyId id, const T& value)
    {
        const auto transaction = properties->createTransaction();
        auto* adapter = dynamic_cast<core::PropertyAdapterValue<T>*>(transaction.getAdapter(id));
        if (adapter == nullptr) {
            return core::VoidResult::createError("no adapter", id.getName());
        }
        const core::VoidResult accepted = adapter->setValue(value, transaction.getValuesTransaction());
        return accepted.isOk() ? transaction.getLastWriteResult(id) : accepted;
    }

    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    std::shared_ptr<sim::InMemoryLink> link =
        std::make_shared<sim::InMemoryLink>([this](std::span<const std::uint8_t> bytes) { return core.receive(bytes); });
    std::shared_ptr<PropertiesDod640> properties = PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr);
};

TEST(RegisterMapDod640TableTest, RowsAreUniqueAlignedAndTwinsSitAtTheFlashOffset)
{
    std::set<PropertyId> ids;
    for (const RegisterRowDod640& row : core::registerMapDod640()) {
        SCOPED_TRACE(row.id.getName());
        EXPECT_TRUE(ids.insert(row.id).second);
        if (row.twin) {
            EXPECT_TRUE(ids.insert(*row.twin).second);
            const std::string name(row.twin->getName());
            EXPECT_TRUE(name.ends_with("_IN_FLASH")) << name;
        }
        if (!row.range) {
            continue;
        }
        EXPECT_EQ(row.range->firstAddress % 4, 0u);
        if (row.kind != RegisterKindDod640::STRING && row.kind != RegisterKindDod640::SERIAL_NUMBER &&
            row.kind != RegisterKindDod640::ARTICLE_NUMBER) {
            EXPECT_EQ(row.range->lastAddress - row.range->firstAddress, 3u);
        }
        const bool inRegisters = row.range->lastAddress <= 0x00000A13;
        const bool inFlashCopy = row.range->firstAddress >= TWIN_OFFSET && row.range->lastAddress <= TWIN_OFFSET + 0xA13;
        EXPECT_TRUE(inRegisters || inFlashCopy);
        if (row.twin) {
            EXPECT_TRUE(inRegisters);
            EXPECT_EQ(row.twinRange()->firstAddress, TWIN_OFFSET + row.range->firstAddress);
        }
    }
    // Register properties of the map, twins included (rows without a register of their own excluded).
    EXPECT_EQ(registeredProperties().size(), 116u);
}

TEST_F(RegisterMapDod640Test, EveryRegisterSitsAtItsAddressWithItsAccessForEachFirmware)
{
    for (const Firmware640 firmware : {Firmware640::USER, Firmware640::ADMIN, Firmware640::LOADER}) {
        attach(firmware);
        const auto transaction = properties->createTransaction();
        for (const Registered& property : registeredProperties()) {
            SCOPED_TRACE(std::string(property.id.getName()) + " firmware " + std::to_string(static_cast<int>(firmware)));
            core::PropertyAdapterBase* adapter = transaction.getAdapter(property.id);
            ASSERT_NE(adapter, nullptr);
            EXPECT_EQ(adapter->getAddressRanges(), core::connection::AddressRanges(property.range));
            if (constrained().contains(property.id)) {
                continue;
            }
            EXPECT_EQ(transaction.isPropertyReadable(property.id),
                      grants(property.access.readDevice, property.access.readMode, firmware));
            EXPECT_EQ(transaction.isPropertyWritable(property.id),
                      grants(property.access.writeDevice, property.access.writeMode, firmware));
        }
    }
}

TEST_F(RegisterMapDod640Test, NumericLimitsRefuseTheFirstValueOutside)
{
    attach(Firmware640::ADMIN);
    const auto transaction = properties->createTransaction();
    const core::PropertyValues::Transaction& values = transaction.getValuesTransaction();
    for (const Registered& property : registeredProperties()) {
        SCOPED_TRACE(property.id.getName());
        const RegisterRowDod640& row = *property.row;
        switch (row.kind) {
        case RegisterKindDod640::UNSIGNED: {
            const auto low = static_cast<unsigned int>(row.minimum);
            const auto high = static_cast<unsigned int>(row.maximum);
            EXPECT_TRUE(values.validateValue<unsigned int>(property.id, low).isOk());
            EXPECT_TRUE(values.validateValue<unsigned int>(property.id, high).isOk());
            if (low > 0) {
                EXPECT_EQ(values.validateValue<unsigned int>(property.id, low - 1).getMessage(), "Value out of range!");
            }
            if (high < 0xFFFFFFFF) {
                EXPECT_EQ(values.validateValue<unsigned int>(property.id, high + 1).getMessage(), "Value out of range!");
            }
            break;
        }
        case RegisterKindDod640::SIGNED:
            EXPECT_TRUE(values.validateValue<int>(property.id, static_cast<int>(row.minimum)).isOk());
            EXPECT_TRUE(values.validateValue<int>(property.id, static_cast<int>(row.maximum)).isOk());
            EXPECT_FALSE(values.validateValue<int>(property.id, static_cast<int>(row.minimum) - 1).isOk());
            EXPECT_FALSE(values.validateValue<int>(property.id, static_cast<int>(row.maximum) + 1).isOk());
            break;
        case RegisterKindDod640::MCP9804:
        case RegisterKindDod640::FIXED_POINT:
            EXPECT_TRUE(values.validateValue<double>(property.id, row.minimum).isOk());
            EXPECT_TRUE(values.validateValue<double>(property.id, row.maximum).isOk());
            EXPECT_FALSE(values.validateValue<double>(property.id, row.maximum + 0.5).isOk());
            break;
        default:
            break;
        }
    }
    // The red LED cannot be switched off; the green one can.
    EXPECT_FALSE(values.validateValue<unsigned int>(Ids::LED_R_BRIGHTNESS_CURRENT, 0).isOk());
    EXPECT_TRUE(values.validateValue<unsigned int>(Ids::LED_G_BRIGHTNESS_CURRENT, 0).isOk());
}

TEST_F(RegisterMapDod640Test, RegisterWordsDecodeAsTheirValues)
{
    sim::setRegister(core, 0x300, 0x00001234);  // SHUTTER_COUNTER
    sim::setRegister(core, 0x634, 0x0000001C);  // GAMMA_CORRECTION_CURRENT
    sim::setRegister(core, 0x638, 0x00000014);  // MAX_AMPLIFICATION_CURRENT
    sim::setRegister(core, 0x238, 0xFFFFFF38);  // RETICLE_SHIFT_X_AXIS_CURRENT
    sim::setRegister(core, 0x608, 0x00C8C005);  // MGC contrast 0xC005 (bits 14-15 dropped), brightness 200
    sim::setRegister(core, 0x208, 0x00000002);  // IMAGE_FLIP_CURRENT
    sim::setRegister(core, 0x514, 0x00000005);  // CURRENT_C_INT: register 5 is the 6.5 pF item
    sim::setFlashTwin(core, 0x204, 0x00000001); // FRAMERATE_IN_FLASH
    attach(Firmware640::USER);
    EXPECT_EQ(read<unsigned int>(Ids::SHUTTER_COUNTER)->value(), 4660u);
    EXPECT_DOUBLE_EQ(read<double>(Ids::GAMMA_CORRECTION_CURRENT)->value(), 1.75);
    EXPECT_DOUBLE_EQ(read<double>(Ids::MAX_AMPLIFICATION_CURRENT)->value(), 2.5);
    EXPECT_EQ(read<int>(Ids::RETICLE_SHIFT_X_AXIS_CURRENT)->value(), -200);
    EXPECT_EQ(read<unsigned int>(Ids::MGC_CONTRAST_CURRENT)->value(), 5u);
    EXPECT_EQ(read<unsigned int>(Ids::MGC_BRIGHTNESS_CURRENT)->value(), 200u);
    EXPECT_FALSE(read<bool>(Ids::FLIP_IMAGE_VERTICALLY_CURRENT)->value());
    EXPECT_TRUE(read<bool>(Ids::FLIP_IMAGE_HORIZONTALLY_CURRENT)->value());
    EXPECT_EQ(read<core::SensorCint::Item>(Ids::CURRENT_C_INT)->value(), core::SensorCint::CINT_6_5_GAIN_1_00);
    EXPECT_EQ(read<core::Framerate::Item>(Ids::FRAMERATE_IN_FLASH)->value(), core::Framerate::FPS_30);
    const auto transaction = properties->createTransaction();
    EXPECT_EQ(transaction.getPropertyValueAsString(Ids::MGC_CONTRAST_BRIGHTNESS_CURRENT), "contrast OK\nbrightness OK");
}

TEST_F(RegisterMapDod640Test, CompositeEditsWriteTheWholeRegister)
{
    attach(Firmware640::USER);
    {
        const auto transaction = properties->createTransaction();
        auto* conbright = dynamic_cast<core::PropertyAdapterValue<core::Conbright>*>(
            transaction.getAdapter(Ids::MGC_CONTRAST_BRIGHTNESS_CURRENT));
        ASSERT_NE(conbright, nullptr);
        EXPECT_TRUE(conbright->setValue(core::Conbright{100u, 200u}, transaction.getValuesTransaction()).isOk());
    }
    EXPECT_EQ(sim::registerWord(core, 0x608), 0x00C80064u);
    EXPECT_EQ(write<unsigned int>(Ids::MGC_CONTRAST_CURRENT, 16384).getMessage(), "Value out of range!");
    EXPECT_EQ(sim::registerWord(core, 0x608), 0x00C80064u);

    sim::setRegister(core, 0x208, 0xF0);
    EXPECT_TRUE(write<bool>(Ids::FLIP_IMAGE_VERTICALLY_CURRENT, true).isOk());
    EXPECT_TRUE(write<bool>(Ids::FLIP_IMAGE_HORIZONTALLY_CURRENT, true).isOk());
    EXPECT_EQ(sim::registerWord(core, 0x208), 3u);

    // The flash twin of the flip register is written through a flash burst.
    EXPECT_TRUE(write<bool>(Ids::FLIP_IMAGE_HORIZONTALLY_IN_FLASH, true).isOk());
    EXPECT_EQ(sim::registerWord(core, TWIN_OFFSET + 0x208) & 0x2, 0x2u);
}

TEST_F(RegisterMapDod640Test, CintWritesOfAnItemTheCoreLacksBecomeItemZero)
{
    attach(Firmware640::ADMIN);
    EXPECT_EQ(core::cintTransform640(static_cast<core::SensorCint::Item>(42)), static_cast<core::SensorCint::Item>(0));
    EXPECT_EQ(core::cintTransform640(core::SensorCint::CINT_2_5_GAIN_2_60), core::SensorCint::CINT_2_5_GAIN_2_60);
    EXPECT_TRUE(write<core::SensorCint::Item>(Ids::MANUAL_C_INT_CURRENT, static_cast<core::SensorCint::Item>(42)).isOk());
    EXPECT_EQ(sim::registerWord(core, 0x528), 5u); // item 0, 6.5 pF, has register value 5
}

TEST_F(RegisterMapDod640Test, BolometerTemperatureFollowsItsTwoReadings)
{
    struct Case {
        std::uint32_t voff;
        std::uint32_t adc;
        double celsius;
    };
    for (const Case c : {Case{6553, 8192, 473.04 - (6553 / 6553.2) * 207.9}, Case{0, 0, 680.94}}) {
        sim::setRegister(core, 0x50C, c.voff);
        sim::setRegister(core, 0x500, c.adc);
        sim::setStatusDod640(core, Firmware640::USER, sim::StatusBitsDod640::TRIGGER_ACTIVE);
        attach(Firmware640::USER);
        sim::setStatusDod640(core, Firmware640::USER, sim::StatusBitsDod640::TRIGGER_ACTIVE);
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(Ids::STATUS);
        transaction.forceReadProperty(Ids::CURRENT_VOFF_DAC);
        transaction.forceReadProperty(Ids::BOLOMETER_TEMPERATURE_ADC);
        const auto celsius = transaction.getValue<double>(Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS);
        ASSERT_TRUE(celsius && celsius->isOk());
        EXPECT_NEAR(celsius->value(), c.celsius, 1e-9);
    }
    using Source = core::OptionalResult<unsigned int>;
    const Source failed = core::makeOptionalError<unsigned int>("Read error!", "no answer");
    EXPECT_EQ(core::bolometerTemperatureCelsius640(Source(5u), failed)->toVoidResult(),
              core::VoidResult::createError("Invalid value!", "no answer"));
    EXPECT_FALSE(core::bolometerTemperatureCelsius640(Source(5u), Source()).has_value());
}

} // namespace

namespace {

TEST_F(RegisterMapDod640Test, PluginTypeAndFreezeGovernTheVideoSettings)
{
    const auto pluginValue = [](core::Plugin::Item plugin) {
        return core::deviceValueOf(core::Plugin::nameTable, plugin).value();
    };
    attach(Firmware640::USER);
    sim::setRegister(core, sim::DOD640_PLUGIN_TYPE_ADDRESS, pluginValue(core::Plugin::HDMI));
    sim::setRegister(core, 0x20C, 1); // IMAGE_FREEZE on
    read<core::Plugin::Item>(Ids::PLUGIN_TYPE);
    {
        const auto transaction = properties->createTransaction();
        EXPECT_TRUE(transaction.isPropertyWritable(Ids::VIDEO_FORMAT_CURRENT));
        EXPECT_TRUE(transaction.isPropertyWritable(Ids::VIDEO_STANDARD_HDMI_IN_FLASH));
        EXPECT_FALSE(transaction.isPropertyReadable(Ids::VIDEO_STANDARD_CVBS_CURRENT));
        EXPECT_TRUE(transaction.isPropertyWritable(Ids::AUXILARY_TRIGGER_PIN_2_CURRENT));
        // A frozen image shows the test pattern but does not take a new one.
        EXPECT_TRUE(transaction.isPropertyReadable(Ids::TEST_PATTERN));
        EXPECT_FALSE(transaction.isPropertyWritable(Ids::TEST_PATTERN));
    }
    const core::VoidResult refused = write(Ids::VIDEO_FORMAT_CURRENT, core::VideoFormat::PRE_IGC);
    EXPECT_EQ(refused, core::VoidResult::createError("Invalid video format!", "video format: 0 firmware type: 1"));
    EXPECT_TRUE(write(Ids::VIDEO_FORMAT_CURRENT, core::VideoFormat::POST_COLORING).isOk());
    EXPECT_EQ(sim::registerWord(core, 0x210), 2u);

    sim::setRegister(core, 0x20C, 0); // IMAGE_FREEZE off
    EXPECT_FALSE(read<bool>(Ids::IMAGE_FREEZE)->value());
    EXPECT_TRUE(properties->createTransaction().isPropertyWritable(Ids::TEST_PATTERN));

    // With the USB plug-in the host picks the format: without a running stream both are only shown.
    sim::setRegister(core, sim::DOD640_PLUGIN_TYPE_ADDRESS, pluginValue(core::Plugin::GIGE));
    read<core::Plugin::Item>(Ids::PLUGIN_TYPE);
    EXPECT_FALSE(properties->createTransaction().isPropertyReadable(Ids::AUXILARY_TRIGGER_MODE_IN_FLASH));
    sim::setRegister(core, sim::DOD640_PLUGIN_TYPE_ADDRESS, pluginValue(core::Plugin::USB));
    read<core::Plugin::Item>(Ids::PLUGIN_TYPE);
    const auto transaction = properties->createTransaction();
    EXPECT_FALSE(transaction.isPropertyWritable(Ids::VIDEO_FORMAT_CURRENT));
    EXPECT_FALSE(transaction.isPropertyWritable(Ids::VIDEO_FORMAT_IN_FLASH));
    EXPECT_TRUE(transaction.isPropertyReadable(Ids::VIDEO_FORMAT_IN_FLASH));
}

} // namespace
