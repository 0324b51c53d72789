// The register map of the Dod640 against the simulated core: every registered row sits at its
// register (and its flash twin at 0xD0800000 + the register), is reachable as its access pairs say
// for each firmware, keeps its limits, and decodes the words the core holds.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/models/common640/bolometer_temperature_640.h"
#include "core/models/common640/rules_640.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/models/dod640/register_map_dod640.h"
#include "core/types/conbright.h"
#include "core/types/device_types.h"
#include "core/types/image_flip.h"
#include "core/types/property_ids.h"
#include "sim/identity_640.h"
#include "sim/core_dod640.h"
#include "sim/in_memory_link.h"
#include "support/captured_log.h"
#include "support/documented_register_640.h"

namespace {

using core::PropertiesDod640;
using core::PropertyId;
using core::RegisterKind640;
using core::RegisterRow640;
using Ids = core::PropertyIds;
using sim::Firmware640;

// The flash twin of a register sits at this offset plus the register's address, so 0x208 has its
// twin at 0xD0800208. The table test checks every twin against it, and the composite test reads
// the flip twin through it.
constexpr std::uint32_t TWIN_OFFSET = 0xD0800000;

// The properties whose availability a constraint narrows by the plug-in type, the image freeze or
// the focus type; their plain access is covered by the rule tests.
const std::set<PropertyId>& constrainedDod640()
{
    // Built on the first call and then shared by every test. It is passed to
    // expectDocumentedRegisters640 together with the documented rows for each firmware.
    static const std::set<PropertyId> ids{
        Ids::VIDEO_FORMAT_CURRENT,        Ids::VIDEO_FORMAT_IN_FLASH,       Ids::VIDEO_STANDARD_HDMI_CURRENT,
        Ids::VIDEO_STANDARD_HDMI_IN_FLASH, Ids::VIDEO_STANDARD_CVBS_CURRENT, Ids::VIDEO_STANDARD_CVBS_IN_FLASH,
        Ids::TEST_PATTERN,                Ids::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT,
        Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS};
    return ids;
}

// The map as the core documents it.
using Documented = testing_support::DocumentedRegister640;
const std::vector<Documented>& documentedMapDod640()
{
    // Each row gives the id, the first and last byte address and the access string for each
    // firmware. Word registers span four bytes, such as 0x300..0x303. The serial-number,
    // article-number and lens strings span 32 bytes, such as 0x114..0x133. Flash rows carry the
    // twin address directly. The tests look rows up by id with find_if and any_of, so the order
    // here does not need to follow the addresses.
    static const std::vector<Documented> rows{
        {Ids::STATUS, 0x0000000C, 0x0000000F, "33/00"},
        {Ids::MAIN_FIRMWARE_VERSION, 0x00000100, 0x00000103, "33/00"},
        {Ids::LOADER_FIRMWARE_VERSION, 0x00000170, 0x00000173, "33/00"},
        {Ids::PLUGIN_TYPE, 0x00000104, 0x00000107, "33/00"},
        {Ids::MAIN_FIRMWARE_TYPE, 0x00000108, 0x0000010B, "13/00"},
        {Ids::FPGA_BOARD_TEMPERATURE, 0x0000010C, 0x0000010F, "13/00"},
        {Ids::SHUTTER_TEMPERATURE, 0x00000110, 0x00000113, "13/00"},
        {Ids::SERIAL_NUMBER_IN_FLASH, 0xD0800114, 0xD0800133, "13/11"},
        {Ids::SERIAL_NUMBER_CURRENT, 0x00000114, 0x00000133, "13/00"},
        {Ids::ARTICLE_NUMBER_CURRENT, 0x00000134, 0x00000153, "13/00"},
        {Ids::ARTICLE_NUMBER_IN_FLASH, 0xD0800134, 0xD0800153, "13/11"},
        {Ids::LED_R_BRIGHTNESS_CURRENT, 0x00000164, 0x00000167, "13/13"},
        {Ids::LED_R_BRIGHTNESS_IN_FLASH, 0xD0800164, 0xD0800167, "13/13"},
        {Ids::LED_G_BRIGHTNESS_CURRENT, 0x00000168, 0x0000016B, "13/13"},
        {Ids::LED_G_BRIGHTNESS_IN_FLASH, 0xD0800168, 0xD080016B, "13/13"},
        {Ids::LED_B_BRIGHTNESS_CURRENT, 0x0000016C, 0x0000016F, "13/13"},
        {Ids::LED_B_BRIGHTNESS_IN_FLASH, 0xD080016C, 0xD080016F, "13/13"},
        {Ids::AUXILARY_TRIGGER_MODE_CURRENT, 0x00000174, 0x00000177, "13/13"},
        {Ids::AUXILARY_TRIGGER_MODE_IN_FLASH, 0xD0800174, 0xD0800177, "13/13"},
        {Ids::AUXILARY_TRIGGER_PIN_0_CURRENT, 0x00000178, 0x0000017B, "13/13"},
        {Ids::AUXILARY_TRIGGER_PIN_0_IN_FLASH, 0xD0800178, 0xD080017B, "13/13"},
        {Ids::AUXILARY_TRIGGER_PIN_1_CURRENT, 0x0000017C, 0x0000017F, "13/13"},
        {Ids::AUXILARY_TRIGGER_PIN_1_IN_FLASH, 0xD080017C, 0xD080017F, "13/13"},
        {Ids::AUXILARY_TRIGGER_PIN_2_CURRENT, 0x00000180, 0x00000183, "13/13"},
        {Ids::AUXILARY_TRIGGER_PIN_2_IN_FLASH, 0xD0800180, 0xD0800183, "13/13"},
        {Ids::SHUTTER_COUNTER, 0x00000300, 0x00000303, "13/00"},
        {Ids::TIME_FROM_LAST_NUC_OFFSET_UPDATE, 0x00000304, 0x00000307, "13/00"},
        {Ids::NUC_UPDATE_MODE_CURRENT, 0x00000308, 0x0000030B, "13/13"},
        {Ids::NUC_UPDATE_MODE_IN_FLASH, 0xD0800308, 0xD080030B, "13/13"},
        {Ids::NUC_ENABLE, 0x0000030C, 0x0000030F, "13/11"},
        {Ids::INTERNAL_SHUTTER_POSITION, 0x00000314, 0x00000317, "13/13"},
        {Ids::SNUC_ENABLE, 0x00000318, 0x0000031B, "13/11"},
        {Ids::NUC_MAX_PERIOD_CURRENT, 0x00000320, 0x00000323, "13/13"},
        {Ids::NUC_MAX_PERIOD_IN_FLASH, 0xD0800320, 0xD0800323, "13/13"},
        {Ids::NUC_UPDATE_MODE_ENABLE, 0x00000310, 0x00000313, "13/11"},
        {Ids::NUC_ADAPTIVE_THRESHOLD_CURRENT, 0x00000324, 0x00000327, "13/13"},
        {Ids::NUC_ADAPTIVE_THRESHOLD_IN_FLASH, 0xD0800324, 0xD0800327, "13/13"},
        {Ids::UART_BAUDRATE_CURRENT, 0x00000400, 0x00000403, "33/33"},
        {Ids::UART_BAUDRATE_IN_FLASH, 0xD0800400, 0xD0800403, "13/13"},
        {Ids::BOOT_TO_LOADER_IN_FLASH, 0xD0800000, 0xD0800003, "22/22"},
        {Ids::FPS_LOCK, 0x00000220, 0x00000223, "13/00"},
        {Ids::FRAMERATE_CURRENT, 0x00000204, 0x00000207, "13/13"},
        {Ids::FRAMERATE_IN_FLASH, 0xD0800204, 0xD0800207, "13/13"},
        {Ids::IMAGE_FLIP_CURRENT, 0x00000208, 0x0000020B, "13/13"},
        {Ids::IMAGE_FLIP_IN_FLASH, 0xD0800208, 0xD080020B, "13/13"},
        {Ids::IMAGE_FREEZE, 0x0000020C, 0x0000020F, "13/13"},
        {Ids::GAMMA_CORRECTION_CURRENT, 0x00000634, 0x00000637, "13/13"},
        {Ids::GAMMA_CORRECTION_IN_FLASH, 0xD0800634, 0xD0800637, "13/13"},
        {Ids::MAX_AMPLIFICATION_CURRENT, 0x00000638, 0x0000063B, "13/13"},
        {Ids::MAX_AMPLIFICATION_IN_FLASH, 0xD0800638, 0xD080063B, "13/13"},
        {Ids::TEST_PATTERN, 0x00000214, 0x00000217, "13/13"},
        {Ids::VIDEO_FORMAT_CURRENT, 0x00000210, 0x00000213, "13/13"},
        {Ids::VIDEO_FORMAT_IN_FLASH, 0xD0800210, 0xD0800213, "13/13"},
        {Ids::DIGITAL_ZOOM_SCALE_CURRENT, 0x00000224, 0x00000227, "13/13"},
        {Ids::DIGITAL_ZOOM_SCALE_IN_FLASH, 0xD0800224, 0xD0800227, "13/13"},
        {Ids::DIGITAL_ZOOM_CENTER_X_CURRENT, 0x00000228, 0x0000022B, "13/13"},
        {Ids::DIGITAL_ZOOM_CENTER_X_IN_FLASH, 0xD0800228, 0xD080022B, "13/13"},
        {Ids::DIGITAL_ZOOM_CENTER_Y_CURRENT, 0x0000022C, 0x0000022F, "13/13"},
        {Ids::DIGITAL_ZOOM_CENTER_Y_IN_FLASH, 0xD080022C, 0xD080022F, "13/13"},
        {Ids::VIDEO_STANDARD_HDMI_CURRENT, 0x00000240, 0x00000243, "13/13"},
        {Ids::VIDEO_STANDARD_HDMI_IN_FLASH, 0xD0800240, 0xD0800243, "13/13"},
        {Ids::VIDEO_STANDARD_CVBS_CURRENT, 0x00000244, 0x00000247, "13/13"},
        {Ids::VIDEO_STANDARD_CVBS_IN_FLASH, 0xD0800244, 0xD0800247, "13/13"},
        {Ids::RETICLE_MODE_CURRENT, 0x00000234, 0x00000237, "13/13"},
        {Ids::RETICLE_MODE_IN_FLASH, 0xD0800234, 0xD0800237, "13/13"},
        {Ids::RETICLE_SHIFT_X_AXIS_CURRENT, 0x00000238, 0x0000023B, "13/13"},
        {Ids::RETICLE_SHIFT_X_AXIS_IN_FLASH, 0xD0800238, 0xD080023B, "13/13"},
        {Ids::RETICLE_SHIFT_Y_AXIS_CURRENT, 0x0000023C, 0x0000023F, "13/13"},
        {Ids::RETICLE_SHIFT_Y_AXIS_IN_FLASH, 0xD080023C, 0xD080023F, "13/13"},
        {Ids::BOLOMETER_TEMPERATURE_ADC, 0x00000500, 0x00000503, "13/00"},
        {Ids::CURRENT_GSK_DAC, 0x00000504, 0x00000507, "13/00"},
        {Ids::MANUAL_GSK_DAC_CURRENT, 0x0000051C, 0x0000051F, "13/11"},
        {Ids::MANUAL_GSK_DAC_IN_FLASH, 0xD080051C, 0xD080051F, "13/11"},
        {Ids::CURRENT_GFID_DAC, 0x00000508, 0x0000050B, "13/00"},
        {Ids::MANUAL_GFID_DAC_CURRENT, 0x00000520, 0x00000523, "13/11"},
        {Ids::MANUAL_GFID_DAC_IN_FLASH, 0xD0800520, 0xD0800523, "13/11"},
        {Ids::CURRENT_VOFF_DAC, 0x0000050C, 0x0000050F, "13/00"},
        {Ids::MANUAL_VOFF_DAC_CURRENT, 0x00000524, 0x00000527, "13/11"},
        {Ids::MANUAL_VOFF_DAC_IN_FLASH, 0xD0800524, 0xD0800527, "13/11"},
        {Ids::MANUAL_T_INT_CURRENT, 0x0000052C, 0x0000052F, "13/11"},
        {Ids::MANUAL_T_INT_IN_FLASH, 0xD080052C, 0xD080052F, "13/11"},
        {Ids::CURRENT_T_INT, 0x00000518, 0x0000051B, "13/00"},
        {Ids::MANUAL_C_INT_CURRENT, 0x00000528, 0x0000052B, "13/11"},
        {Ids::MANUAL_C_INT_IN_FLASH, 0xD0800528, 0xD080052B, "13/11"},
        {Ids::CURRENT_C_INT, 0x00000514, 0x00000517, "13/00"},
        {Ids::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT, 0x00000510, 0x00000513, "13/11"},
        {Ids::TIME_DOMAIN_AVERAGE_CURRENT, 0x00000600, 0x00000603, "13/13"},
        {Ids::TIME_DOMAIN_AVERAGE_IN_FLASH, 0xD0800600, 0xD0800603, "13/13"},
        {Ids::IMAGE_EQUALIZATION_TYPE_CURRENT, 0x00000604, 0x00000607, "13/13"},
        {Ids::IMAGE_EQUALIZATION_TYPE_IN_FLASH, 0xD0800604, 0xD0800607, "13/13"},
        {Ids::LINEAR_GAIN_WEIGHT_CURRENT, 0x00000620, 0x00000623, "13/13"},
        {Ids::LINEAR_GAIN_WEIGHT_IN_FLASH, 0xD0800620, 0xD0800623, "13/13"},
        {Ids::CLIP_LIMIT_CURRENT, 0x00000624, 0x00000627, "13/13"},
        {Ids::CLIP_LIMIT_IN_FLASH, 0xD0800624, 0xD0800627, "13/13"},
        {Ids::PLATEAU_TAIL_REJECTION_CURRENT, 0x00000628, 0x0000062B, "13/13"},
        {Ids::PLATEAU_TAIL_REJECTION_IN_FLASH, 0xD0800628, 0xD080062B, "13/13"},
        {Ids::SMART_MEDIAN_THRESHOLD_CURRENT, 0x00000630, 0x00000633, "13/13"},
        {Ids::SMART_MEDIAN_THRESHOLD_IN_FLASH, 0xD0800630, 0xD0800633, "13/13"},
        {Ids::SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_CURRENT, 0x0000062C, 0x0000062F, "13/13"},
        {Ids::SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_IN_FLASH, 0xD080062C, 0xD080062F, "13/13"},
        {Ids::MGC_CONTRAST_BRIGHTNESS_CURRENT, 0x00000608, 0x0000060B, "13/13"},
        {Ids::MGC_CONTRAST_BRIGHTNESS_IN_FLASH, 0xD0800608, 0xD080060B, "13/13"},
        {Ids::FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT, 0x0000060C, 0x0000060F, "13/00"},
        {Ids::AGC_NH_SMOOTHING_CURRENT, 0x00000610, 0x00000613, "13/13"},
        {Ids::AGC_NH_SMOOTHING_IN_FLASH, 0xD0800610, 0xD0800613, "13/13"},
        {Ids::PLATEAU_SMOOTHING_CURRENT, 0x0000063C, 0x0000063F, "13/13"},
        {Ids::PLATEAU_SMOOTHING_IN_FLASH, 0xD080063C, 0xD080063F, "13/13"},
        {Ids::SPATIAL_MEDIAN_FILTER_ENABLE_CURRENT, 0x00000614, 0x00000617, "13/13"},
        {Ids::SPATIAL_MEDIAN_FILTER_ENABLE_IN_FLASH, 0xD0800614, 0xD0800617, "13/13"},
        {Ids::MOTOR_FOCUS_MODE, 0x00000900, 0x00000903, "13/13"},
        {Ids::CURRENT_MF_POSITION, 0x00000904, 0x00000907, "13/00"},
        {Ids::TARGET_MF_POSITION, 0x00000908, 0x0000090B, "13/13"},
        {Ids::MAXIMAL_MF_POSITION, 0x0000090C, 0x0000090F, "13/11"},
        {Ids::LENS_SERIAL_NUMBER, 0x00000910, 0x0000092F, "13/11"},
        {Ids::LENS_ARTICLE_NUMBER, 0x00000930, 0x0000094F, "13/11"},
        {Ids::DEAD_PIXELS_CORRECTION_ENABLED_FACTORY_CURRENT, 0x00000804, 0x00000807, "13/11"},
        {Ids::DEAD_PIXELS_CORRECTION_ENABLED_CURRENT, 0x00000800, 0x00000803, "13/13"},
        {Ids::DEAD_PIXELS_CORRECTION_ENABLED_IN_FLASH, 0xD0800800, 0xD0800803, "13/13"},
        {Ids::SELECTED_PRESET_INDEX_CURRENT, 0x00000A00, 0x00000A03, "13/13"},
        {Ids::SELECTED_PRESET_INDEX_IN_FLASH, 0xD0800A00, 0xD0800A03, "13/13"},
        {Ids::CURRENT_PRESET_INDEX, 0x00000A04, 0x00000A07, "13/00"},
        {Ids::BOLOMETER_SERIAL_NUMBER, 0x50000000, 0x50000003, "13/00"},
    };
    // A function-local static, so the rows are built once and every test shares the same vector.
    return rows;
}

// One checkable property. For a twin, id is the twin id, range comes from twinRange() and access
// from flashAccess(). row points back to the map row it came from, which is the same row for a
// property and its twin.
struct Registered {
    PropertyId id;
    core::AddressRange range;
    core::AccessPairs640 access;
    const RegisterRow640* row;
};

// Every registered property of the map with its range and access, twins included.
std::vector<Registered> registeredProperties()
{
    // Each row adds its own entry and then its twin's, so a twin always follows its register in
    // the result.
    std::vector<Registered> all;
    for (const RegisterRow640& row : core::registerMapDod640()) {
        // A row without a range of its own is skipped, and so is its twin, so neither is counted
        // in the 120 below.
        if (!row.range) {
            continue;
        }
        all.push_back({row.id, *row.range, row.access, &row});
        if (row.twin) {
            // twinRange() is dereferenced without a check, so this relies on a row that has a twin
            // and a range also yielding a twin range.
            all.push_back({*row.twin, *row.twinRange(), row.flashAccess(), &row});
        }
    }
    return all;
}

// Fixture with a simulated core that is reached over an in-memory link by a DIRECT-mode
// PropertiesDod640. The constructor only prepares the core and the refresh ids. Nothing is
// connected until a test calls attach, and each test picks its firmware through it.
class RegisterMapDod640Test : public ::testing::Test {
protected:
    RegisterMapDod640Test()
    {
        sim::becomeDod640(core, Firmware640::USER);
        // A motor focus with a bayonet, so the focus and lens registers are reachable.
        sim::setIdentityText640(core, sim::ARTICLE_NUMBER_ADDRESS_640, "DOD640-R-P-B25-30");
        // The plug-in and focus types are handed to setConnectionRefreshIds here, once, before any
        // attach. Every later attach on this properties object reuses that setting.
        properties->setConnectionRefreshIds({Ids::PLUGIN_TYPE, Ids::FOCUS_TYPE_CURRENT}, properties->createTransaction());
    }

