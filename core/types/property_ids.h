/*
 * Defines the catalogue once, as the X-macro ZIRUDE_PROPERTY_CATALOGUE, and expands it four times
 * with different row macros. The expansions here produce the PropertyCatalogueSlot numbers, the
 * PropertyIds constants and the per-preset accessors; property_ids.cpp produces the name rows from
 * the same list. Because every expansion walks the same list, an identifier's constant, slot and
 * record share one position. An entry is added only to the macro. Inserting one before the end
 * renumbers every later identifier, including the numbers noted in the table's comments. The FLAGS
 * column only decides a record's two booleans.
 */
#pragma once
// The catalogue of property identifiers: every setting, measurement and calibration table of the
// core models, and a few values derived from them. The catalogue is one table; each identifier's
// number is its position in it, fixed at compile time, so the numbers never depend on the order in
// which source files are linked or initialised, and a constant may be used from any static
// initialiser. The registry (core/types/property_id.h) takes its first records from this table.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/types/property_id.h"

// The catalogue in registration order (the numbers in the comments follow from it):
//   SINGLE(NAME, FLAGS)                              one identifier registered as "NAME"
//   PRESETS(accessor, BASE, FLAGS)                   "PRESET_<n>_BASE" for the presets n = 1 .. 16
//   PALETTES(block, GROUP, COUNT, SUFFIX, FLAGS)     "PALETTE_GROUP_<n>_SUFFIX" for n = 1 .. COUNT
// FLAGS is PUBLIC, INTERNAL (never offered by name to Python) or MINIMUM_VERSION (public, and present
// only from a firmware version the model's property set supplies). Names are spelt exactly as users
// address them, AUXILARY included.
#define ZIRUDE_PROPERTY_CATALOGUE(SINGLE, PRESETS, PALETTES)                   \
    SINGLE(STATUS, INTERNAL)                                         /* 0 */   \
    SINGLE(LOGIN_ROLE, INTERNAL)                                               \
    SINGLE(ERROR, INTERNAL)                                                    \
    SINGLE(MAIN_FIRMWARE_VERSION, PUBLIC)                                      \
    SINGLE(USB_PLUGIN_FIRMWARE_VERSION, PUBLIC)                                \
    SINGLE(USB_PLUGIN_SERIAL_NUMBER, PUBLIC)                                   \
    SINGLE(PLUGIN_TYPE, PUBLIC)                                                \
    SINGLE(MAIN_FIRMWARE_TYPE, PUBLIC)                                         \
    SINGLE(LOADER_FIRMWARE_VERSION, PUBLIC)                                    \
    SINGLE(FPGA_BOARD_TEMPERATURE, INTERNAL)                                   \
    SINGLE(SHUTTER_TEMPERATURE, PUBLIC)                              /* 10 */  \
    SINGLE(SERIAL_NUMBER_CURRENT, PUBLIC)                                      \
    SINGLE(PRODUCTION_DATE, INTERNAL)                                          \
    SINGLE(SERIAL_NUMBER_IN_FLASH, INTERNAL)                                   \
    SINGLE(ARTICLE_NUMBER_CURRENT, PUBLIC)                                     \
    SINGLE(SENSOR_TYPE_CURRENT, PUBLIC)                                        \
    SINGLE(MAX_FRAMERATE_CURRENT, PUBLIC)                                      \
    SINGLE(CORE_TYPE_CURRENT, PUBLIC)                                          \
    SINGLE(FOCUS_TYPE_CURRENT, PUBLIC)                                         \
    SINGLE(DETECTOR_SENSITIVITY_CURRENT, PUBLIC)                               \
    SINGLE(ARTICLE_NUMBER_IN_FLASH, INTERNAL)                        /* 20 */  \
    SINGLE(SENSOR_TYPE_IN_FLASH, INTERNAL)                                     \
    SINGLE(MAX_FRAMERATE_IN_FLASH, INTERNAL)                                   \
    SINGLE(CORE_TYPE_IN_FLASH, INTERNAL)                                       \
    SINGLE(FOCUS_TYPE_IN_FLASH, INTERNAL)                                      \
    SINGLE(DETECTOR_SENSITIVITY_IN_FLASH, INTERNAL)                            \
    SINGLE(LED_R_BRIGHTNESS_CURRENT, PUBLIC)                                   \
    SINGLE(LED_G_BRIGHTNESS_CURRENT, PUBLIC)                                   \
    SINGLE(LED_B_BRIGHTNESS_CURRENT, PUBLIC)                                   \
    SINGLE(LED_R_BRIGHTNESS_IN_FLASH, PUBLIC)                                  \
    SINGLE(LED_G_BRIGHTNESS_IN_FLASH, PUBLIC)                        /* 30 */  \
    SINGLE(LED_B_BRIGHTNESS_IN_FLASH, PUBLIC)                                  \
    SINGLE(AUXILARY_TRIGGER_MODE_CURRENT, MINIMUM_VERSION)                     \
    SINGLE(AUXILARY_TRIGGER_PIN_0_CURRENT, MINIMUM_VERSION)                    \
    SINGLE(AUXILARY_TRIGGER_PIN_1_CURRENT, MINIMUM_VERSION)                    \
    SINGLE(AUXILARY_TRIGGER_PIN_2_CURRENT, MINIMUM_VERSION)                    \
    SINGLE(AUXILARY_TRIGGER_PIN_0_IN_FLASH, MINIMUM_VERSION)                   \
    SINGLE(AUXILARY_TRIGGER_PIN_1_IN_FLASH, MINIMUM_VERSION)                   \
    SINGLE(AUXILARY_TRIGGER_PIN_2_IN_FLASH, MINIMUM_VERSION)                   \
    SINGLE(AUXILARY_TRIGGER_MODE_IN_FLASH, MINIMUM_VERSION)                    \
    SINGLE(PALETTE_INDEX_CURRENT, PUBLIC)                            /* 40 */  \
    SINGLE(PALETTE_INDEX_IN_FLASH, PUBLIC)                                     \
    SINGLE(FRAMERATE_CURRENT, PUBLIC)                                          \
    SINGLE(FRAMERATE_IN_FLASH, PUBLIC)                                         \
    SINGLE(VIDEO_FORMAT_CURRENT, PUBLIC)                                       \
    SINGLE(VIDEO_FORMAT_IN_FLASH, PUBLIC)                                      \
    SINGLE(VIDEO_STANDARD_HDMI_CURRENT, MINIMUM_VERSION)                       \
    SINGLE(VIDEO_STANDARD_HDMI_IN_FLASH, MINIMUM_VERSION)                      \
    SINGLE(VIDEO_STANDARD_CVBS_CURRENT, MINIMUM_VERSION)                       \
    SINGLE(VIDEO_STANDARD_CVBS_IN_FLASH, MINIMUM_VERSION)                      \
    SINGLE(DIGITAL_ZOOM_SCALE_CURRENT, MINIMUM_VERSION)              /* 50 */  \
    SINGLE(DIGITAL_ZOOM_SCALE_IN_FLASH, MINIMUM_VERSION)                       \
    SINGLE(DIGITAL_ZOOM_CENTER_X_CURRENT, MINIMUM_VERSION)                     \
    SINGLE(DIGITAL_ZOOM_CENTER_X_IN_FLASH, MINIMUM_VERSION)                    \
    SINGLE(DIGITAL_ZOOM_CENTER_Y_CURRENT, MINIMUM_VERSION)                     \
    SINGLE(DIGITAL_ZOOM_CENTER_Y_IN_FLASH, MINIMUM_VERSION)                    \
    SINGLE(IMAGE_FLIP_CURRENT, INTERNAL)                                       \
    SINGLE(FLIP_IMAGE_VERTICALLY_CURRENT, PUBLIC)                              \
    SINGLE(FLIP_IMAGE_HORIZONTALLY_CURRENT, PUBLIC)                            \
    SINGLE(IMAGE_FLIP_IN_FLASH, INTERNAL)                                      \
    SINGLE(FLIP_IMAGE_VERTICALLY_IN_FLASH, PUBLIC)                   /* 60 */  \
    SINGLE(FLIP_IMAGE_HORIZONTALLY_IN_FLASH, PUBLIC)                           \
    SINGLE(IMAGE_FREEZE, PUBLIC)                                               \
    SINGLE(TEST_PATTERN, PUBLIC)                                               \
    SINGLE(FPS_LOCK, PUBLIC)                                                   \
    SINGLE(GAMMA_CORRECTION_CURRENT, MINIMUM_VERSION)                          \
    SINGLE(GAMMA_CORRECTION_IN_FLASH, MINIMUM_VERSION)                         \
    SINGLE(MAX_AMPLIFICATION_CURRENT, MINIMUM_VERSION)                         \
    SINGLE(MAX_AMPLIFICATION_IN_FLASH, MINIMUM_VERSION)                        \
    SINGLE(PLATEAU_SMOOTHING_CURRENT, MINIMUM_VERSION)                         \
    SINGLE(PLATEAU_SMOOTHING_IN_FLASH, MINIMUM_VERSION)              /* 70 */  \
    SINGLE(SHUTTER_COUNTER, INTERNAL)                                          \
    SINGLE(TIME_FROM_LAST_NUC_OFFSET_UPDATE, PUBLIC)                           \
    SINGLE(NUC_UPDATE_MODE_CURRENT, PUBLIC)                                    \
    SINGLE(NUC_UPDATE_MODE_IN_FLASH, PUBLIC)                                   \
    SINGLE(NUC_UPDATE_MODE_ENABLE, INTERNAL)                                   \
    SINGLE(NUC_ENABLE, INTERNAL)                                               \
    SINGLE(INTERNAL_SHUTTER_POSITION, PUBLIC)                                  \
    SINGLE(USE_INTERNAL_SHUTTER, INTERNAL)                                     \
    SINGLE(SNUC_ENABLE, INTERNAL)                                              \
    SINGLE(NUC_MAX_PERIOD_CURRENT, PUBLIC)                           /* 80 */  \
    SINGLE(NUC_MAX_PERIOD_IN_FLASH, PUBLIC)                                    \
    SINGLE(NUC_ADAPTIVE_THRESHOLD_CURRENT, PUBLIC)                             \
    SINGLE(NUC_ADAPTIVE_THRESHOLD_IN_FLASH, PUBLIC)                            \
    SINGLE(UART_BAUDRATE_CURRENT, PUBLIC)                                      \
    SINGLE(UART_BAUDRATE_IN_FLASH, PUBLIC)                                     \
    SINGLE(BOLOMETER_TEMPERATURE_ADC, INTERNAL)                                \
    SINGLE(CURRENT_GSK_DAC, INTERNAL)                                          \
    SINGLE(CURRENT_GFID_DAC, INTERNAL)                                         \
    SINGLE(CURRENT_VOFF_DAC, INTERNAL)                                         \
    SINGLE(BOLOMETER_TEMPERATURE_IN_CELSIUS, INTERNAL)               /* 90 */  \
    SINGLE(TEMPERATURE_DRIFT_COMPENSATION_ENABLE_CURRENT, INTERNAL)            \
    SINGLE(CURRENT_C_INT, INTERNAL)                                            \
    SINGLE(CURRENT_T_INT, INTERNAL)                                            \
    SINGLE(MANUAL_GSK_DAC_CURRENT, INTERNAL)                                   \
    SINGLE(MANUAL_GFID_DAC_CURRENT, INTERNAL)                                  \
    SINGLE(MANUAL_VOFF_DAC_CURRENT, INTERNAL)                                  \
    SINGLE(MANUAL_T_INT_CURRENT, INTERNAL)                                     \
    SINGLE(MANUAL_C_INT_CURRENT, INTERNAL)                                     \
    SINGLE(MANUAL_GSK_DAC_IN_FLASH, INTERNAL)                                  \
    SINGLE(MANUAL_GFID_DAC_IN_FLASH, INTERNAL)                       /* 100 */ \
    SINGLE(MANUAL_VOFF_DAC_IN_FLASH, INTERNAL)                                 \
    SINGLE(MANUAL_T_INT_IN_FLASH, INTERNAL)                                    \
    SINGLE(MANUAL_C_INT_IN_FLASH, INTERNAL)                                    \
    SINGLE(BOLOMETER_SERIAL_NUMBER, INTERNAL)                                  \
    SINGLE(INTERLINE_CURRENT, PUBLIC)                                          \
    SINGLE(INTERFRAME_CURRENT, PUBLIC)                                         \
    SINGLE(TIME_DOMAIN_AVERAGE_CURRENT, PUBLIC)                                \
    SINGLE(TIME_DOMAIN_AVERAGE_IN_FLASH, PUBLIC)                               \
    SINGLE(IMAGE_EQUALIZATION_TYPE_CURRENT, PUBLIC)                            \
    SINGLE(IMAGE_EQUALIZATION_TYPE_IN_FLASH, PUBLIC)                 /* 110 */ \
    SINGLE(LINEAR_GAIN_WEIGHT_CURRENT, PUBLIC)                                 \
    SINGLE(CLIP_LIMIT_CURRENT, PUBLIC)                                         \
    SINGLE(PLATEAU_TAIL_REJECTION_CURRENT, PUBLIC)                             \
    SINGLE(SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_CURRENT, PUBLIC)                \
    SINGLE(SMART_MEDIAN_THRESHOLD_CURRENT, PUBLIC)                             \
    SINGLE(LINEAR_GAIN_WEIGHT_IN_FLASH, PUBLIC)                                \
    SINGLE(CLIP_LIMIT_IN_FLASH, PUBLIC)                                        \
    SINGLE(PLATEAU_TAIL_REJECTION_IN_FLASH, PUBLIC)                            \
    SINGLE(SMART_TIME_DOMAIN_AVERAGE_THRESHOLD_IN_FLASH, PUBLIC)               \
    SINGLE(SMART_MEDIAN_THRESHOLD_IN_FLASH, PUBLIC)                  /* 120 */ \
    SINGLE(MGC_CONTRAST_BRIGHTNESS_CURRENT, INTERNAL)                          \
    SINGLE(MGC_CONTRAST_CURRENT, PUBLIC)                                       \
    SINGLE(MGC_BRIGHTNESS_CURRENT, PUBLIC)                                     \
    SINGLE(MGC_CONTRAST_BRIGHTNESS_IN_FLASH, INTERNAL)                         \
    SINGLE(MGC_CONTRAST_IN_FLASH, PUBLIC)                                      \
    SINGLE(MGC_BRIGHTNESS_IN_FLASH, PUBLIC)                                    \
    SINGLE(FRAME_BLOCK_MEDIAN_CONBRIGHT_CURRENT, INTERNAL)                     \
    SINGLE(FRAME_BLOCK_MEDIAN_CONTRAST_CURRENT, PUBLIC)                        \
    SINGLE(FRAME_BLOCK_MEDIAN_BRIGHTNESS_CURRENT, PUBLIC)                      \
    SINGLE(AGC_NH_SMOOTHING_CURRENT, PUBLIC)                         /* 130 */ \
    SINGLE(AGC_NH_SMOOTHING_IN_FLASH, PUBLIC)                                  \
    SINGLE(SPATIAL_MEDIAN_FILTER_ENABLE_CURRENT, PUBLIC)                       \
    SINGLE(SPATIAL_MEDIAN_FILTER_ENABLE_IN_FLASH, PUBLIC)                      \
    SINGLE(DEAD_PIXELS_CORRECTION_ENABLED_FACTORY_CURRENT, PUBLIC)             \
    SINGLE(DEAD_PIXELS_CORRECTION_ENABLED_CURRENT, PUBLIC)                     \
    SINGLE(DEAD_PIXELS_CORRECTION_ENABLED_IN_FLASH, PUBLIC)                    \
    SINGLE(MOTOR_FOCUS_MODE, PUBLIC)                                           \
    SINGLE(CURRENT_MF_POSITION, PUBLIC)                                        \
    SINGLE(TARGET_MF_POSITION, PUBLIC)                                         \
    SINGLE(MAXIMAL_MF_POSITION, INTERNAL)                            /* 140 */ \
    SINGLE(LENS_SERIAL_NUMBER, PUBLIC)                                         \
    SINGLE(LENS_ARTICLE_NUMBER, PUBLIC)                                        \
    SINGLE(AVAILABLE_PRESET_INDEXES, INTERNAL)                                 \
    SINGLE(CURRENT_PRESET_INDEX, INTERNAL)                                     \
    SINGLE(SELECTED_PRESET_INDEX_CURRENT, INTERNAL)                            \
    SINGLE(SELECTED_PRESET_INDEX_IN_FLASH, INTERNAL)                           \
    PRESETS(presetTimestamp, TIMESTAMP, PUBLIC)                      /* 147 */ \
    PRESETS(presetPresetId, PRESET_ID, PUBLIC)                       /* 163 */ \
    PRESETS(presetGainMatrix, GAIN_MATRIX, PUBLIC)                   /* 179 */ \
    PRESETS(presetOnucMatrix, ONUC_MATRIX, PUBLIC)                   /* 195 */ \
    PRESETS(presetGskTable, GSK_TABLE, INTERNAL)                     /* 211 */ \
    PRESETS(presetGsk, GSK, INTERNAL)                                /* 227 */ \
    PRESETS(presetGfid, GFID, INTERNAL)                              /* 243 */ \
    PRESETS(presetCint, CINT, INTERNAL)                              /* 259 */ \
    PRESETS(presetTint, TINT, INTERNAL)                              /* 275 */ \
    PRESETS(presetVoff, VOFF, INTERNAL)                              /* 291 */ \
    PRESETS(presetIfd, IFD, INTERNAL)                                /* 307 */ \
    PRESETS(presetNfd, NFD, INTERNAL)                                /* 323 */ \
    PRESETS(presetMfd, MFD, INTERNAL)                                /* 339 */ \
    PRESETS(presetSnucTable, SNUC_TABLE, PUBLIC)                     /* 355 */ \
    PRESETS(presetSnucMatrix, SNUC_MATRIX, PUBLIC)                   /* 371 */ \
    SINGLE(ACTIVE_LENS_RANGE, PUBLIC)                                /* 387 */ \
    SINGLE(SELECTED_LENS_RANGE_CURRENT, PUBLIC)                                \
    SINGLE(SELECTED_LENS_RANGE_IN_FLASH, PUBLIC)                               \
    SINGLE(ALL_VALID_LENS_RANGES, PUBLIC)                            /* 390 */ \
    SINGLE(BOOT_TO_LOADER_IN_FLASH, INTERNAL)                                  \
    PALETTES(paletteFactoryCurrent, FACTORY, 14, CURRENT, PUBLIC)    /* 392 */ \
    PALETTES(paletteUserCurrent, USER, 2, CURRENT, PUBLIC)           /* 406 */ \
    PALETTES(paletteFactoryInFlash, FACTORY, 14, IN_FLASH, INTERNAL) /* 408 */ \
    PALETTES(paletteUserInFlash, USER, 2, IN_FLASH, PUBLIC)          /* 422 */ \
    SINGLE(DEAD_PIXELS_FACTORY_CURRENT, PUBLIC)                      /* 424 */ \
    SINGLE(DEAD_PIXELS_FACTORY_IN_FLASH, PUBLIC)                               \
    SINGLE(DEAD_PIXELS_CURRENT, PUBLIC)                                        \
    SINGLE(DEAD_PIXELS_IN_FLASH, PUBLIC)                                       \
    SINGLE(RETICLE_MODE_CURRENT, PUBLIC)                                       \
    SINGLE(RETICLE_MODE_IN_FLASH, PUBLIC)                                      \
    SINGLE(RETICLE_SHIFT_X_AXIS_CURRENT, PUBLIC)                     /* 430 */ \
    SINGLE(RETICLE_SHIFT_X_AXIS_IN_FLASH, PUBLIC)                              \
    SINGLE(RETICLE_SHIFT_Y_AXIS_CURRENT, PUBLIC)                               \
    SINGLE(RETICLE_SHIFT_Y_AXIS_IN_FLASH, PUBLIC)                              \
    SINGLE(ADMIN_PUBLIC_KEY, INTERNAL)                                         \
    SINGLE(GROUP_DIRTY_FLAGS, INTERNAL)                                        \
    SINGLE(GROUP_SAVE_TRIGGER, INTERNAL)

