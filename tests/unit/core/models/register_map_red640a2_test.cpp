// The register map of the Red640A2 against the simulated core: every register property of the set
// sits at its register, is reachable as its access pairs say for each firmware, and keeps its limits,
// as the core's register list gives them. The list below is written from that register list, not
// from the table the set is built from.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/models/red640a2/properties_red640a2.h"
#include "core/models/red640a2/register_map_red640a2.h"
#include "core/types/device_types.h"
#include "core/types/property_ids.h"
#include "sim/core_640.h"
#include "sim/in_memory_link.h"
#include "support/captured_log.h"
#include "support/documented_register_640.h"
#include "support/testable_red640a2.h"

namespace {

using core::PropertyId;
using Ids = core::PropertyIds;
using sim::Firmware640;

using Documented = testing_support::DocumentedRegister640;
using Limits = std::pair<std::int64_t, std::int64_t>;

// Gives the expected register list, one row per property: its id, two addresses, an access string
// that expectDocumentedRegisters640 reads for each firmware, and, for numbers, optional inclusive
// limits. Each IN_FLASH row sits at 0xD0800000 plus the address of its CURRENT twin, for example
// LED_R_BRIGHTNESS_CURRENT at 0x164 and its flash copy at 0xD0800164.
const std::vector<Documented>& documentedMapRed640A2()
{
    // A function-local static is built once, on the first call, and every caller gets the same
    // vector by reference, so the table is not rebuilt for each firmware or test.
    static const std::vector<Documented> rows{
        {Ids::MAIN_FIRMWARE_VERSION, 0x100, 0x103, "33/00"},
        {Ids::LOADER_FIRMWARE_VERSION, 0x170, 0x173, "33/00"},
        {Ids::PLUGIN_TYPE, 0x104, 0x107, "33/00"},
        {Ids::MAIN_FIRMWARE_TYPE, 0x108, 0x10B, "13/00"},
        {Ids::FPGA_BOARD_TEMPERATURE, 0x10C, 0x10F, "13/00"},
        {Ids::SHUTTER_TEMPERATURE, 0x110, 0x113, "13/00"},
        {Ids::SERIAL_NUMBER_IN_FLASH, 0xD0800114, 0xD0800133, "13/11"},
        {Ids::SERIAL_NUMBER_CURRENT, 0x114, 0x133, "13/00"},
        {Ids::ARTICLE_NUMBER_CURRENT, 0x134, 0x153, "13/00"},
        {Ids::ARTICLE_NUMBER_IN_FLASH, 0xD0800134, 0xD0800153, "13/11"},
        {Ids::LED_R_BRIGHTNESS_CURRENT, 0x164, 0x167, "13/13", Limits{1, 7}},
        {Ids::LED_R_BRIGHTNESS_IN_FLASH, 0xD0800164, 0xD0800167, "13/13", Limits{1, 7}},
        {Ids::LED_G_BRIGHTNESS_CURRENT, 0x168, 0x16B, "13/13", Limits{0, 7}},
        {Ids::LED_G_BRIGHTNESS_IN_FLASH, 0xD0800168, 0xD080016B, "13/13", Limits{0, 7}},
        {Ids::LED_B_BRIGHTNESS_CURRENT, 0x16C, 0x16F, "13/13", Limits{0, 7}},
        {Ids::LED_B_BRIGHTNESS_IN_FLASH, 0xD080016C, 0xD080016F, "13/13", Limits{0, 7}},
        {Ids::AUXILARY_TRIGGER_MODE_CURRENT, 0x174, 0x177, "13/13"},
        {Ids::AUXILARY_TRIGGER_MODE_IN_FLASH, 0xD0800174, 0xD0800177, "13/13"},
        {Ids::AUXILARY_TRIGGER_PIN_0_CURRENT, 0x178, 0x17B, "13/13"},
        {Ids::AUXILARY_TRIGGER_PIN_0_IN_FLASH, 0xD0800178, 0xD080017B, "13/13"},
        {Ids::AUXILARY_TRIGGER_PIN_1_CURRENT, 0x17C, 0x17F, "13/13"},
        {Ids::AUXILARY_TRIGGER_PIN_1_IN_FLASH, 0xD080017C, 0xD080017F, "13/13"},
        {Ids::AUXILARY_TRIGGER_PIN_2_CURRENT, 0x180, 0x183, "13/13"},
        {Ids::AUXILARY_TRIGGER_PIN_2_IN_FLASH, 0xD0800180, 0xD0800183, "13/13"},
        {Ids::SHUTTER_COUNTER, 0x300, 0x303, "13/00", Limits{0, 4294967295}},
        {Ids::TIME_FROM_LAST_NUC_OFFSET_UPDATE, 0x304, 0x307, "13/00", Limits{0, 2047}},
        {Ids::NUC_UPDATE_MODE_CURRENT, 0x308, 0x30B, "13/13"},
        {Ids::NUC_UPDATE_MODE_IN_FLASH, 0xD0800308, 0xD080030B, "13/13"},
        {Ids::NUC_ENABLE, 0x30C, 0x30F, "13/11"},
        {Ids::INTERNAL_SHUTTER_POSITION, 0x314, 0x317, "13/13"},
        {Ids::SNUC_ENABLE, 0x318, 0x31B, "13/11"},
        {Ids::NUC_MAX_PERIOD_CURRENT, 0x320, 0x323, "13/13", Limits{120, 7200}},
        {Ids::NUC_MAX_PERIOD_IN_FLASH, 0xD0800320, 0xD0800323, "13/13", Limits{120, 7200}},
        {Ids::NUC_UPDATE_MODE_ENABLE, 0x310, 0x313, "13/11"},
        {Ids::NUC_ADAPTIVE_THRESHOLD_CURRENT, 0x324, 0x327, "13/13"},
        {Ids::NUC_ADAPTIVE_THRESHOLD_IN_FLASH, 0xD0800324, 0xD0800327, "13/13"},
        {Ids::UART_BAUDRATE_CURRENT, 0x400, 0x403, "33/33"},
        {Ids::UART_BAUDRATE_IN_FLASH, 0xD0800400, 0xD0800403, "13/13"},
        {Ids::BOOT_TO_LOADER_IN_FLASH, 0xD0800000, 0xD0800003, "22/22"},
        {Ids::PALETTE_INDEX_CURRENT, 0x200, 0x203, "13/13", Limits{0, 15}},
        {Ids::PALETTE_INDEX_IN_FLASH, 0xD0800200, 0xD0800203, "13/13", Limits{0, 15}},
        {Ids::FPS_LOCK, 0x220, 0x223, "13/00"},
        {Ids::FRAMERATE_CURRENT, 0x204, 0x207, "13/13"},
        {Ids::FRAMERATE_IN_FLASH, 0xD0800204, 0xD0800207, "13/13"},
        {Ids::IMAGE_FLIP_CURRENT, 0x208, 0x20B, "13/13"},
        {Ids::IMAGE_FLIP_IN_FLASH, 0xD0800208, 0xD080020B, "13/13"},
        {Ids::IMAGE_FREEZE, 0x20C, 0x20F, "13/13"},
        {Ids::GAMMA_CORRECTION_CURRENT, 0x634, 0x637, "13/13"},
        {Ids::GAMMA_CORRECTION_IN_FLASH, 0xD0800634, 0xD0800637, "13/13"},
        {Ids::MAX_AMPLIFICATION_CURRENT, 0x638, 0x63B, "13/13"},
        {Ids::MAX_AMPLIFICATION_IN_FLASH, 0xD0800638, 0xD080063B, "13/13"},
        {Ids::TEST_PATTERN, 0x214, 0x217, "13/13"},
        {Ids::VIDEO_FORMAT_CURRENT, 0x210, 0x213, "13/13"},
        {Ids::VIDEO_FORMAT_IN_FLASH, 0xD0800210, 0xD0800213, "13/13"},
        {Ids::VIDEO_STANDARD_HDMI_CURRENT, 0x240, 0x243, "13/13"},
        {Ids::VIDEO_STANDARD_HDMI_IN_FLASH, 0xD0800240, 0xD0800243, "13/13"},
        {Ids::VIDEO_STANDARD_CVBS_CURRENT, 0x244, 0x247, "13/13"},
        {Ids::VIDEO_STANDARD_CVBS_IN_FLASH, 0xD0800244, 0xD0800247, "13/13"},
        {Ids::RETICLE_MODE_CURRENT, 0x234, 0x237, "13/13"},
        {Ids::RETICLE_MODE_IN_FLASH, 0xD0800234, 0xD0800237, "13/13"},
        {Ids::RETICLE_SHIFT_X_AXIS_CURRENT, 0x238, 0x23B, "13/13", Limits{-200, 200}},
        {Ids::RETICLE_SHIFT_X_AXIS_IN_FLASH, 0xD0800238, 0xD080023B, "13/13", Limits{-200, 200}},
        {Ids::RETICLE_SHIFT_Y_AXIS_CURRENT, 0x23C, 0x23F, "13/13", Limits{-100, 100}},
        {Ids::RETICLE_SHIFT_Y_AXIS_IN_FLASH, 0xD080023C, 0xD080023F, "13/13", Limits{-100, 100}},
        {Ids::BOLOMETER_TEMPERATURE_ADC, 0x500, 0x503, "13/00", Limits{0, 65535}},
        {Ids::CURRENT_GSK_DAC, 0x504, 0x507, "13/00", Limits{7647, 16193}},
        {Ids::MANUAL_GSK_DAC_CURRENT, 0x51C, 0x51F, "13/11", Limits{7647, 16193}},
        {Ids::MANUAL_GSK_DAC_IN_FLASH, 0xD080051C, 0xD080051F, "13/11", Limits{7647, 16193}},
        {Ids::CURRENT_GFID_DAC, 0x508, 0x50B, "13/00", Limits{4499, 13044}},
        {Ids::MANUAL_GFID_DAC_CURRENT, 0x520, 0x523, "13/11", Limits{4499, 13044}},
        {Ids::MANUAL_GFID_DAC_IN_FLASH, 0xD0800520, 0xD0800523, "13/11", Limits{4499, 13044}},
        {Ids::CURRENT_VOFF_DAC, 0x50C, 0x50F, "13/00", Limits{0, 16383}},
        {Ids::MANUAL_VOFF_DAC_CURRENT, 0x524, 0x527, "13/11", Limits{0, 16383}},
        {Ids::MANUAL_VOFF_DAC_IN_FLASH, 0xD0800524, 0xD0800527, "13/11", Limits{0, 16383}},
        {Ids::MANUAL_T_INT_CURRENT, 0x52C, 0x52F, "13/11", Limits{1, 650}},
        {Ids::MANUAL_T_INT_IN_FLASH, 0xD080052C, 0xD080052F, "13/11", Limits{1, 650}},
        {Ids::CURRENT_T_INT, 0x518, 0x51B, "13/00", Limits{1, 650}},
        {Ids::MANUAL_C_INT_CURRENT, 0x528, 0x52B, "13/11"},
        {Ids::MANUAL_C_INT_IN_FLASH, 0xD0800528, 0xD080052B, "13/11"},
        {Ids::CURRENT_C_INT, 0x514, 0x517, "13/00"},
        {Ids::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT, 0x510, 0x513, "13/11"},
        {Ids::TIME_DOMAIN_AVERAGE_CURRENT, 0x600, 0x603, "13/13"},
        {Ids::TIME_DOMAIN_AVERAGE_IN_FLASH, 0xD0800600, 0xD0800603, "13/13"},
        {Ids::IMAGE_EQUALIZATION_TYPE_CURRENT, 0x604, 0x607, "13/13"},
        {Ids::IMAGE_EQUALIZATION_TYPE_IN_FLASH, 0xD0800604, 0xD0800607, "13/13"},
        {Ids::LINEAR_GAIN_WEIGHT_CURRENT, 0x620, 0x623, "13/13", Limits{0, 10}},
        {Ids::LINEAR_GAIN_WEIGHT_IN_FLASH, 0xD0800620, 0xD0800623, "13/13", Limits{0, 10}},
        {Ids::CLIP_LIMIT_CURRENT, 0x624, 0x627, "13/13", Limits{1, 100}},
        {Ids::CLIP_LIMIT_IN_FLASH, 0xD0800624, 0xD0800627, "13/13", Limits{1, 100}},
        {Ids::PLATEAU_TAIL_REJECTION_CURRENT, 0x628, 0x62B, "13/13", Limits{0, 49}},
        {Ids::PLATEAU_TAIL_REJECTION_IN_FLASH, 0xD0800628, 0xD080062B, "13/13", Limits{0, 49}},
        {Ids::SMART_MEDIAN_THRESHOLD_CURRENT, 0x630, 0x633, "13/13", Limits{0, 31}},
        {Ids::SMART_MEDIAN_THRESHOLD_IN_FLASH, 0xD0800630, 0xD0800633, "13/13", Limits{0, 31}},
        {Ids::SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_CURRENT, 0x62C, 0x62F, "13/13", Limits{0, 31}},
        {Ids::SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_IN_FLASH, 0xD080062C, 0xD080062F, "13/13", Limits{0, 31}},
        {Ids::MGC_CONTRAST_BRIGHTNESS_CURRENT, 0x608, 0x60B, "13/13"},
        {Ids::MGC_CONTRAST_BRIGHTNESS_IN_FLASH, 0xD0800608, 0xD080060B, "13/13"},
        {Ids::FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT, 0x60C, 0x60F, "13/00"},
        {Ids::AGC_NH_SMOOTHING_CURRENT, 0x610, 0x613, "13/13", Limits{0, 4}},
        {Ids::AGC_NH_SMOOTHING_IN_FLASH, 0xD0800610, 0xD0800613, "13/13", Limits{0, 4}},
        {Ids::PLATEAU_SMOOTHING_CURRENT, 0x63C, 0x63F, "13/13", Limits{0, 100}},
        {Ids::PLATEAU_SMOOTHING_IN_FLASH, 0xD080063C, 0xD080063F, "13/13", Limits{0, 100}},
        {Ids::SPATIAL_MEDIAN_FILTER_ENABLE_CURRENT, 0x614, 0x617, "13/13"},
        {Ids::SPATIAL_MEDIAN_FILTER_ENABLE_IN_FLASH, 0xD0800614, 0xD0800617, "13/13"},
        {Ids::DEAD_PIXELS_CORRECTION_ENABLED_FACTORY_CURRENT, 0x804, 0x807, "13/11"},
        {Ids::DEAD_PIXELS_CORRECTION_ENABLED_CURRENT, 0x800, 0x803, "13/13"},
        {Ids::DEAD_PIXELS_CORRECTION_ENABLED_IN_FLASH, 0xD0800800, 0xD0800803, "13/13"},
        {Ids::MOTOR_FOCUS_MODE, 0x900, 0x903, "13/13"},
        {Ids::CURRENT_MF_POSITION, 0x904, 0x907, "13/00", Limits{0, 3000}},
        {Ids::TARGET_MF_POSITION, 0x908, 0x90B, "13/13", Limits{0, 3000}},
        {Ids::MAXIMAL_MF_POSITION, 0x90C, 0x90F, "13/11", Limits{0, 3000}},
        {Ids::LENS_SERIAL_NUMBER, 0x910, 0x92F, "13/11"},
        {Ids::LENS_ARTICLE_NUMBER, 0x930, 0x94F, "13/11"},
        {Ids::SELECTED_PRESET_INDEX_CURRENT, 0xA00, 0xA03, "13/13", Limits{0, 255}},
        {Ids::SELECTED_PRESET_INDEX_IN_FLASH, 0xD0800A00, 0xD0800A03, "13/13", Limits{0, 255}},
        {Ids::CURRENT_PRESET_INDEX, 0xA04, 0xA07, "13/00", Limits{0, 255}},
    };
    // Row order carries no meaning to the tests: the first test collects ids into a set, and the
    // second handles each row on its own.
    return rows;
}

// Properties whose availability a constraint narrows by the plug-in, the image freeze, the focus type
// or the status word; their plain access is covered by the constraint tests.
const std::set<PropertyId>& constrainedRed640A2()
{
    // Ids in this set are still checked for address and duplicates, but the helper is told to skip
    // their plain access, because the availability those rows show depends on runtime state.
    static const std::set<PropertyId> ids{
        Ids::UART_BAUDRATE_CURRENT, Ids::UART_BAUDRATE_IN_FLASH, Ids::VIDEO_FORMAT_CURRENT, Ids::VIDEO_FORMAT_IN_FLASH,
        Ids::AUXILARY_TRIGGER_MODE_CURRENT, Ids::AUXILARY_TRIGGER_MODE_IN_FLASH, Ids::AUXILARY_TRIGGER_PIN_0_CURRENT,
        Ids::AUXILARY_TRIGGER_PIN_0_IN_FLASH, Ids::AUXILARY_TRIGGER_PIN_1_CURRENT, Ids::AUXILARY_TRIGGER_PIN_1_IN_FLASH,
        Ids::AUXILARY_TRIGGER_PIN_2_CURRENT, Ids::AUXILARY_TRIGGER_PIN_2_IN_FLASH, Ids::VIDEO_STANDARD_HDMI_CURRENT,
        Ids::VIDEO_STANDARD_HDMI_IN_FLASH, Ids::VIDEO_STANDARD_CVBS_CURRENT, Ids::VIDEO_STANDARD_CVBS_IN_FLASH,
        Ids::TEST_PATTERN, Ids::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT, Ids::MOTOR_FOCUS_MODE,
        Ids::CURRENT_MF_POSITION, Ids::TARGET_MF_POSITION, Ids::MAXIMAL_MF_POSITION, Ids::LENS_SERIAL_NUMBER,
        Ids::LENS_ARTICLE_NUMBER};
    // Returned by reference to the same static, like the register list.
    return ids;
}

// Maps a simulated firmware to the device type the property set is attached with, so the set's
// view of the firmware matches the core's.
const core::DeviceType& deviceTypeOf(Firmware640 firmware)
{
    switch (firmware) {
    case Firmware640::USER:
        return core::DeviceTypeRed640A2::USER;
    case Firmware640::ADMIN:
        return core::DeviceTypeRed640A2::ADMIN;
    default:
        // Any firmware other than USER and ADMIN falls through to LOADER, including any value
        // added to Firmware640 later.
        return core::DeviceTypeRed640A2::LOADER;
    }
}

// Members are built in declaration order, so the clock exists before the ScopedTimeSource that
// takes it, and the core exists before the link made from it. Destruction runs in reverse, so the
// property set goes first and the core last.
class RegisterMapRed640A2Test : public ::testing::Test {
protected:
    // Switches the simulated core first and then attaches the set, so whatever the attach reads
    // over the link comes from the firmware now in place.
    void attach(Firmware640 firmware)
    {
        sim::become640(core, firmware);
        // The device type passed here must agree with the firmware just set on the core, which
        // deviceTypeOf ensures.
        properties->attach(link, deviceTypeOf(firmware));
    }

