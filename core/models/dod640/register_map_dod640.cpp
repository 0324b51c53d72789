/*
 * Builds the Dod640 register table once and hands it out as a read-only span. A private builder
 * lists every row, and registerMapDod640 caches the result in a function-local static. Each row
 * comes from a rows640 helper and gives its group, property id, address range (or none), limits
 * and access pair. withTwin and withPartners take such a row plus a twin id or component ids. Rows
 * run group by group in the declaration order of the group enumeration, and within a group the row
 * order, not the address, is the order used. The two rows without an address follow the rows they
 * are computed from.
 */
#include "core/models/dod640/register_map_dod640.h"

#include <vector>

#include "core/models/common640/identity_640.h"
#include "core/models/dod640/model_holders_dod640.h"
#include "core/types/enumerations.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

// The usings stay inside: the library is compiled in batches, where unnamed namespaces are shared.
std::vector<RegisterRow640> buildRegisterRowsDod640()
{
    using namespace rows640;
    using G = RegisterGroup640;
    using K = RegisterKind640;

    // Address ranges are inclusive byte ranges, so most rows cover one 32-bit word (0x100..0x103
    // is four bytes), while the serial, article and lens texts cover 32 bytes (0x114..0x133). Rows
    // with a literal 0xD08xxxxx address sit at the flash offset plus the RAM address, e.g.
    // 0xD0800000 + 0x114 = 0xD0800114 for the serial number, but they are declared as separate
    // rows with their own access. A mask can be wider than the limits: CLIP_LIMIT keeps seven bits
    // (0..127) while its limits are 1..100. The mcp9804 upper bound 255.9375 is 256 minus one 1/16
    // step.
    return {
        // General
        make(G::GENERAL, PropertyIds::MAIN_FIRMWARE_VERSION, K::VERSION, AddressRange{0x00000100, 0x00000103}, ANY_READ),
        make(G::GENERAL, PropertyIds::LOADER_FIRMWARE_VERSION, K::VERSION, AddressRange{0x00000170, 0x00000173}, ANY_READ),
        enumeration<Plugin>(G::GENERAL, PropertyIds::PLUGIN_TYPE, {0x00000104, 0x00000107}, ANY_READ),
        enumeration<FirmwareType>(G::GENERAL, PropertyIds::MAIN_FIRMWARE_TYPE, {0x00000108, 0x0000010B}, MAIN_READ),
        mcp9804(G::GENERAL, PropertyIds::FPGA_BOARD_TEMPERATURE, {0x0000010C, 0x0000010F}, true, -128.0, 255.9375, MAIN_READ),
        mcp9804(G::GENERAL, PropertyIds::SHUTTER_TEMPERATURE, {0x00000110, 0x00000113}, true, -128.0, 255.9375, MAIN_READ),
        make(G::GENERAL, PropertyIds::SERIAL_NUMBER_IN_FLASH, K::SERIAL_NUMBER, AddressRange{0xD0800114, 0xD0800133},
             ADMIN_WRITE),
        make(G::GENERAL, PropertyIds::SERIAL_NUMBER_CURRENT, K::SERIAL_NUMBER, AddressRange{0x00000114, 0x00000133}, MAIN_READ),
        make(G::GENERAL, PropertyIds::PRODUCTION_DATE, K::PRODUCTION_DATE, std::nullopt, MAIN_READ),
        make(G::GENERAL, PropertyIds::ARTICLE_NUMBER_CURRENT, K::ARTICLE_NUMBER, AddressRange{0x00000134, 0x00000153},
             MAIN_READ),
        make(G::GENERAL, PropertyIds::ARTICLE_NUMBER_IN_FLASH, K::ARTICLE_NUMBER, AddressRange{0xD0800134, 0xD0800153},
             ADMIN_WRITE),
        withTwin(unsignedRow(G::GENERAL, PropertyIds::LED_R_BRIGHTNESS_CURRENT, {0x00000164, 0x00000167}, 0x7, 1, 7, MAIN_RW),
                 PropertyIds::LED_R_BRIGHTNESS_IN_FLASH),
        withTwin(unsignedRow(G::GENERAL, PropertyIds::LED_G_BRIGHTNESS_CURRENT, {0x00000168, 0x0000016B}, 0x7, 0, 7, MAIN_RW),
                 PropertyIds::LED_G_BRIGHTNESS_IN_FLASH),
        withTwin(unsignedRow(G::GENERAL, PropertyIds::LED_B_BRIGHTNESS_CURRENT, {0x0000016C, 0x0000016F}, 0x7, 0, 7, MAIN_RW),
                 PropertyIds::LED_B_BRIGHTNESS_IN_FLASH),
        withTwin(enumeration<AuxilaryPinTriggerMode>(G::GENERAL, PropertyIds::AUXILARY_TRIGGER_MODE_CURRENT,
                                                     {0x00000174, 0x00000177}, MAIN_RW),
                 PropertyIds::AUXILARY_TRIGGER_MODE_IN_FLASH),
        withTwin(enumeration<AuxilaryPinTriggerState>(G::GENERAL, PropertyIds::AUXILARY_TRIGGER_PIN_0_CURRENT,
                                                      {0x00000178, 0x0000017B}, MAIN_RW),
                 PropertyIds::AUXILARY_TRIGGER_PIN_0_IN_FLASH),
        withTwin(enumeration<AuxilaryPinTriggerState>(G::GENERAL, PropertyIds::AUXILARY_TRIGGER_PIN_1_CURRENT,
                                                      {0x0000017C, 0x0000017F}, MAIN_RW),
                 PropertyIds::AUXILARY_TRIGGER_PIN_1_IN_FLASH),
        withTwin(enumeration<AuxilaryPinTriggerState>(G::GENERAL, PropertyIds::AUXILARY_TRIGGER_PIN_2_CURRENT,
                                                      {0x00000180, 0x00000183}, MAIN_RW),
                 PropertyIds::AUXILARY_TRIGGER_PIN_2_IN_FLASH),

        // NUC
        unsignedRow(G::NUC, PropertyIds::SHUTTER_COUNTER, {0x00000300, 0x00000303}, 0xFFFFFFFF, 0, 4294967295.0, MAIN_READ),
        unsignedRow(G::NUC, PropertyIds::TIME_FROM_LAST_NUC_OFFSET_UPDATE, {0x00000304, 0x00000307}, 0x7FF, 0, 2047,
                    MAIN_READ),
        withTwin(enumeration<ShutterUpdateMode>(G::NUC, PropertyIds::NUC_UPDATE_MODE_CURRENT, {0x00000308, 0x0000030B},
                                                MAIN_RW),
                 PropertyIds::NUC_UPDATE_MODE_IN_FLASH),
        boolean(G::NUC, PropertyIds::NUC_ENABLE, {0x0000030C, 0x0000030F}, ADMIN_WRITE),
        enumeration<InternalShutterState>(G::NUC, PropertyIds::INTERNAL_SHUTTER_POSITION, {0x00000314, 0x00000317}, MAIN_RW),
        enumeration<OnucState>(G::NUC, PropertyIds::SNUC_ENABLE, {0x00000318, 0x0000031B}, ADMIN_WRITE),
        withTwin(unsignedRow(G::NUC, PropertyIds::NUC_MAX_PERIOD_CURRENT, {0x00000320, 0x00000323}, 0xFFFF, 120, 7200,
                             MAIN_RW),
                 PropertyIds::NUC_MAX_PERIOD_IN_FLASH),
        boolean(G::NUC, PropertyIds::NUC_UPDATE_MODE_ENABLE, {0x00000310, 0x00000313}, ADMIN_WRITE),
        withTwin(mcp9804(G::NUC, PropertyIds::NUC_ADAPTIVE_THRESHOLD_CURRENT, {0x00000324, 0x00000327}, false, 0.25, 10.0,
                         MAIN_RW),
                 PropertyIds::NUC_ADAPTIVE_THRESHOLD_IN_FLASH),

        // Link and loader: the RAM baud rate is reachable in every firmware, its twin only in the main one.
        withTwin(enumeration<BaudrateDod640>(G::LINK, PropertyIds::UART_BAUDRATE_CURRENT, {0x00000400, 0x00000403}, ANY_RW),
                 PropertyIds::UART_BAUDRATE_IN_FLASH, MAIN_RW),
        boolean(G::LINK, PropertyIds::BOOT_TO_LOADER_IN_FLASH, {0xD0800000, 0xD0800003}, LOADER_RW),

        // Video
        boolean(G::VIDEO, PropertyIds::FPS_LOCK, {0x00000220, 0x00000223}, MAIN_READ),
        withPartners(withTwin(enumeration<Framerate>(G::VIDEO, PropertyIds::FRAMERATE_CURRENT, {0x00000204, 0x00000207},
                                                     MAIN_RW, K::FRAMERATE),
                              PropertyIds::FRAMERATE_IN_FLASH),
                     {PropertyIds::MAX_FRAMERATE_CURRENT}, {PropertyIds::MAX_FRAMERATE_IN_FLASH}),
        withPartners(withTwin(make(G::VIDEO, PropertyIds::IMAGE_FLIP_CURRENT, K::IMAGE_FLIP,
                                   AddressRange{0x00000208, 0x0000020B}, MAIN_RW),
                              PropertyIds::IMAGE_FLIP_IN_FLASH),
                     {PropertyIds::FLIP_IMAGE_HORIZONTALLY_CURRENT, PropertyIds::FLIP_IMAGE_VERTICALLY_CURRENT},
                     {PropertyIds::FLIP_IMAGE_HORIZONTALLY_IN_FLASH, PropertyIds::FLIP_IMAGE_VERTICALLY_IN_FLASH}),
        boolean(G::VIDEO, PropertyIds::IMAGE_FREEZE, {0x0000020C, 0x0000020F}, MAIN_RW),
        withTwin(fixedPoint(G::VIDEO, PropertyIds::GAMMA_CORRECTION_CURRENT, {0x00000634, 0x00000637},
                            FixedPointField640{2, 5, 2}, 0.25, 4.0, MAIN_RW),
                 PropertyIds::GAMMA_CORRECTION_IN_FLASH),
        withTwin(fixedPoint(G::VIDEO, PropertyIds::MAX_AMPLIFICATION_CURRENT, {0x00000638, 0x0000063B},
                            FixedPointField640{3, 6, 0}, 0.25, 4.0, MAIN_RW),
                 PropertyIds::MAX_AMPLIFICATION_IN_FLASH),
        enumeration<ImageGenerator>(G::VIDEO, PropertyIds::TEST_PATTERN, {0x00000214, 0x00000217}, MAIN_RW, K::TEST_PATTERN),
        withTwin(enumeration<VideoFormat>(G::VIDEO, PropertyIds::VIDEO_FORMAT_CURRENT, {0x00000210, 0x00000213}, MAIN_RW,
                                          K::VIDEO_FORMAT),
                 PropertyIds::VIDEO_FORMAT_IN_FLASH),
        withTwin(unsignedRow(G::VIDEO, PropertyIds::DIGITAL_ZOOM_SCALE_CURRENT, {0x00000224, 0x00000227}, 0xFFFFFFFF, 32, 480,
                             MAIN_RW),
                 PropertyIds::DIGITAL_ZOOM_SCALE_IN_FLASH),
        withTwin(unsignedRow(G::VIDEO, PropertyIds::DIGITAL_ZOOM_CENTER_X_CURRENT, {0x00000228, 0x0000022B}, 0xFFFFFFFF, 1,
                             640, MAIN_RW),
                 PropertyIds::DIGITAL_ZOOM_CENTER_X_IN_FLASH),
        withTwin(unsignedRow(G::VIDEO, PropertyIds::DIGITAL_ZOOM_CENTER_Y_CURRENT, {0x0000022C, 0x0000022F}, 0xFFFFFFFF, 1,
                             480, MAIN_RW),
                 PropertyIds::DIGITAL_ZOOM_CENTER_Y_IN_FLASH),
        withTwin(enumeration<VideoStandartHdmi>(G::VIDEO, PropertyIds::VIDEO_STANDARD_HDMI_CURRENT, {0x00000240, 0x00000243},
                                                MAIN_RW),
                 PropertyIds::VIDEO_STANDARD_HDMI_IN_FLASH),
        withTwin(enumeration<VideoStandartCvbs>(G::VIDEO, PropertyIds::VIDEO_STANDARD_CVBS_CURRENT, {0x00000244, 0x00000247},
                                                MAIN_RW),
                 PropertyIds::VIDEO_STANDARD_CVBS_IN_FLASH),
        withTwin(enumeration<ReticleMode>(G::VIDEO, PropertyIds::RETICLE_MODE_CURRENT, {0x00000234, 0x00000237}, MAIN_RW),
                 PropertyIds::RETICLE_MODE_IN_FLASH),
        withTwin(signedRow(G::VIDEO, PropertyIds::RETICLE_SHIFT_X_AXIS_CURRENT, {0x00000238, 0x0000023B}, -200, 200, MAIN_RW),
                 PropertyIds::RETICLE_SHIFT_X_AXIS_IN_FLASH),
        withTwin(signedRow(G::VIDEO, PropertyIds::RETICLE_SHIFT_Y_AXIS_CURRENT, {0x0000023C, 0x0000023F}, -100, 100, MAIN_RW),
                 PropertyIds::RETICLE_SHIFT_Y_AXIS_IN_FLASH),

        // Bolometer
        unsignedRow(G::BOLOMETER, PropertyIds::BOLOMETER_TEMPERATURE_ADC, {0x00000500, 0x00000503}, 0xFFFF, 0, 65535,
                    MAIN_READ),
        unsignedRow(G::BOLOMETER, PropertyIds::CURRENT_GSK_DAC, {0x00000504, 0x00000507}, 0xFFFF, 7647, 16193, MAIN_READ),
        withTwin(unsignedRow(G::BOLOMETER, PropertyIds::MANUAL_GSK_DAC_CURRENT, {0x0000051C, 0x0000051F}, 0xFFFF, 7647, 16193,
                             ADMIN_WRITE),
                 PropertyIds::MANUAL_GSK_DAC_IN_FLASH),
        unsignedRow(G::BOLOMETER, PropertyIds::CURRENT_GFID_DAC, {0x00000508, 0x0000050B}, 0xFFFF, 4499, 13044, MAIN_READ),
        withTwin(unsignedRow(G::BOLOMETER, PropertyIds::MANUAL_GFID_DAC_CURRENT, {0x00000520, 0x00000523}, 0xFFFF, 4499,
                             13044, ADMIN_WRITE),
                 PropertyIds::MANUAL_GFID_DAC_IN_FLASH),
        unsignedRow(G::BOLOMETER, PropertyIds::CURRENT_VOFF_DAC, {0x0000050C, 0x0000050F}, 0xFFFF, 0, 16383, MAIN_READ),
        withTwin(unsignedRow(G::BOLOMETER, PropertyIds::MANUAL_VOFF_DAC_CURRENT, {0x00000524, 0x00000527}, 0xFFFF, 0, 16383,
                             ADMIN_WRITE),
                 PropertyIds::MANUAL_VOFF_DAC_IN_FLASH),
        withTwin(unsignedRow(G::BOLOMETER, PropertyIds::MANUAL_T_INT_CURRENT, {0x0000052C, 0x0000052F}, 0xFFFF, 1, 650,
                             ADMIN_WRITE),
                 PropertyIds::MANUAL_T_INT_IN_FLASH),
        unsignedRow(G::BOLOMETER, PropertyIds::CURRENT_T_INT, {0x00000518, 0x0000051B}, 0xFFFF, 1, 650, MAIN_READ),
        withTwin(enumeration<SensorCintDod640>(G::BOLOMETER, PropertyIds::MANUAL_C_INT_CURRENT, {0x00000528, 0x0000052B},
                                               ADMIN_WRITE, K::CINT),
                 PropertyIds::MANUAL_C_INT_IN_FLASH),
        enumeration<SensorCintDod640>(G::BOLOMETER, PropertyIds::CURRENT_C_INT, {0x00000514, 0x00000517}, MAIN_READ, K::CINT),
        make(G::BOLOMETER, PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS, K::BOLOMETER_TEMPERATURE, std::nullopt, MAIN_READ),
        boolean(G::BOLOMETER, PropertyIds::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT, {0x00000510, 0x00000513},
                ADMIN_WRITE),

        // Filters
        withTwin(enumeration<TimeDomainAveraging>(G::FILTERS, PropertyIds::TIME_DOMAIN_AVERAGE_CURRENT,
                                                  {0x00000600, 0x00000603}, MAIN_RW),
                 PropertyIds::TIME_DOMAIN_AVERAGE_IN_FLASH),
        withTwin(enumeration<ImageEqualizationTypeDod640>(G::FILTERS, PropertyIds::IMAGE_EQUALIZATION_TYPE_CURRENT,
                                                          {0x00000604, 0x00000607}, MAIN_RW),
                 PropertyIds::IMAGE_EQUALIZATION_TYPE_IN_FLASH),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::LINEAR_GAIN_WEIGHT_CURRENT, {0x00000620, 0x00000623}, 0xF, 0, 10,
                             MAIN_RW),
                 PropertyIds::LINEAR_GAIN_WEIGHT_IN_FLASH),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::CLIP_LIMIT_CURRENT, {0x00000624, 0x00000627}, 0x7F, 1, 100, MAIN_RW),
                 PropertyIds::CLIP_LIMIT_IN_FLASH),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::PLATEAU_TAIL_REJECTION_CURRENT, {0x00000628, 0x0000062B}, 0x3F, 0, 49,
                             MAIN_RW),
                 PropertyIds::PLATEAU_TAIL_REJECTION_IN_FLASH),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT, {0x00000630, 0x00000633}, 0x1F, 0, 31,
                             MAIN_RW),
                 PropertyIds::SMART_MEDIAN_THRESHOLD_IN_FLASH),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_CURRENT, {0x0000062C, 0x0000062F},
                             0x1F, 0, 31, MAIN_RW),
                 PropertyIds::SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_IN_FLASH),
        withPartners(withTwin(make(G::FILTERS, PropertyIds::MGC_CONTRAST_BRIGHTNESS_CURRENT, K::CONBRIGHT,
                                   AddressRange{0x00000608, 0x0000060B}, MAIN_RW),
                              PropertyIds::MGC_CONTRAST_BRIGHTNESS_IN_FLASH),
                     {PropertyIds::MGC_CONTRAST_CURRENT, PropertyIds::MGC_BRIGHTNESS_CURRENT},
                     {PropertyIds::MGC_CONTRAST_IN_FLASH, PropertyIds::MGC_BRIGHTNESS_IN_FLASH}),
        withPartners(make(G::FILTERS, PropertyIds::FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT, K::CONBRIGHT,
                          AddressRange{0x0000060C, 0x0000060F}, MAIN_READ),
                     {PropertyIds::FRAME_BLOCK_MEDIAN_CONTRAST_CURRENT, PropertyIds::FRAME_BLOCK_MEDIAN_BRIGHTNESS_CURRENT}),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::AGC_NH_SMOOTHING_CURRENT, {0x00000610, 0x00000613}, 0x7, 0, 4, MAIN_RW),
                 PropertyIds::AGC_NH_SMOOTHING_IN_FLASH),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::PLATEAU_SMOOTHING_CURRENT, {0x0000063C, 0x0000063F}, 0x7F, 0, 100,
                             MAIN_RW),
                 PropertyIds::PLATEAU_SMOOTHING_IN_FLASH),
        withTwin(boolean(G::FILTERS, PropertyIds::SPATIAL_MEDIAN_FILTER_ENABLE_CURRENT, {0x00000614, 0x00000617}, MAIN_RW),
                 PropertyIds::SPATIAL_MEDIAN_FILTER_ENABLE_IN_FLASH),

        // Dead pixels: the switches (the lists in memory blocks come from their own builder).
        boolean(G::DEAD_PIXELS, PropertyIds::DEAD_PIXELS_CORRECTION_ENABLED_FACTORY_CURRENT, {0x00000804, 0x00000807},
                ADMIN_WRITE),
        boolean(G::DEAD_PIXELS, PropertyIds::DEAD_PIXELS_CORRECTION_ENABLED_CURRENT, {0x00000800, 0x00000803}, MAIN_RW),
        boolean(G::DEAD_PIXELS, PropertyIds::DEAD_PIXELS_CORRECTION_ENABLED_IN_FLASH, {0xD0800800, 0xD0800803}, MAIN_RW),

        // Focus
        enumeration<MotorFocusMode>(G::FOCUS, PropertyIds::MOTOR_FOCUS_MODE, {0x00000900, 0x00000903}, MAIN_RW),
        unsignedRow(G::FOCUS, PropertyIds::CURRENT_MF_POSITION, {0x00000904, 0x00000907}, 0xFFF, 0, 3000, MAIN_READ),
        unsignedRow(G::FOCUS, PropertyIds::TARGET_MF_POSITION, {0x00000908, 0x0000090B}, 0xFFF, 0, 3000, MAIN_RW),
        unsignedRow(G::FOCUS, PropertyIds::MAXIMAL_MF_POSITION, {0x0000090C, 0x0000090F}, 0xFFF, 0, 3000, ADMIN_WRITE),
        text(G::FOCUS, PropertyIds::LENS_SERIAL_NUMBER, AddressRange{0x00000910, 0x0000092F}, ADMIN_WRITE,
             validateSerialNumber640),
        text(G::FOCUS, PropertyIds::LENS_ARTICLE_NUMBER, AddressRange{0x00000930, 0x0000094F}, ADMIN_WRITE,
             validateLensArticleCode640),

        // Presets; 0xA08-0xA13 serve the preset table query and belong to no property.
        withTwin(unsignedRow(G::PRESETS, PropertyIds::SELECTED_PRESET_INDEX_CURRENT, {0x00000A00, 0x00000A03}, 0xFF, 0, 255,
                             MAIN_RW),
                 PropertyIds::SELECTED_PRESET_INDEX_IN_FLASH),
        unsignedRow(G::PRESETS, PropertyIds::CURRENT_PRESET_INDEX, {0x00000A04, 0x00000A07}, 0xFF, 0, 255, MAIN_READ),
    };
}

} // namespace

// Returns a view of the table built on the first call. Every later call returns a span over the
// same storage, so callers may keep it for the rest of the program but cannot change the rows
// through it.
std::span<const RegisterRow640> registerMapDod640()
{
    // A function-local static is initialized once, and since C++11 that initialization is
    // thread-safe, so concurrent first calls still build the vector a single time. If
    // buildRegisterRowsDod640 throws, the static stays uninitialized and the next call tries
    // again.
    static const std::vector<RegisterRow640> rows = buildRegisterRowsDod640();
    // The vector converts implicitly to a span of const rows pointing at its buffer. The span
    // stays valid because the vector is static and const, so its buffer is never freed or moved
    // while the program runs.
    return rows;
}

} // namespace core