    // Switches the simulated core to the given firmware, then hands the link to the properties
    // through a connection-state transaction. Tests that set registers before attach rely on the
    // core state those writes leave. Because ASSERT_TRUE sits in a void helper, a failed
    // connection ends only this helper and the calling test carries on.
    void attach(Firmware640 firmware)
    {
        sim::becomeDod640(core, firmware);
        const auto state = properties->createConnectionStateTransaction();
        ASSERT_TRUE(properties->setDeviceInterface(state, link, {}).isOk());
    }

    // Forces a fresh read from the core before taking the value, so a register changed with
    // sim::setRegister after attach is seen. The tests call ->value() on the result directly,
    // which assumes the read produced a value.
    template <typename T>
    core::OptionalResult<T> read(PropertyId id)
    {
        const auto transaction = properties->createTransaction();
        transaction.forceReadProperty(id);
        return transaction.getValue<T>(id);
    }

    // Writes through the typed adapter, the same path a user edit takes. A wrong T or an id
    // without an adapter makes the dynamic_cast null and gives a "no adapter" error named after
    // the property. When setValue refuses, its own error is returned, such as "Value out of
    // range!". Otherwise the transaction's last write result for the id is returned.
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

    // Members are built in declaration order and destroyed in reverse. The log therefore outlives
    // everything else, and the manual clock exists before ScopedTimeSource installs it.
    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    // Declared before link, whose lambda calls core.receive through this, and before the
    // constructor body calls becomeDod640 on it.
    sim::SimulatedCore core;
    std::shared_ptr<sim::InMemoryLink> link =
        std::make_shared<sim::InMemoryLink>([this](std::span<const std::uint8_t> bytes) { return core.receive(bytes); });
    std::shared_ptr<PropertiesDod640> properties = PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr);
};