    testing_support::CapturedLog log;
    // A manual clock, so no test waits on real time.
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    // The link is created from the core member, which is why core must be declared above it.
    std::shared_ptr<sim::InMemoryLink> link = sim::InMemoryLink::to(core);
    std::shared_ptr<testing_support::TestableRed640A2> properties = testing_support::TestableRed640A2::create();
};

// Checks every row against the live set under all three firmwares, then makes sure the list has no
// duplicates and covers every register row of the set's own map.
TEST_F(RegisterMapRed640A2Test, EveryRegisterSitsAtItsAddressWithItsAccessForEachFirmware)
{
    // The same set object is attached again for each firmware without being recreated, so this
    // also checks that a re-attach replaces the previous firmware's access.
    for (const Firmware640 firmware : {Firmware640::USER, Firmware640::ADMIN, Firmware640::LOADER}) {
        attach(firmware);
        // A fresh transaction for each firmware, so the helper reads access as it stands after
        // this attach.
        const auto transaction = properties->createTransaction();
        // The helper returns the mismatches it found, and an empty result means every documented
        // row matched for this firmware.
        EXPECT_TRUE(
            testing_support::expectDocumentedRegisters640(transaction, documentedMapRed640A2(), constrainedRed640A2(), firmware).empty());
    }
    // Every register property of the table is in the list, and no property twice.
    std::set<PropertyId> listed;
    for (const Documented& row : documentedMapRed640A2()) {
        // insert reports false for an id already present, so a property listed twice fails here
        // and the failure names it.
        EXPECT_TRUE(listed.insert(row.id).second) << row.id.getName();
    }
    // Walks the set's own map the other way: only rows that have a range count as register
    // properties, and rows without one are not looked for in the list.
    for (const core::RegisterRow640& row : core::registerMapRed640A2()) {
        if (row.range) {
            EXPECT_TRUE(listed.contains(row.id)) << row.id.getName();
        }
        // A row's twin id, when it has one, must be listed as well. This catches an IN_FLASH or
        // CURRENT partner that the map knows about but the list leaves out.
        if (row.twin) {
            EXPECT_TRUE(listed.contains(*row.twin)) << row.twin->getName();
        }
    }
}

// Checks that each row with limits accepts both bounds and rejects the values one step outside
// them, with the set's exact out-of-range message.
TEST_F(RegisterMapRed640A2Test, NumbersKeepTheirLimits)
{
    // Only ADMIN is attached here, so the limits are checked under that firmware alone.
    attach(Firmware640::ADMIN);
    const auto transaction = properties->createTransaction();
    const core::PropertyValues::Transaction& values = transaction.getValuesTransaction();
    // The message has to match exactly, so a change in wording breaks this test even when the
    // check itself still works.
    const std::string outside = "Value out of range!";
    // Rows without limits are skipped, so only the rows that carry a Limits pair are tested.
    for (const Documented& row : documentedMapRed640A2()) {
        if (!row.limits) {
            continue;
        }
        // Puts the property name into any failure raised in this iteration.
        SCOPED_TRACE(row.id.getName());
        const auto [low, high] = *row.limits;
        // A negative lower bound means signed values. RETICLE_SHIFT_X_AXIS checks -200 and 200 as
        // accepted and -201 and 201 as rejected. Every negative-bounded row has a small upper
        // bound, so these casts to int keep the value.
        if (low < 0) {
            EXPECT_TRUE(values.validateValue<int>(row.id, static_cast<int>(low)).isOk());
            EXPECT_TRUE(values.validateValue<int>(row.id, static_cast<int>(high)).isOk());
            EXPECT_EQ(values.validateValue<int>(row.id, static_cast<int>(low) - 1).getMessage(), outside);
            EXPECT_EQ(values.validateValue<int>(row.id, static_cast<int>(high) + 1).getMessage(), outside);
            continue;
        }
        // Non-negative ranges are validated as unsigned int, which holds the full 0..4294967295
        // range of SHUTTER_COUNTER.
        EXPECT_TRUE(values.validateValue<unsigned int>(row.id, static_cast<unsigned int>(low)).isOk());
        EXPECT_TRUE(values.validateValue<unsigned int>(row.id, static_cast<unsigned int>(high)).isOk());
        // With a lower bound of 0, low - 1 in unsigned arithmetic would wrap to 4294967295 instead
        // of going below the range, so that probe runs only when low > 0. For CLIP_LIMIT, 1..100,
        // it checks that 0 is rejected.
        if (low > 0) {
            EXPECT_EQ(values.validateValue<unsigned int>(row.id, static_cast<unsigned int>(low) - 1).getMessage(),
                      outside);
        }
        // For the same reason, high + 1 would wrap to 0 when high is 4294967295, so
        // SHUTTER_COUNTER skips this probe. PALETTE_INDEX, 0..15, checks that 16 is rejected.
        if (high < 4294967295) {
            EXPECT_EQ(values.validateValue<unsigned int>(row.id, static_cast<unsigned int>(high) + 1).getMessage(),
                      outside);
        }
    }
}

} // namespace
