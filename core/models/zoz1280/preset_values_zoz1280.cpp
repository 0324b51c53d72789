/*
 * Formats preset indexes and preset identities as text, and checks tables and matrices before they
 * are written. A preset word is a bit mask in which bit n marks preset n. The validators compare
 * sizes with the constants of preset_table_file.h. Only the GSK check also looks at the values,
 * limiting each one to 1023.
 */
#include "core/models/zoz1280/preset_values_zoz1280.h"

#include <algorithm>

#include "core/base/format.h"
#include "core/models/zoz1280/preset_table_file.h"
#include "core/types/enum_display_text.h"

namespace core {

namespace {

// The largest GSK value accepted by validatePresetGskTable.
constexpr std::uint16_t GSK_VALUE_MAX = 1023;

VoidResult countError(const char* message, std::size_t count, std::size_t expected)
{
    return VoidResult::createError(message, format("size: {} expected: {}", count, expected));
}

} // namespace

std::vector<unsigned int> presetIndexesFromWord(std::uint32_t word)
{
    std::vector<unsigned int> indexes;
    // Only bits below PRESET_COUNT_ZOZ1280 are examined, and higher bits are ignored. Indexes come
    // out in ascending order: the word 0b1011 gives 0, 1, 3.
    for (unsigned int index = 0; index < PRESET_COUNT_ZOZ1280; ++index) {
        // Shift binds tighter than &, so this reads as (word >> index) & 1.
        if ((word >> index & 1u) != 0) {
            indexes.push_back(index);
        }
    }
    return indexes;
}

std::string formatPresetIndexes(const std::vector<unsigned int>& indexes)
{
    std::string text;
    for (const unsigned int index : indexes) {
        // A separator goes only between items: {0, 1, 3} becomes "0, 1, 3", and an empty list
        // gives an empty string.
        if (!text.empty()) {
            text += ", ";
        }
        text += format("{}", index);
    }
    return text;
}

std::string formatPresetId(const PresetId& preset)
{
    return format("Lens: {}, LensVariant: {}, Version: {}, Name: {}", displayTextOrNumber(Lens::nameTable, preset.lens),
                  displayTextOrNumber(LensVariant::nameTable, preset.lensVariant),
                  displayTextOrNumber(PresetVersion::nameTable, preset.presetVersion),
                  displayTextOrNumber(Range::nameTable, preset.range));
}

std::string formatTableSize(const GskTable& table)
{
    return format("Table size: {}", table.values.size());
}

std::string formatTableSize(const SnucTable& table)
{
    return format("Table size: {}", table.pairs.size());
}

VoidResult validatePresetMatrix(const NucMatrix& matrix)
{
    if (matrix.values.size() != PRESET_MATRIX_WORDS) {
        return countError("Invalid matrix!", matrix.values.size(), PRESET_MATRIX_WORDS);
    }
    return VoidResult::createOk();
}

VoidResult validatePresetMatrix(const SnucMatrix& matrix)
{
    if (matrix.values.size() != PRESET_MATRIX_WORDS) {
        return countError("Invalid matrix!", matrix.values.size(), PRESET_MATRIX_WORDS);
    }
    return VoidResult::createOk();
}

VoidResult validatePresetGskTable(const GskTable& table)
{
    if (table.values.size() != PRESET_TABLE_ENTRIES) {
        return countError("Invalid table!", table.values.size(), PRESET_TABLE_ENTRIES);
    }
    // find_if stops at the first value above 1023, and that value is the one reported.
    const auto bad = std::find_if(table.values.begin(), table.values.end(),
                                  [](std::uint16_t value) { return value > GSK_VALUE_MAX; });
    if (bad != table.values.end()) {
        return VoidResult::createError("GSK value out of range!",
                                       format("value: {} min: 0 max: {}", *bad, GSK_VALUE_MAX));
    }
    return VoidResult::createOk();
}

VoidResult validatePresetSnucTable(const SnucTable& table)
{
    // Only the pair count is checked; the bounds inside each pair are not examined here.
    if (table.pairs.size() != PRESET_TABLE_ENTRIES) {
        return countError("Invalid table!", table.pairs.size(), PRESET_TABLE_ENTRIES);
    }
    return VoidResult::createOk();
}

} // namespace core