// Checks the map table itself without a core. Every id and twin id appears once, twin names end in
// _IN_FLASH, and every range starts on a four-byte boundary. Word kinds span exactly four bytes.
// Each range lies in the register window or in its flash copy, and twins belong only to
// register-window rows.
TEST(RegisterMapDod640TableTest, RowsAreUniqueAlignedAndTwinsSitAtTheFlashOffset)
{
    std::set<PropertyId> ids;
    for (const RegisterRow640& row : core::registerMapDod640()) {
        SCOPED_TRACE(row.id.getName());
        // set::insert returns false in .second for an id already present, so a duplicate id fails
        // here, named by the scoped trace.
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
        // The string kinds are exempt from the four-byte span because they cover longer blocks,
        // like the 32-byte serial number.
        if (row.kind != RegisterKind640::STRING && row.kind != RegisterKind640::SERIAL_NUMBER &&
            row.kind != RegisterKind640::ARTICLE_NUMBER) {
            EXPECT_EQ(row.range->lastAddress - row.range->firstAddress, 3u);
        }
        // The flash window is the register window moved up by TWIN_OFFSET. A range fits when its
        // last byte is at most 0xA13 in either copy.
        const bool inRegisters = row.range->lastAddress <= 0x00000A13;
        const bool inFlashCopy = row.range->firstAddress >= TWIN_OFFSET && row.range->lastAddress <= TWIN_OFFSET + 0xA13;
        EXPECT_TRUE(inRegisters || inFlashCopy);
        if (row.twin) {
            EXPECT_TRUE(inRegisters);
            // For example, a register at 0x208 must have its twin at 0xD0800208.
            EXPECT_EQ(row.twinRange()->firstAddress, TWIN_OFFSET + row.range->firstAddress);
        }
    }
    // Register properties of the map, twins included (rows without a register of their own excluded).
    EXPECT_EQ(registeredProperties().size(), 120u);
}