namespace core {

namespace detail {

// A single width serves the enum's preset blocks, the PRESETS rows in property_ids.cpp and
// PRESET_COUNT. The blocks therefore start 16 apart: TIMESTAMP at 147, PRESET_ID at 163. Changing
// the width renumbers every identifier from the first PRESETS row on, and the table's text still
// says 1 .. 16.
inline constexpr std::uint32_t presetBlockSize = 16;

// Each identifier's number, and the first number of each numbered block.
enum class PropertyCatalogueSlot : std::uint64_t {
// A single row takes the next number in sequence: STATUS is 0 and LOGIN_ROLE is 1.
#define ZIRUDE_SLOT_SINGLE(name, flags) name,
// The Last_ enumerator pins the block's final number, so the next enumerator continues one past
// the block. For example, presetTimestamp is 147, presetTimestampLast_ is 162 and presetPresetId
// is 163. The accessor-named enumerator is the block's first number, and presetAt adds the offset
// to it.
#define ZIRUDE_SLOT_PRESETS(accessor, base, flags) accessor, accessor##Last_ = accessor + presetBlockSize - 1,
// Palettes follow the same scheme with the row's own count: paletteFactoryCurrent runs from 392 to
// paletteFactoryCurrentLast_ at 405, then paletteUserCurrent is 406. The parentheses keep a count
// written as an expression whole inside the sum.
#define ZIRUDE_SLOT_PALETTES(block, group, count, suffix, flags) block, block##Last_ = block + (count) - 1,
    // After this expansion, END_ equals the total number of catalogue records. property_ids.cpp
    // checks it against the count of its own rows.
    ZIRUDE_PROPERTY_CATALOGUE(ZIRUDE_SLOT_SINGLE, ZIRUDE_SLOT_PRESETS, ZIRUDE_SLOT_PALETTES)
#undef ZIRUDE_SLOT_SINGLE
#undef ZIRUDE_SLOT_PRESETS
#undef ZIRUDE_SLOT_PALETTES
    END_
};

// The catalogue's records in registration order, as the registry takes them on first use.
std::vector<PropertyIdInfo> propertyCatalogueRecords();

} // namespace detail

// The catalogue's constants and accessors. Single identifiers are constants named like their
// registered names (PropertyIds::FRAMERATE_CURRENT is "FRAMERATE_CURRENT"); the per-preset and the
// palette identifiers are reached through their accessors.
class PropertyIds {
public:
    // The class holds only static members and is never instantiated.
    PropertyIds() = delete;

