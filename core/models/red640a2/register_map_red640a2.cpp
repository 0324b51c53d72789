/*
 * Lists the register-backed properties of the Red640A2 core as rows in the shared 640-class table
 * format. Each row names its group, its property identifier, its register kind or value type, its
 * address and its access pair. registerMapRed640A2 builds the rows once and hands them out as a
 * read-only span, and the property set reads them one group at a time when it registers its
 * adapters. withTwin attaches the start-up copy to a live-value row; an optional last argument, as
 * on the UART baud rate, gives that copy its own access. withPartners names the properties drawn
 * from one packed register: the first list belongs to the live row and the second to its twin.
 */
#include "core/models/red640a2/register_map_red640a2.h"

#include <vector>

#include "core/models/common640/identity_640.h"
#include "core/models/red640a2/model_holders_red640a2.h"
#include "core/types/enumerations.h"
#include "core/types/property_ids.h"

namespace core {

namespace {

// The usings stay inside: the library is compiled in batches, where unnamed namespaces are shared.
std::vector<RegisterRow640> buildRegisterRowsRed640A2()
{
    using namespace rows640;
    using G = RegisterGroup640;
    using K = RegisterKind640;

    // The rows of each group are contiguous, in the order GENERAL, NUC, LINK, VIDEO, BOLOMETER,
    // FILTERS, DEAD_PIXELS, FOCUS, PRESETS. Address ranges include both ends, so the serial
    // number's 0x114 to 0x133 is 0x20, or 32 bytes, and its flash row uses the same offset above
    // 0xD0800000. In unsignedRow the mask and the range can differ: CLIP_LIMIT's mask 0x7F spans 0
    // to 127, while its range is 1 to 100. Gamma 4.0 is 16 quarter steps, which fits the 5-bit
    // field's 31. Rows given std::nullopt have no address of their own.
    return {
        // General
        make(G::GENERAL, PropertyIds::MAIN_FIRMWARE_VERSION, K::VERSION, word(0x100), ANY_READ),
        make(G::GENERAL, PropertyIds::LOADER_FIRMWARE_VERSION, K::VERSION, word(0x170), ANY_READ),
        enumeration<Plugin>(G::GENERAL, PropertyIds::PLUGIN_TYPE, word(0x104), ANY_READ),
        enumeration<FirmwareType>(G::GENERAL, PropertyIds::MAIN_FIRMWARE_TYPE, word(0x108), MAIN_READ),
        mcp9804(G::GENERAL, PropertyIds::FPGA_BOARD_TEMPERATURE, word(0x10C), true, -128.0, 255.9375, MAIN_READ),
        mcp9804(G::GENERAL, PropertyIds::SHUTTER_TEMPERATURE, word(0x110), true, -128.0, 255.9375, MAIN_READ),
        make(G::GENERAL, PropertyIds::SERIAL_NUMBER_IN_FLASH, K::SERIAL_NUMBER, AddressRange{0xD0800114, 0xD0800133},
             ADMIN_WRITE),
        make(G::GENERAL, PropertyIds::SERIAL_NUMBER_CURRENT, K::SERIAL_NUMBER, AddressRange{0x00000114, 0x00000133}, MAIN_READ),
        make(G::GENERAL, PropertyIds::PRODUCTION_DATE, K::PRODUCTION_DATE, std::nullopt, MAIN_READ),
        make(G::GENERAL, PropertyIds::ARTICLE_NUMBER_CURRENT, K::ARTICLE_NUMBER, AddressRange{0x00000134, 0x00000153},
             MAIN_READ),
        make(G::GENERAL, PropertyIds::ARTICLE_NUMBER_IN_FLASH, K::ARTICLE_NUMBER, AddressRange{0xD0800134, 0xD0800153},
             ADMIN_WRITE),
        withTwin(unsignedRow(G::GENERAL, PropertyIds::LED_R_BRIGHTNESS_CURRENT, word(0x164), 0x7, 1, 7, MAIN_RW),
                 PropertyIds::LED_R_BRIGHTNESS_IN_FLASH),
        withTwin(unsignedRow(G::GENERAL, PropertyIds::LED_G_BRIGHTNESS_CURRENT, word(0x168), 0x7, 0, 7, MAIN_RW),
                 PropertyIds::LED_G_BRIGHTNESS_IN_FLASH),
        withTwin(unsignedRow(G::GENERAL, PropertyIds::LED_B_BRIGHTNESS_CURRENT, word(0x16C), 0x7, 0, 7, MAIN_RW),
                 PropertyIds::LED_B_BRIGHTNESS_IN_FLASH),
        withTwin(enumeration<AuxilaryPinTriggerMode>(G::GENERAL, PropertyIds::AUXILARY_TRIGGER_MODE_CURRENT, word(0x174),
                                                     MAIN_RW),
                 PropertyIds::AUXILARY_TRIGGER_MODE_IN_FLASH),
        withTwin(enumeration<AuxilaryPinTriggerState>(G::GENERAL, PropertyIds::AUXILARY_TRIGGER_PIN_0_CURRENT, word(0x178),
                                                      MAIN_RW),
                 PropertyIds::AUXILARY_TRIGGER_PIN_0_IN_FLASH),
        withTwin(enumeration<AuxilaryPinTriggerState>(G::GENERAL, PropertyIds::AUXILARY_TRIGGER_PIN_1_CURRENT, word(0x17C),
                                                      MAIN_RW),
                 PropertyIds::AUXILARY_TRIGGER_PIN_1_IN_FLASH),
        withTwin(enumeration<AuxilaryPinTriggerState>(G::GENERAL, PropertyIds::AUXILARY_TRIGGER_PIN_2_CURRENT, word(0x180),
                                                      MAIN_RW),
                 PropertyIds::AUXILARY_TRIGGER_PIN_2_IN_FLASH),

        // NUC
        unsignedRow(G::NUC, PropertyIds::SHUTTER_COUNTER, word(0x300), 0xFFFFFFFF, 0, 4294967295.0, MAIN_READ),
        unsignedRow(G::NUC, PropertyIds::TIME_FROM_LAST_NUC_OFFSET_UPDATE, word(0x304), 0x7FF, 0, 2047, MAIN_READ),
        withTwin(enumeration<ShutterUpdateMode>(G::NUC, PropertyIds::NUC_UPDATE_MODE_CURRENT, word(0x308), MAIN_RW),
                 PropertyIds::NUC_UPDATE_MODE_IN_FLASH),
        boolean(G::NUC, PropertyIds::NUC_ENABLE, word(0x30C), ADMIN_WRITE),
        enumeration<InternalShutterState>(G::NUC, PropertyIds::INTERNAL_SHUTTER_POSITION, word(0x314), MAIN_RW),
        enumeration<OnucState>(G::NUC, PropertyIds::SNUC_ENABLE, word(0x318), ADMIN_WRITE),
        withTwin(unsignedRow(G::NUC, PropertyIds::NUC_MAX_PERIOD_CURRENT, word(0x320), 0xFFFF, 120, 7200, MAIN_RW),
                 PropertyIds::NUC_MAX_PERIOD_IN_FLASH),
        boolean(G::NUC, PropertyIds::NUC_UPDATE_MODE_ENABLE, word(0x310), ADMIN_WRITE),
        withTwin(mcp9804(G::NUC, PropertyIds::NUC_ADAPTIVE_THRESHOLD_CURRENT, word(0x324), false, 0.25, 10.0, MAIN_RW),
                 PropertyIds::NUC_ADAPTIVE_THRESHOLD_IN_FLASH),

        // Link and loader: the loader speaks over the UART too, so the live baud rate stays reachable
        // there; its start-up copy only in the main firmware.
        withTwin(enumeration<BaudrateRed640A2>(G::LINK, PropertyIds::UART_BAUDRATE_CURRENT, word(0x400), ANY_RW),
                 PropertyIds::UART_BAUDRATE_IN_FLASH, MAIN_RW),
        boolean(G::LINK, PropertyIds::BOOT_TO_LOADER_IN_FLASH, flashWord(0x000), LOADER_RW),

        // Video; the sixteen palette slots follow the group.
        withTwin(unsignedRow(G::VIDEO, PropertyIds::PALETTE_INDEX_CURRENT, word(0x200), 0xF, 0, 15, MAIN_RW),
                 PropertyIds::PALETTE_INDEX_IN_FLASH),
        boolean(G::VIDEO, PropertyIds::FPS_LOCK, word(0x220), MAIN_READ),
        withPartners(withTwin(enumeration<Framerate>(G::VIDEO, PropertyIds::FRAMERATE_CURRENT, word(0x204), MAIN_RW,
                                                     K::FRAMERATE),
                              PropertyIds::FRAMERATE_IN_FLASH),
                     {PropertyIds::MAX_FRAMERATE_CURRENT}, {PropertyIds::MAX_FRAMERATE_IN_FLASH}),
        withPartners(withTwin(make(G::VIDEO, PropertyIds::IMAGE_FLIP_CURRENT, K::IMAGE_FLIP, word(0x208), MAIN_RW),
                              PropertyIds::IMAGE_FLIP_IN_FLASH),
                     {PropertyIds::FLIP_IMAGE_HORIZONTALLY_CURRENT, PropertyIds::FLIP_IMAGE_VERTICALLY_CURRENT},
                     {PropertyIds::FLIP_IMAGE_HORIZONTALLY_IN_FLASH, PropertyIds::FLIP_IMAGE_VERTICALLY_IN_FLASH}),
        boolean(G::VIDEO, PropertyIds::IMAGE_FREEZE, word(0x20C), MAIN_RW),
        // Gamma in quarter steps in bits 2-6; the maximal amplification in eighth steps in bits 0-5.
        withTwin(fixedPoint(G::VIDEO, PropertyIds::GAMMA_CORRECTION_CURRENT, word(0x634), FixedPointField640{2, 5, 2}, 0.25,
                            4.0, MAIN_RW),
                 PropertyIds::GAMMA_CORRECTION_IN_FLASH),
        withTwin(fixedPoint(G::VIDEO, PropertyIds::MAX_AMPLIFICATION_CURRENT, word(0x638), FixedPointField640{3, 6, 0}, 0.25,
                            4.0, MAIN_RW),
                 PropertyIds::MAX_AMPLIFICATION_IN_FLASH),
        enumeration<ImageGenerator>(G::VIDEO, PropertyIds::TEST_PATTERN, word(0x214), MAIN_RW, K::TEST_PATTERN),
        withTwin(enumeration<VideoFormat>(G::VIDEO, PropertyIds::VIDEO_FORMAT_CURRENT, word(0x210), MAIN_RW, K::VIDEO_FORMAT),
                 PropertyIds::VIDEO_FORMAT_IN_FLASH),
        withTwin(enumeration<VideoStandartHdmi>(G::VIDEO, PropertyIds::VIDEO_STANDARD_HDMI_CURRENT, word(0x240), MAIN_RW),
                 PropertyIds::VIDEO_STANDARD_HDMI_IN_FLASH),
        withTwin(enumeration<VideoStandartCvbs>(G::VIDEO, PropertyIds::VIDEO_STANDARD_CVBS_CURRENT, word(0x244), MAIN_RW),
                 PropertyIds::VIDEO_STANDARD_CVBS_IN_FLASH),
        withTwin(enumeration<ReticleMode>(G::VIDEO, PropertyIds::RETICLE_MODE_CURRENT, word(0x234), MAIN_RW),
                 PropertyIds::RETICLE_MODE_IN_FLASH),
        withTwin(signedRow(G::VIDEO, PropertyIds::RETICLE_SHIFT_X_AXIS_CURRENT, word(0x238), -200, 200, MAIN_RW),
                 PropertyIds::RETICLE_SHIFT_X_AXIS_IN_FLASH),
        withTwin(signedRow(G::VIDEO, PropertyIds::RETICLE_SHIFT_Y_AXIS_CURRENT, word(0x23C), -100, 100, MAIN_RW),
                 PropertyIds::RETICLE_SHIFT_Y_AXIS_IN_FLASH),

        // Bolometer: the manual settings, with their start-up copies, take an admin login.
        unsignedRow(G::BOLOMETER, PropertyIds::BOLOMETER_TEMPERATURE_ADC, word(0x500), 0xFFFF, 0, 65535, MAIN_READ),
        unsignedRow(G::BOLOMETER, PropertyIds::CURRENT_GSK_DAC, word(0x504), 0xFFFF, 7647, 16193, MAIN_READ),
        withTwin(unsignedRow(G::BOLOMETER, PropertyIds::MANUAL_GSK_DAC_CURRENT, word(0x51C), 0xFFFF, 7647, 16193, ADMIN_WRITE),
                 PropertyIds::MANUAL_GSK_DAC_IN_FLASH),
        unsignedRow(G::BOLOMETER, PropertyIds::CURRENT_GFID_DAC, word(0x508), 0xFFFF, 4499, 13044, MAIN_READ),
        withTwin(unsignedRow(G::BOLOMETER, PropertyIds::MANUAL_GFID_DAC_CURRENT, word(0x520), 0xFFFF, 4499, 13044,
                             ADMIN_WRITE),
                 PropertyIds::MANUAL_GFID_DAC_IN_FLASH),
        unsignedRow(G::BOLOMETER, PropertyIds::CURRENT_VOFF_DAC, word(0x50C), 0xFFFF, 0, 16383, MAIN_READ),
        withTwin(unsignedRow(G::BOLOMETER, PropertyIds::MANUAL_VOFF_DAC_CURRENT, word(0x524), 0xFFFF, 0, 16383, ADMIN_WRITE),
                 PropertyIds::MANUAL_VOFF_DAC_IN_FLASH),
        withTwin(unsignedRow(G::BOLOMETER, PropertyIds::MANUAL_T_INT_CURRENT, word(0x52C), 0xFFFF, 1, 650, ADMIN_WRITE),
                 PropertyIds::MANUAL_T_INT_IN_FLASH),
        unsignedRow(G::BOLOMETER, PropertyIds::CURRENT_T_INT, word(0x518), 0xFFFF, 1, 650, MAIN_READ),
        withTwin(enumeration<SensorCintRed640A2>(G::BOLOMETER, PropertyIds::MANUAL_C_INT_CURRENT, word(0x528), ADMIN_WRITE,
                                                 K::CINT),
                 PropertyIds::MANUAL_C_INT_IN_FLASH),
        enumeration<SensorCintRed640A2>(G::BOLOMETER, PropertyIds::CURRENT_C_INT, word(0x514), MAIN_READ, K::CINT),
        make(G::BOLOMETER, PropertyIds::BOLOMETER_TEMPERATURE_IN_CELSIUS, K::BOLOMETER_TEMPERATURE, std::nullopt, MAIN_READ),
        boolean(G::BOLOMETER, PropertyIds::TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT, word(0x510), ADMIN_WRITE),

        // Filters
        withTwin(enumeration<TimeDomainAveraging>(G::FILTERS, PropertyIds::TIME_DOMAIN_AVERAGE_CURRENT, word(0x600), MAIN_RW),
                 PropertyIds::TIME_DOMAIN_AVERAGE_IN_FLASH),
        withTwin(enumeration<ImageEqualizationTypeRed640A2>(G::FILTERS, PropertyIds::IMAGE_EQUALIZATION_TYPE_CURRENT,
                                                            word(0x604), MAIN_RW),
                 PropertyIds::IMAGE_EQUALIZATION_TYPE_IN_FLASH),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::LINEAR_GAIN_WEIGHT_CURRENT, word(0x620), 0xF, 0, 10, MAIN_RW),
                 PropertyIds::LINEAR_GAIN_WEIGHT_IN_FLASH),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::CLIP_LIMIT_CURRENT, word(0x624), 0x7F, 1, 100, MAIN_RW),
                 PropertyIds::CLIP_LIMIT_IN_FLASH),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::PLATEAU_TAIL_REJECTION_CURRENT, word(0x628), 0x3F, 0, 49, MAIN_RW),
                 PropertyIds::PLATEAU_TAIL_REJECTION_IN_FLASH),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::SMART_MEDIAN_THRESHOLD_CURRENT, word(0x630), 0x1F, 0, 31, MAIN_RW),
                 PropertyIds::SMART_MEDIAN_THRESHOLD_IN_FLASH),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_CURRENT, word(0x62C), 0x1F, 0, 31,
                             MAIN_RW),
                 PropertyIds::SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_IN_FLASH),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::AGC_NH_SMOOTHING_CURRENT, word(0x610), 0x7, 0, 4, MAIN_RW),
                 PropertyIds::AGC_NH_SMOOTHING_IN_FLASH),
        withTwin(unsignedRow(G::FILTERS, PropertyIds::PLATEAU_SMOOTHING_CURRENT, word(0x63C), 0x7F, 0, 100, MAIN_RW),
                 PropertyIds::PLATEAU_SMOOTHING_IN_FLASH),
        withPartners(withTwin(make(G::FILTERS, PropertyIds::MGC_CONTRAST_BRIGHTNESS_CURRENT, K::CONBRIGHT, word(0x608),
                                   MAIN_RW),
                              PropertyIds::MGC_CONTRAST_BRIGHTNESS_IN_FLASH),
                     {PropertyIds::MGC_CONTRAST_CURRENT, PropertyIds::MGC_BRIGHTNESS_CURRENT},
                     {PropertyIds::MGC_CONTRAST_IN_FLASH, PropertyIds::MGC_BRIGHTNESS_IN_FLASH}),
        withPartners(make(G::FILTERS, PropertyIds::FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT, K::CONBRIGHT, word(0x60C), MAIN_READ),
                     {PropertyIds::FRAME_BLOCK_MEDIAN_CONTRAST_CURRENT, PropertyIds::FRAME_BLOCK_MEDIAN_BRIGHTNESS_CURRENT}),
        withTwin(boolean(G::FILTERS, PropertyIds::SPATIAL_MEDIAN_FILTER_ENABLE_CURRENT, word(0x614), MAIN_RW),
                 PropertyIds::SPATIAL_MEDIAN_FILTER_ENABLE_IN_FLASH),

        // Dead pixels: the correction switches (the lists come from their own builder, before them).
        boolean(G::DEAD_PIXELS, PropertyIds::DEAD_PIXELS_CORRECTION_ENABLED_FACTORY_CURRENT, word(0x804), ADMIN_WRITE),
        boolean(G::DEAD_PIXELS, PropertyIds::DEAD_PIXELS_CORRECTION_ENABLED_CURRENT, word(0x800), MAIN_RW),
        boolean(G::DEAD_PIXELS, PropertyIds::DEAD_PIXELS_CORRECTION_ENABLED_IN_FLASH, flashWord(0x800), MAIN_RW),

        // Focus, with the lens's serial number and article code at the end of the group.
        enumeration<MotorFocusMode>(G::FOCUS, PropertyIds::MOTOR_FOCUS_MODE, word(0x900), MAIN_RW),
        unsignedRow(G::FOCUS, PropertyIds::CURRENT_MF_POSITION, word(0x904), 0xFFF, 0, 3000, MAIN_READ),
        unsignedRow(G::FOCUS, PropertyIds::TARGET_MF_POSITION, word(0x908), 0xFFF, 0, 3000, MAIN_RW),
        unsignedRow(G::FOCUS, PropertyIds::MAXIMAL_MF_POSITION, word(0x90C), 0xFFF, 0, 3000, ADMIN_WRITE),
        text(G::FOCUS, PropertyIds::LENS_SERIAL_NUMBER, AddressRange{0x00000910, 0x0000092F}, ADMIN_WRITE,
             validateSerialNumber640),
        text(G::FOCUS, PropertyIds::LENS_ARTICLE_NUMBER, AddressRange{0x00000930, 0x0000094F}, ADMIN_WRITE,
             validateLensArticleCode640),

        // Presets; 0xA08-0xA13 serve the preset table query and belong to no property. The lens-range
        // properties follow the group.
        withTwin(unsignedRow(G::PRESETS, PropertyIds::SELECTED_PRESET_INDEX_CURRENT, word(0xA00), 0xFF, 0, 255, MAIN_RW),
                 PropertyIds::SELECTED_PRESET_INDEX_IN_FLASH),
        unsignedRow(G::PRESETS, PropertyIds::CURRENT_PRESET_INDEX, word(0xA04), 0xFF, 0, 255, MAIN_READ),
    };
}

} // namespace

// Every caller gets the same table. The span points into storage that lives until the program
// ends, so it stays valid after the call and the rows are never copied.
std::span<const RegisterRow640> registerMapRed640A2()
{
    // A function-local static is built on the first call only, and the language makes that first
    // initialization run once even when threads call at the same time.
    static const std::vector<RegisterRow640> rows = buildRegisterRowsRed640A2();
    // The vector converts to a span of const rows over its own storage, so callers can read the
    // table but cannot change it.
    return rows;
}

} // namespace core