// Checks the map against the documented table in both directions. First, each firmware in turn
// must expose every documented register at its address with the documented access. Second, each
// registered property must appear in the table.
TEST_F(RegisterMapDod640Test, EveryRegisterSitsAtItsAddressWithItsAccessForEachFirmware)
{
    std::set<PropertyId> missing;
    for (const Firmware640 firmware : {Firmware640::USER, Firmware640::ADMIN, Firmware640::LOADER}) {
        attach(firmware);
        const auto transaction = properties->createTransaction();
        // set::merge moves the ids missing for this firmware into the running set. The set stays
        // empty only if no firmware misses any register.
        missing.merge(testing_support::expectDocumentedRegisters640(transaction, documentedMapDod640(), constrainedDod640(), firmware));
    }
    EXPECT_TRUE(missing.empty());
    // Every register property of the map is documented.
    for (const Registered& property : registeredProperties()) {
        // The documented table is searched linearly for each of the 120 properties, matching by id
        // only.
        EXPECT_TRUE(std::any_of(documentedMapDod640().begin(), documentedMapDod640().end(),
                                [&](const Documented& row) { return row.id == property.id; }))
            << property.id.getName();
    }
}

// Seeds each listed register with its field at the minimum and every bit outside the mask set.
// After attaching, each value must read back masked, and its validation must accept both limits
// and refuse one step beyond either. The double-valued rows are only validated, not read.
TEST_F(RegisterMapDod640Test, NumbersAreMaskedOnReadingAndKeptWithinTheirLimits)
{
    struct Limits {
        PropertyId id;
        // For a full-word signed register no bits lie outside the mask, so the seed below becomes
        // 0xFFFFFFFF instead.
        std::uint32_t mask; // the whole word for the signed registers
        std::int64_t minimum;
        std::int64_t maximum;
    };
    // Every id here must also appear in the documented table, because the seeding loop takes its
    // address from there.
    const Limits documented[] = {
        {Ids::LED_R_BRIGHTNESS_CURRENT, 0x7, 1, 7},
        {Ids::LED_R_BRIGHTNESS_IN_FLASH, 0x7, 1, 7},
        {Ids::LED_G_BRIGHTNESS_CURRENT, 0x7, 0, 7},
        {Ids::LED_G_BRIGHTNESS_IN_FLASH, 0x7, 0, 7},
        {Ids::LED_B_BRIGHTNESS_CURRENT, 0x7, 0, 7},
        {Ids::LED_B_BRIGHTNESS_IN_FLASH, 0x7, 0, 7},
        {Ids::SHUTTER_COUNTER, 0xFFFFFFFF, 0, 4294967295},
        {Ids::TIME_FROM_LAST_NUC_OFFSET_UPDATE, 0x7FF, 0, 2047},
        {Ids::NUC_MAX_PERIOD_CURRENT, 0xFFFF, 120, 7200},
        {Ids::NUC_MAX_PERIOD_IN_FLASH, 0xFFFF, 120, 7200},
        {Ids::DIGITAL_ZOOM_SCALE_CURRENT, 0xFFFFFFFF, 32, 480},
        {Ids::DIGITAL_ZOOM_SCALE_IN_FLASH, 0xFFFFFFFF, 32, 480},
        {Ids::DIGITAL_ZOOM_CENTER_X_CURRENT, 0xFFFFFFFF, 1, 640},
        {Ids::DIGITAL_ZOOM_CENTER_X_IN_FLASH, 0xFFFFFFFF, 1, 640},
        {Ids::DIGITAL_ZOOM_CENTER_Y_CURRENT, 0xFFFFFFFF, 1, 480},
        {Ids::DIGITAL_ZOOM_CENTER_Y_IN_FLASH, 0xFFFFFFFF, 1, 480},
        {Ids::RETICLE_SHIFT_X_AXIS_CURRENT, 0xFFFFFFFF, -200, 200},
        {Ids::RETICLE_SHIFT_X_AXIS_IN_FLASH, 0xFFFFFFFF, -200, 200},
        {Ids::RETICLE_SHIFT_Y_AXIS_CURRENT, 0xFFFFFFFF, -100, 100},
        {Ids::RETICLE_SHIFT_Y_AXIS_IN_FLASH, 0xFFFFFFFF, -100, 100},
        {Ids::BOLOMETER_TEMPERATURE_ADC, 0xFFFF, 0, 65535},
        {Ids::CURRENT_GSK_DAC, 0xFFFF, 7647, 16193},
        {Ids::MANUAL_GSK_DAC_CURRENT, 0xFFFF, 7647, 16193},
        {Ids::MANUAL_GSK_DAC_IN_FLASH, 0xFFFF, 7647, 16193},
        {Ids::CURRENT_GFID_DAC, 0xFFFF, 4499, 13044},
        {Ids::MANUAL_GFID_DAC_CURRENT, 0xFFFF, 4499, 13044},
        {Ids::MANUAL_GFID_DAC_IN_FLASH, 0xFFFF, 4499, 13044},
        {Ids::CURRENT_VOFF_DAC, 0xFFFF, 0, 16383},
        {Ids::MANUAL_VOFF_DAC_CURRENT, 0xFFFF, 0, 16383},
        {Ids::MANUAL_VOFF_DAC_IN_FLASH, 0xFFFF, 0, 16383},
        {Ids::MANUAL_T_INT_CURRENT, 0xFFFF, 1, 650},
        {Ids::MANUAL_T_INT_IN_FLASH, 0xFFFF, 1, 650},
        {Ids::CURRENT_T_INT, 0xFFFF, 1, 650},
        {Ids::LINEAR_GAIN_WEIGHT_CURRENT, 0xF, 0, 10},
        {Ids::LINEAR_GAIN_WEIGHT_IN_FLASH, 0xF, 0, 10},
        {Ids::CLIP_LIMIT_CURRENT, 0x7F, 1, 100},
        {Ids::CLIP_LIMIT_IN_FLASH, 0x7F, 1, 100},
        {Ids::PLATEAU_TAIL_REJECTION_CURRENT, 0x3F, 0, 49},
        {Ids::PLATEAU_TAIL_REJECTION_IN_FLASH, 0x3F, 0, 49},
        {Ids::SMART_MEDIAN_THRESHOLD_CURRENT, 0x1F, 0, 31},
        {Ids::SMART_MEDIAN_THRESHOLD_IN_FLASH, 0x1F, 0, 31},
        {Ids::SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_CURRENT, 0x1F, 0, 31},
        {Ids::SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_IN_FLASH, 0x1F, 0, 31},
        {Ids::AGC_NH_SMOOTHING_CURRENT, 0x7, 0, 4},
        {Ids::AGC_NH_SMOOTHING_IN_FLASH, 0x7, 0, 4},
        {Ids::PLATEAU_SMOOTHING_CURRENT, 0x7F, 0, 100},
        {Ids::PLATEAU_SMOOTHING_IN_FLASH, 0x7F, 0, 100},
        {Ids::CURRENT_MF_POSITION, 0xFFF, 0, 3000},
        {Ids::TARGET_MF_POSITION, 0xFFF, 0, 3000},
        {Ids::MAXIMAL_MF_POSITION, 0xFFF, 0, 3000},
        {Ids::SELECTED_PRESET_INDEX_CURRENT, 0xFF, 0, 255},
        {Ids::SELECTED_PRESET_INDEX_IN_FLASH, 0xFF, 0, 255},
        {Ids::CURRENT_PRESET_INDEX, 0xFF, 0, 255},
    };
    for (const Limits& row : documented) {
        const auto entry = std::find_if(documentedMapDod640().begin(), documentedMapDod640().end(),
                                        [&](const Documented& d) { return d.id == row.id; });
        // ASSERT stops the whole test, because without the address the register cannot be seeded.
        ASSERT_NE(entry, documentedMapDod640().end()) << row.id.getName();
        // The bits outside the mask are set; the field holds the minimum.
        sim::setRegister(core, entry->first,
                         row.minimum < 0 ? 0xFFFFFFFF : ~row.mask | static_cast<std::uint32_t>(row.minimum));
    }
    // Attached on ADMIN firmware after all the seeding.
    attach(Firmware640::ADMIN);
    const auto transaction = properties->createTransaction();
    const core::PropertyValues::Transaction& values = transaction.getValuesTransaction();
    const std::string outside = "Value out of range!";
    // The second argument serves only to pick the read type through decltype. A missing or failed
    // value gives nullopt, which then fails the EXPECT_EQ comparison instead of throwing.
    const auto held = [&](PropertyId id, auto type) {
        transaction.forceReadProperty(id);
        const auto value = transaction.getValue<decltype(type)>(id);
        return value && value->isOk() ? std::optional(value->value()) : std::nullopt;
    };
    for (const Limits& row : documented) {
        SCOPED_TRACE(row.id.getName());
        // Signed rows were seeded with 0xFFFFFFFF. As a 32-bit two's-complement word that reads as
        // -1, which lies inside every signed range listed, such as -200..200.
        if (row.minimum < 0) {
            const auto low = static_cast<int>(row.minimum);
            const auto high = static_cast<int>(row.maximum);
            EXPECT_TRUE(values.validateValue<int>(row.id, low).isOk());
            EXPECT_TRUE(values.validateValue<int>(row.id, high).isOk());
            EXPECT_EQ(values.validateValue<int>(row.id, low - 1).getMessage(), outside);
            EXPECT_EQ(values.validateValue<int>(row.id, high + 1).getMessage(), outside);
            EXPECT_EQ(held(row.id, int{}), -1);
            continue;
        }
        const auto low = static_cast<unsigned int>(row.minimum);
        const auto high = static_cast<unsigned int>(row.maximum);
        EXPECT_TRUE(values.validateValue<unsigned int>(row.id, low).isOk());
        EXPECT_TRUE(values.validateValue<unsigned int>(row.id, high).isOk());
        // When the minimum is 0, low - 1 would wrap to 0xFFFFFFFF as unsigned int, so that check
        // is skipped.
        if (low > 0) {
            EXPECT_EQ(values.validateValue<unsigned int>(row.id, low - 1).getMessage(), outside);
        }
        // When the maximum is 0xFFFFFFFF, high + 1 would wrap to 0, so only SHUTTER_COUNTER skips
        // this check.
        if (high < 0xFFFFFFFF) {
            EXPECT_EQ(values.validateValue<unsigned int>(row.id, high + 1).getMessage(), outside);
        }
        // Reading back the minimum shows that the bits outside the mask were dropped.
        EXPECT_EQ(held(row.id, 0u), low);
    }
    struct Fraction {
        PropertyId id;
        double minimum;
        double maximum;
    };
    // These checks use validation only. A value 0.125 outside either bound must be refused, for
    // example 0.125 for a lower bound of 0.25.
    for (const Fraction& row : {Fraction{Ids::GAMMA_CORRECTION_IN_FLASH, 0.25, 4.0},
                                Fraction{Ids::MAX_AMPLIFICATION_CURRENT, 0.25, 4.0},
                                Fraction{Ids::NUC_ADAPTIVE_THRESHOLD_IN_FLASH, 0.25, 10.0},
                                Fraction{Ids::SHUTTER_TEMPERATURE, -128.0, 255.9375}}) {
        SCOPED_TRACE(row.id.getName());
        EXPECT_TRUE(values.validateValue<double>(row.id, row.minimum).isOk());
        EXPECT_TRUE(values.validateValue<double>(row.id, row.maximum).isOk());
        EXPECT_FALSE(values.validateValue<double>(row.id, row.minimum - 0.125).isOk());
        EXPECT_FALSE(values.validateValue<double>(row.id, row.maximum + 0.125).isOk());
    }
}

