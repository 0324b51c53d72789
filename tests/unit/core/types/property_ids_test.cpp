/*
 * Checks the fixed catalogue of property ids: the numbers, names and flags of single constants. It
 * also checks the preset and palette accessors, which map a slot to one id in a contiguous block
 * and throw for slots past the block. It confirms that the catalogue records are the registry's
 * first entries, in order. Two values read before main must already be correct.
 */
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/types/property_ids.h"

namespace {

using core::PropertyId;
using core::PropertyIds;

// Read during this file's static initialisation, whatever runs before it: the constants carry their
// numbers from compile time and the registry builds itself on first use.
const std::string nameReadAtLoad = PropertyIds::FRAMERATE_CURRENT.getName();
// 436 is the index of the last catalogue record, GROUP_SAVE_TRIGGER.
const std::optional<PropertyId> lastReadAtLoad = PropertyId::fromIndex(436);

// getIndex is usable in a constant expression, so STATUS is fixed at 0 at compile time.
static_assert(PropertyIds::STATUS.getIndex() == 0);

TEST(PropertyIdsTest, UsableDuringStaticInitialisation)
{
    EXPECT_EQ(nameReadAtLoad, "FRAMERATE_CURRENT");
    EXPECT_EQ(lastReadAtLoad, PropertyIds::GROUP_SAVE_TRIGGER);
}

TEST(PropertyIdsTest, NumbersAndNamesOfSingles)
{
    struct Case {
        PropertyId id;
        std::uint64_t number;
        const char* name;
    };
    const Case cases[] = {
        {PropertyIds::STATUS, 0, "STATUS"},
        {PropertyIds::MAIN_FIRMWARE_VERSION, 3, "MAIN_FIRMWARE_VERSION"},
        {PropertyIds::AUXILARY_TRIGGER_MODE_CURRENT, 32, "AUXILARY_TRIGGER_MODE_CURRENT"},
        {PropertyIds::FRAMERATE_CURRENT, 42, "FRAMERATE_CURRENT"},
        {PropertyIds::SELECTED_PRESET_INDEX_IN_FLASH, 146, "SELECTED_PRESET_INDEX_IN_FLASH"},
        {PropertyIds::ACTIVE_LENS_RANGE, 387, "ACTIVE_LENS_RANGE"},
        {PropertyIds::BOOT_TO_LOADER_IN_FLASH, 391, "BOOT_TO_LOADER_IN_FLASH"},
        {PropertyIds::DEAD_PIXELS_FACTORY_CURRENT, 424, "DEAD_PIXELS_FACTORY_CURRENT"},
        {PropertyIds::GROUP_SAVE_TRIGGER, 436, "GROUP_SAVE_TRIGGER"},
    };
    // fromIndex of the number must give back the constant, so the compile-time numbers and the
    // registry agree.
    for (const auto& c : cases) {
        EXPECT_EQ(c.id.getIndex(), c.number) << c.name;
        EXPECT_EQ(c.id.getName(), c.name);
        EXPECT_EQ(PropertyId::fromIndex(c.number), c.id) << c.name;
    }
}

TEST(PropertyIdsTest, FlagsOfSingles)
{
    struct Case {
        PropertyId id;
        bool internal;
        bool minimumVersion;
    };
    // The internal and minimum-version flags are independent; each row sets them separately.
    const Case cases[] = {
        {PropertyIds::STATUS, true, false},
        {PropertyIds::MAIN_FIRMWARE_VERSION, false, false},
        {PropertyIds::LED_B_BRIGHTNESS_IN_FLASH, false, false},
        {PropertyIds::AUXILARY_TRIGGER_MODE_CURRENT, false, true},
        {PropertyIds::AUXILARY_TRIGGER_MODE_IN_FLASH, false, true},
        {PropertyIds::IMAGE_FLIP_CURRENT, true, false},
        {PropertyIds::PLATEAU_SMOOTHING_IN_FLASH, false, true},
        {PropertyIds::SHUTTER_COUNTER, true, false},
        {PropertyIds::ALL_VALID_LENS_RANGES, false, false},
        {PropertyIds::BOOT_TO_LOADER_IN_FLASH, true, false},
        {PropertyIds::RETICLE_SHIFT_Y_AXIS_IN_FLASH, false, false},
        {PropertyIds::ADMIN_PUBLIC_KEY, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.id.isInternal(), c.internal) << c.id.getName();
        EXPECT_EQ(c.id.hasMinimumVersion(), c.minimumVersion) << c.id.getName();
    }
}

// Each accessor covers a block of 16, and the blocks follow one another from 147 to 386, between
// SELECTED_PRESET_INDEX_IN_FLASH (146) and ACTIVE_LENS_RANGE (387). For example,
// presetTimestamp(9) is 147 + 9 = 156, named PRESET_10_TIMESTAMP.
TEST(PropertyIdsTest, PresetAccessors)
{
    struct Case {
        std::function<PropertyId(std::uint32_t)> accessor;
        std::string base;
        std::uint64_t first;
        bool internal;
    };
    const Case cases[] = {
        {PropertyIds::presetTimestamp, "TIMESTAMP", 147, false},
        {PropertyIds::presetPresetId, "PRESET_ID", 163, false},
        {PropertyIds::presetGainMatrix, "GAIN_MATRIX", 179, false},
        {PropertyIds::presetOnucMatrix, "ONUC_MATRIX", 195, false},
        {PropertyIds::presetGskTable, "GSK_TABLE", 211, true},
        {PropertyIds::presetGsk, "GSK", 227, true},
        {PropertyIds::presetGfid, "GFID", 243, true},
        {PropertyIds::presetCint, "CINT", 259, true},
        {PropertyIds::presetTint, "TINT", 275, true},
        {PropertyIds::presetVoff, "VOFF", 291, true},
        {PropertyIds::presetIfd, "IFD", 307, true},
        {PropertyIds::presetNfd, "NFD", 323, true},
        {PropertyIds::presetMfd, "MFD", 339, true},
        {PropertyIds::presetSnucTable, "SNUC_TABLE", 355, false},
        {PropertyIds::presetSnucMatrix, "SNUC_MATRIX", 371, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        const struct {
            std::uint32_t index;
            std::string name;
        } probes[] = {{0, "PRESET_1_"}, {8, "PRESET_9_"}, {9, "PRESET_10_"}, {15, "PRESET_16_"}};
        for (const auto& probe : probes) {
            const PropertyId id = c.accessor(probe.index);
            EXPECT_EQ(id.getIndex(), c.first + probe.index);
            EXPECT_EQ(id.getName(), probe.name + c.base);
            EXPECT_EQ(id.isInternal(), c.internal);
            EXPECT_FALSE(id.hasMinimumVersion());
        }
        // Slots past 15, up to UINT32_MAX, throw out_of_range with the message of an array bounds
        // check.
        for (std::uint32_t index : {16u, UINT32_MAX}) {
            try {
                c.accessor(index);
                ADD_FAILURE() << "no error for index " << index;
            } catch (const std::out_of_range& error) {
                EXPECT_STREQ(error.what(), "invalid array<T, N> subscript");
            }
        }
    }
}

// Slots 0 to 13 are factory palettes 1 to 14 and slots 14 and 15 are user palettes 1 and 2. The
// current ids run 392 to 407 and the flash ids 408 to 423, so slot 14 gives 406 and 422. Only
// factory ids in flash are internal.
TEST(PropertyIdsTest, PaletteAccessors)
{
    struct Case {
        std::uint32_t slot;
        std::uint64_t currentNumber;
        std::string currentName;
        std::uint64_t flashNumber;
        std::string flashName;
        bool flashInternal;
    };
    const Case cases[] = {
        {0, 392, "PALETTE_FACTORY_1_CURRENT", 408, "PALETTE_FACTORY_1_IN_FLASH", true},
        {13, 405, "PALETTE_FACTORY_14_CURRENT", 421, "PALETTE_FACTORY_14_IN_FLASH", true},
        {14, 406, "PALETTE_USER_1_CURRENT", 422, "PALETTE_USER_1_IN_FLASH", false},
        {15, 407, "PALETTE_USER_2_CURRENT", 423, "PALETTE_USER_2_IN_FLASH", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        const PropertyId current = PropertyIds::paletteCurrent(c.slot);
        const PropertyId flash = PropertyIds::paletteInFlash(c.slot);
        EXPECT_EQ(current.getIndex(), c.currentNumber);
        EXPECT_EQ(current.getName(), c.currentName);
        EXPECT_FALSE(current.isInternal());
        EXPECT_EQ(flash.getIndex(), c.flashNumber);
        EXPECT_EQ(flash.getName(), c.flashName);
        EXPECT_EQ(flash.isInternal(), c.flashInternal);
    }
    // Both palette accessors throw out_of_range with a vector bounds message for slots past 15.
    for (const auto& accessor : {PropertyIds::paletteCurrent, PropertyIds::paletteInFlash}) {
        for (std::uint32_t slot : {16u, UINT32_MAX}) {
            try {
                accessor(slot);
                ADD_FAILURE() << "no error for slot " << slot;
            } catch (const std::out_of_range& error) {
                EXPECT_STREQ(error.what(), "invalid vector subscript");
            }
        }
    }
}

// The registry's first records are the catalogue: 437 unique names, 229 public, 208 internal, 24 with
// a minimum version, no descriptions.
TEST(PropertyIdsTest, CatalogueTable)
{
    // The records come from the catalogue alone, while the registry may have grown from other
    // tests; only its first records.size() entries are compared.
    const auto records = core::detail::propertyCatalogueRecords();
    ASSERT_EQ(records.size(), 437u);
    EXPECT_EQ(PropertyIds::GROUP_SAVE_TRIGGER.getIndex(), records.size() - 1);
    ASSERT_GE(PropertyId::getIds().size(), records.size());

    std::set<std::string> names;
    std::size_t internal = 0;
    std::size_t minimumVersion = 0;
    for (std::uint64_t k = 0; k < records.size(); ++k) {
        const PropertyId id = PropertyId::getIds()[k];
        EXPECT_EQ(id.getName(), records[k].name);
        EXPECT_EQ(id.getDescription(), "") << id.getName();
        // insert reports false for a name already seen, which marks a duplicate.
        EXPECT_TRUE(names.insert(id.getName()).second) << "duplicate " << id.getName();
        internal += id.isInternal() ? 1 : 0;
        minimumVersion += id.hasMinimumVersion() ? 1 : 0;
    }
    // The public count is derived as 437 - 208 = 229.
    EXPECT_EQ(internal, 208u);
    EXPECT_EQ(records.size() - internal, 229u);
    EXPECT_EQ(minimumVersion, 24u);
}

} // namespace