    // Tied to presetBlockSize so that the accessors' bound cannot drift from the enum's block
    // width.
    static constexpr std::uint32_t PRESET_COUNT = detail::presetBlockSize;
    // Not derived from the PALETTES rows. The static_asserts in property_ids.cpp check that each
    // factory block plus its user block, for current and for in-flash, adds up to this value.
    static constexpr std::uint32_t PALETTE_SLOT_COUNT = 16;

// Builds a constexpr PropertyId from the enumerator through the private constructor, which
// PropertyId opens to this class by friendship. No registry record is consulted, so the constant
// works in constant expressions and in any static initialiser. Its name and flags are read from
// the registry only when asked for.
#define ZIRUDE_CONSTANT_SINGLE(name, flags) \
    static constexpr PropertyId name{static_cast<std::uint64_t>(detail::PropertyCatalogueSlot::name)};
// Blocks get no constants, so a numbered preset is reached only through its generated accessor.
#define ZIRUDE_CONSTANT_PRESETS(accessor, base, flags)
// Palettes also expand to nothing here. paletteCurrent and paletteInFlash cover both palette
// groups through one slot number.
#define ZIRUDE_CONSTANT_PALETTES(block, group, count, suffix, flags)
    // Yields one constant for each SINGLE row, 165 for the table as it stands.
    ZIRUDE_PROPERTY_CATALOGUE(ZIRUDE_CONSTANT_SINGLE, ZIRUDE_CONSTANT_PRESETS, ZIRUDE_CONSTANT_PALETTES)
#undef ZIRUDE_CONSTANT_SINGLE
#undef ZIRUDE_CONSTANT_PRESETS
#undef ZIRUDE_CONSTANT_PALETTES