// Seeds raw words, including one flash twin, attaches on USER firmware and reads each value back
// decoded. 0x1234 reads as 4660. 0x1C (28) reads as 1.75, that is 28/16, while 0x14 (20) reads as
// 2.5, that is 20/8. 0xFFFFFF38 reads as -200 in two's complement.
TEST_F(RegisterMapDod640Test, RegisterWordsDecodeAsTheirValues)
{
    sim::setRegister(core, 0x300, 0x00001234);  // SHUTTER_COUNTER
    sim::setRegister(core, 0x634, 0x0000001C);  // GAMMA_CORRECTION_CURRENT
    sim::setRegister(core, 0x638, 0x00000014);  // MAX_AMPLIFICATION_CURRENT
    sim::setRegister(core, 0x238, 0xFFFFFF38);  // RETICLE_SHIFT_X_AXIS_CURRENT
    // The low half 0xC005 loses bits 14 and 15 and leaves 5 as the contrast. The high half 0x00C8
    // gives 200 as the brightness.
    sim::setRegister(core, 0x608, 0x00C8C005);  // MGC contrast 0xC005 (bits 14-15 dropped), brightness 200
    // Word 2 sets only bit 1, so the checks below expect the horizontal flip on and the vertical
    // flip off.
    sim::setRegister(core, 0x208, 0x00000002);  // IMAGE_FLIP_CURRENT
    sim::setRegister(core, 0x514, 0x00000005);  // CURRENT_C_INT: register 5 is the 6.5 pF item
    // setFlashTwin takes the register address and places the word at its twin.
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
    // The combined property is also rendered as text, one line per part, separated by a newline.
    EXPECT_EQ(transaction.getPropertyValueAsString(Ids::MGC_CONTRAST_BRIGHTNESS_CURRENT), "contrast OK\nbrightness OK");
}

