/*
 * Turns the catalogue table into registry records, and block positions into identifiers. The
 * X-macro is expanded once more into catalogueRows, one row per single identifier or block.
 * propertyCatalogueRecords walks those rows in the same order as the enum, so record k carries the
 * name of the enumerator numbered k; the static_asserts check that the counts agree. The accessors
 * never touch the registry: each adds a checked offset to a block's first number and wraps the sum
 * in a PropertyId.
 */
#include "core/types/property_ids.h"

#include <string>
#include <utility>

#include "core/base/standard_errors.h"

namespace core {

namespace {

using Slot = detail::PropertyCatalogueSlot;

// Bit values spelt as in the catalogue's FLAGS column. PUBLIC sets neither bit, so both record
// booleans come out false; MINIMUM_VERSION alone leaves the identifier public.
struct Flag {
    static constexpr unsigned PUBLIC = 0;
    static constexpr unsigned INTERNAL = 1;
    static constexpr unsigned MINIMUM_VERSION = 2;
};

// One row of the catalogue: a single identifier (count 0, the whole name in `prefix`) or a block of
// `count` identifiers named prefix + n + suffix for n = 1 .. count.
struct CatalogueRow {
    std::string_view prefix;
    std::uint32_t count;
    std::string_view suffix;
    unsigned flags;
};

// Each row carries its flags to every identifier it expands to. The TIMESTAMP row, for example,
// becomes {"PRESET_", 16, "_TIMESTAMP"}.
constexpr CatalogueRow catalogueRows[] = {
#define ZIRUDE_ROW_SINGLE(name, flags) {#name, 0, {}, Flag::flags},
#define ZIRUDE_ROW_PRESETS(accessor, base, flags) {"PRESET_", detail::presetBlockSize, "_" #base, Flag::flags},
#define ZIRUDE_ROW_PALETTES(block, group, count, suffix, flags) \
    {"PALETTE_" #group "_", count, "_" #suffix, Flag::flags},
    ZIRUDE_PROPERTY_CATALOGUE(ZIRUDE_ROW_SINGLE, ZIRUDE_ROW_PRESETS, ZIRUDE_ROW_PALETTES)
#undef ZIRUDE_ROW_SINGLE
#undef ZIRUDE_ROW_PRESETS
#undef ZIRUDE_ROW_PALETTES
};

// Counts 1 for each single row and count for each block. It is constexpr so that the static_assert
// below can compare it with END_, which is 437 for the table as it stands.
constexpr std::uint64_t catalogueSize()
{
    std::uint64_t size = 0;
    for (const auto& row : catalogueRows) {
        size += row.count == 0 ? 1 : row.count;
    }
    return size;
}

constexpr std::uint64_t number(Slot slot)
{
    return static_cast<std::uint64_t>(slot);
}

// The records and the constants' numbers come from the same list; this keeps them in step.
static_assert(catalogueSize() == number(Slot::END_));

constexpr std::uint64_t blockSize(Slot first, Slot last)
{
    return number(last) - number(first) + 1;
}

// Block sizes are measured from the enumerators: 14 + 2 for the current pair and again for the
// in-flash pair. Resizing a PALETTES row without also changing PALETTE_SLOT_COUNT stops the build.
static_assert(blockSize(Slot::paletteFactoryCurrent, Slot::paletteFactoryCurrentLast_) +
                  blockSize(Slot::paletteUserCurrent, Slot::paletteUserCurrentLast_) ==
              PropertyIds::PALETTE_SLOT_COUNT);
static_assert(blockSize(Slot::paletteFactoryInFlash, Slot::paletteFactoryInFlashLast_) +
                  blockSize(Slot::paletteUserInFlash, Slot::paletteUserInFlashLast_) ==
              PropertyIds::PALETTE_SLOT_COUNT);

std::string numberedName(std::string_view prefix, std::uint32_t number, std::string_view suffix)
{
    std::string name(prefix);
    name += std::to_string(number);
    name += suffix;
    return name;
}

// The number of a palette slot: the factory block first, then the user block.
std::uint64_t paletteNumber(Slot factoryFirst, Slot factoryLast, Slot userFirst, Slot userLast, std::uint32_t slot)
{
    const std::uint64_t factoryCount = blockSize(factoryFirst, factoryLast);
    // Example: slot 3 of the current pair gives 392 + 3 = 395, which is PALETTE_FACTORY_4_CURRENT.
    // Slot 14 falls through to the user block.
    if (slot < factoryCount) {
        return number(factoryFirst) + slot;
    }
    // This line is reached only with slot >= factoryCount, so the subtraction cannot wrap. Slot 14
    // gives 406 + 0, PALETTE_USER_1_CURRENT. Slot 16 leaves 2, which is not below 2, so it throws.
    if (slot - factoryCount < blockSize(userFirst, userLast)) {
        return number(userFirst) + (slot - factoryCount);
    }
    throwInvalidVectorSubscript();
}

} // namespace

std::vector<PropertyIdInfo> detail::propertyCatalogueRecords()
{
    std::vector<PropertyIdInfo> records;
    records.reserve(catalogueSize());
    for (const auto& row : catalogueRows) {
        const bool internal = (row.flags & Flag::INTERNAL) != 0;
        const bool minimumVersion = (row.flags & Flag::MINIMUM_VERSION) != 0;
        if (row.count == 0) {
            records.push_back({std::string(row.prefix), {}, minimumVersion, internal});
            continue;
        }
        // Names count from 1, so element n - 1 of a block holds preset or palette n.
        for (std::uint32_t n = 1; n <= row.count; ++n) {
            records.push_back({numberedName(row.prefix, n, row.suffix), {}, minimumVersion, internal});
        }
    }
    return records;
}

PropertyId PropertyIds::presetAt(detail::PropertyCatalogueSlot first, std::uint32_t presetIndex)
{
    // Example: presetGainMatrix(2) is 179 + 2 = 181, which is PRESET_3_GAIN_MATRIX. An index of 16
    // or more throws before any PropertyId is built.
    if (presetIndex >= PRESET_COUNT) {
        throwInvalidArraySubscript();
    }
    return PropertyId(number(first) + presetIndex);
}

PropertyId PropertyIds::paletteCurrent(std::uint32_t slot)
{
    return PropertyId(paletteNumber(Slot::paletteFactoryCurrent, Slot::paletteFactoryCurrentLast_,
                                    Slot::paletteUserCurrent, Slot::paletteUserCurrentLast_, slot));
}

PropertyId PropertyIds::paletteInFlash(std::uint32_t slot)
{
    return PropertyId(paletteNumber(Slot::paletteFactoryInFlash, Slot::paletteFactoryInFlashLast_,
                                    Slot::paletteUserInFlash, Slot::paletteUserInFlashLast_, slot));
}

std::array<PropertyId, PropertyIds::PRESET_COUNT> PropertyIds::buildPresetPropertyIds(std::string_view baseName,
                                                                                      bool internal)
{
    const std::string suffix = "_" + std::string(baseName);
    // Each call appends a record to the registry, so these identifiers are numbered after the
    // catalogue and after anything registered earlier. Calling twice with one baseName gives a
    // second, distinct set. hasMinimumVersion is always false here.
    const auto make = [&](std::uint32_t presetNumber) {
        return PropertyId::registerPropertyId(numberedName("PRESET_", presetNumber, suffix), {}, false, internal);
    };
    // A braced list evaluates its elements in order, so the presets register as 1, 2, ... 16.
    return [&]<std::uint32_t... I>(std::integer_sequence<std::uint32_t, I...>) {
        return std::array<PropertyId, PRESET_COUNT>{make(I + 1)...};
    }(std::make_integer_sequence<std::uint32_t, PRESET_COUNT>{});
}

} // namespace core