    // The identifier of preset presetIndex + 1 (presetTimestamp(0) is PRESET_1_TIMESTAMP). An index of
    // PRESET_COUNT or more throws std::out_of_range("invalid array<T, N> subscript").
#define ZIRUDE_ACCESSOR_SINGLE(name, flags)
#define ZIRUDE_ACCESSOR_PRESETS(accessor, base, flags) \
    static PropertyId accessor(std::uint32_t presetIndex) \
    { \
        return presetAt(detail::PropertyCatalogueSlot::accessor, presetIndex); \
    }
#define ZIRUDE_ACCESSOR_PALETTES(block, group, count, suffix, flags)
    ZIRUDE_PROPERTY_CATALOGUE(ZIRUDE_ACCESSOR_SINGLE, ZIRUDE_ACCESSOR_PRESETS, ZIRUDE_ACCESSOR_PALETTES)
#undef ZIRUDE_ACCESSOR_SINGLE
#undef ZIRUDE_ACCESSOR_PRESETS
#undef ZIRUDE_ACCESSOR_PALETTES

    // The palette of a slot, in effect or in flash: slots 0 to 13 are the factory palettes 1 to 14,
    // slots 14 and 15 the user palettes 1 and 2. A slot of PALETTE_SLOT_COUNT or more throws
    // std::out_of_range("invalid vector subscript").
    static PropertyId paletteCurrent(std::uint32_t slot);
    // Flags differ by block. The in-flash factory block is INTERNAL, while the in-flash user block
    // and both current blocks are PUBLIC. So slot 3 here names an internal identifier and slot 14
    // a public one.
    static PropertyId paletteInFlash(std::uint32_t slot);

    // Registers "PRESET_<n>_<baseName>" for n = 1 .. 16, in that order, internal or public, with an
    // empty description; element n - 1 holds preset n. The catalogue's own preset identifiers are
    // reached through the accessors above.
    static std::array<PropertyId, PRESET_COUNT> buildPresetPropertyIds(std::string_view baseName, bool internal);

private:
    // Shared by every generated accessor. first is the block's opening enumerator, and the
    // bounds-checked presetIndex is added to its number, so the result stays inside that block.
    static PropertyId presetAt(detail::PropertyCatalogueSlot first, std::uint32_t presetIndex);
};

} // namespace core