// Edits of a property that shares its word with others must leave a whole, consistent word in the
// core. Contrast and brightness are combined into 0x608, and the two flip flags into 0x208.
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
    // Contrast 100 (0x64) lands in the low half and brightness 200 (0xC8) in the high half.
    EXPECT_EQ(sim::registerWord(core, 0x608), 0x00C80064u);
    // 16384 is the first value that needs bit 14, which the decode test shows the contrast field
    // drops. It is refused, and the unchanged word below shows nothing was written.
    EXPECT_EQ(write<unsigned int>(Ids::MGC_CONTRAST_CURRENT, 16384).getMessage(), "Value out of range!");
    EXPECT_EQ(sim::registerWord(core, 0x608), 0x00C80064u);

    // The stray bits 0xF0 must not survive the two flag writes.
    sim::setRegister(core, 0x208, 0xF0);
    EXPECT_TRUE(write<bool>(Ids::FLIP_IMAGE_VERTICALLY_CURRENT, true).isOk());
    EXPECT_TRUE(write<bool>(Ids::FLIP_IMAGE_HORIZONTALLY_CURRENT, true).isOk());
    // 3 means bit 0 holds the vertical flag and bit 1 the horizontal one, and the 0xF0 bits are
    // gone. Each write therefore puts out the whole word rather than merging into what the core
    // held.
    EXPECT_EQ(sim::registerWord(core, 0x208), 3u);

    // The flash twin of the flip register is written through a flash burst.
    EXPECT_TRUE(write<bool>(Ids::FLIP_IMAGE_HORIZONTALLY_IN_FLASH, true).isOk());
    // Only bit 1 of the twin word is checked, since the other bits of the twin are not set by this
    // test.
    EXPECT_EQ(sim::registerWord(core, TWIN_OFFSET + 0x208) & 0x2, 0x2u);
}

// normalizeSensorCint640 maps an item outside the known set to item 0 and leaves known items
// unchanged. A write of such an item therefore succeeds and stores item 0's register value instead
// of failing.
TEST_F(RegisterMapDod640Test, CintWritesOfAnItemTheCoreLacksBecomeItemZero)
{
    attach(Firmware640::ADMIN);
    EXPECT_EQ(core::normalizeSensorCint640(static_cast<core::SensorCint::Item>(42)),
              static_cast<core::SensorCint::Item>(0));
    EXPECT_EQ(core::normalizeSensorCint640(core::SensorCint::CINT_2_5_GAIN_2_60), core::SensorCint::CINT_2_5_GAIN_2_60);
    EXPECT_TRUE(write<core::SensorCint::Item>(Ids::MANUAL_C_INT_CURRENT, static_cast<core::SensorCint::Item>(42)).isOk());
    // The decode test showed register 5 reading as CINT_6_5_GAIN_1_00, so this is item 0 encoded
    // back.
    EXPECT_EQ(sim::registerWord(core, 0x528), 5u); // item 0, 6.5 pF, has register value 5
}

// The Celsius value is derived from two register readings, the offset DAC and the ADC. Each case
// seeds both, attaches, refreshes both and compares the derived value within 1e-9. The free
// function is then checked for the error and empty cases.
TEST_F(RegisterMapDod640Test, BolometerTemperatureFollowsItsTwoReadings)
{
    struct Case {
        std::uint32_t voff;
        std::uint32_t adc;
        double celsius;
    };
    // The expected values are written out as the table gives them. The second case, with both
    // readings at zero, expects 680.94.
    for (const Case c : {Case{6553, 8192, 473.04 - (6553 / 6553.2) * 207.9}, Case{0, 0, 680.94}}) {
        sim::setRegister(core, 0x50C, c.voff);
        sim::setRegister(core, 0x500, c.adc);
        sim::setStatusDod640(core, Firmware640::USER, sim::StatusBitsDod640::TRIGGER_ACTIVE);
        attach(Firmware640::USER);
        // The status is set again after attach, which calls becomeDod640 once more, so the status
        // read below sees TRIGGER_ACTIVE.
        sim::setStatusDod640(core, Firmware640::USER, sim::StatusBitsDod640::TRIGGER_ACTIVE);
        const auto transaction = properties->createTransaction();
        // The status and the two sources are read before the derived value is asked for, because
        // the derived value comes from those readings.
        transaction.forceReadProperty(Ids::STATUS);
        transaction.forceReadProperty(Ids::CURRENT_VOFF_DAC);
        transaction.forceReadProperty(Ids::BOLOMETER_TEMPERATURE_ADC);
        const auto celsius = transaction.getValue<double>(Ids::BOLOMETER_TEMPERATURE_IN_CELSIUS);
        ASSERT_TRUE(celsius && celsius->isOk());
        EXPECT_NEAR(celsius->value(), c.celsius, 1e-9);
    }
    using Source = core::OptionalResult<unsigned int>;
    // A failed source turns into "Invalid value!" while keeping the source's detail, "no answer".
    // An empty source gives no value at all instead of an error.
    const Source failed = core::makeOptionalError<unsigned int>("Read error!", "no answer");
    const auto values = core::PropertyValues::create();
    // A transaction on fresh, empty values, so the result depends only on the two sources passed
    // in.
    const core::PropertyValues::Transaction none = values->createTransaction();
    EXPECT_EQ(core::bolometerTemperature640(Source(5u), failed, none)->toVoidResult(),
              core::VoidResult::createError("Invalid value!", "no answer"));
    EXPECT_FALSE(core::bolometerTemperature640(Source(5u), Source(), none).has_value());
}

} // namespace

namespace {

// The plug-in type, the image freeze and the firmware decide which video, trigger and test-pattern
// properties can be read or written. Each change of the register is followed by a read of it
// before availability is checked again.
TEST_F(RegisterMapDod640Test, PluginTypeAndFreezeGovernTheVideoSettings)
{
    const auto pluginValue = [](core::Plugin::Item plugin) {
        // .value() assumes every plug-in used here has a device value in the name table.
        return core::deviceValueOf(core::Plugin::nameTable, plugin).value();
    };
    attach(Firmware640::USER);
    sim::setRegister(core, sim::DOD640_PLUGIN_TYPE_ADDRESS, pluginValue(core::Plugin::HDMI));
    sim::setRegister(core, 0x20C, 1); // IMAGE_FREEZE on
    // Read right after the register changes, so the transactions below are checked against HDMI.
    // The same pattern is used for GIGE and USB further down.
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
    // The refusal carries the requested format and the firmware type in its detail. POST_COLORING
    // is then accepted and stored as word 2.
    EXPECT_EQ(refused, core::VoidResult::createError("Invalid video format!", "video format: 0 firmware type: 1"));
    EXPECT_TRUE(write(Ids::VIDEO_FORMAT_CURRENT, core::VideoFormat::POST_COLORING).isOk());
    EXPECT_EQ(sim::registerWord(core, 0x210), 2u);

    sim::setRegister(core, 0x20C, 0); // IMAGE_FREEZE off
    // Reading the freeze register after it drops to 0 is what the writable check on the next line
    // sees.
    EXPECT_FALSE(read<bool>(Ids::IMAGE_FREEZE)->value());
    EXPECT_TRUE(properties->createTransaction().isPropertyWritable(Ids::TEST_PATTERN));

    // With the USB plug-in the host picks the format: without a running stream both are only shown.
    sim::setRegister(core, sim::DOD640_PLUGIN_TYPE_ADDRESS, pluginValue(core::Plugin::GIGE));
    read<core::Plugin::Item>(Ids::PLUGIN_TYPE);
    // With the GIGE plug-in the trigger mode twin is not even readable.
    EXPECT_FALSE(properties->createTransaction().isPropertyReadable(Ids::AUXILARY_TRIGGER_MODE_IN_FLASH));
    sim::setRegister(core, sim::DOD640_PLUGIN_TYPE_ADDRESS, pluginValue(core::Plugin::USB));
    read<core::Plugin::Item>(Ids::PLUGIN_TYPE);
    const auto transaction = properties->createTransaction();
    EXPECT_FALSE(transaction.isPropertyWritable(Ids::VIDEO_FORMAT_CURRENT));
    EXPECT_FALSE(transaction.isPropertyWritable(Ids::VIDEO_FORMAT_IN_FLASH));
    EXPECT_TRUE(transaction.isPropertyReadable(Ids::VIDEO_FORMAT_IN_FLASH));
}

} // namespace

namespace {

// The memory blocks join the map in their groups: the dead-pixel lists ahead of their switches, the
// palette index and the sixteen slots at the head of the video group, each readable on main firmware.
TEST_F(RegisterMapDod640Test, DeadPixelListsAndPalettesAreRegisteredWithTheirGroups)
{
    attach(Firmware640::USER);
    const auto transaction = properties->createTransaction();
    std::vector<PropertyId> ids{Ids::DEAD_PIXELS_FACTORY_CURRENT, Ids::DEAD_PIXELS_FACTORY_IN_FLASH,
                                Ids::DEAD_PIXELS_CURRENT, Ids::DEAD_PIXELS_IN_FLASH, Ids::PALETTE_INDEX_CURRENT,
                                Ids::PALETTE_INDEX_IN_FLASH};
    // Sixteen slots, each with a current and an in-flash id.
    for (std::uint32_t slot = 0; slot < 16; ++slot) {
        ids.push_back(Ids::paletteCurrent(slot));
        ids.push_back(Ids::paletteInFlash(slot));
    }
    for (const PropertyId id : ids) {
        // A null adapter means the id was never registered with the map, which is reported by
        // name.
        EXPECT_NE(transaction.getAdapter(id), nullptr) << id.getName();
        EXPECT_TRUE(transaction.isPropertyReadable(id)) << id.getName();
    }
}

} // namespace
