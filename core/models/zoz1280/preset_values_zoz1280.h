#pragma once
// The checks and texts of the preset properties of the 1280-class core, and the decoding of its
// register of present presets. Pure functions; the property set binds them into its value objects,
// which run the checks on values to be written and on values read alike.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/result.h"
#include "core/types/gsk_table.h"
#include "core/types/nuc_matrix.h"
#include "core/types/preset_id.h"
#include "core/types/snuc_matrix.h"
#include "core/types/snuc_table.h"

namespace core {

// The core keeps presets 0 to 7.
inline constexpr unsigned int PRESET_COUNT_ZOZ1280 = 8;

// Every preset index whose bit is set in the word, ascending; bits 8 to 31 name no preset.
std::vector<unsigned int> presetIndexesFromWord(std::uint32_t word);

// "0, 2, 5" ("" for none).
std::string formatPresetIndexes(const std::vector<unsigned int>& indexes);
// "Lens: {}, LensVariant: {}, Version: {}, Name: {}" with the fields' display texts (a field outside
// its table shows its number).
std::string formatPresetId(const PresetId& preset);
// "Table size: {}" with the element count, never the values (the matrices share the 640-class
// cores' "Matrix size: {}").
std::string formatTableSize(const GskTable& table);
std::string formatTableSize(const SnucTable& table);

// 1280 x 1024 values, else "Invalid matrix!" ("size: {} expected: {}").
VoidResult validatePresetMatrix(const NucMatrix& matrix);
VoidResult validatePresetMatrix(const SnucMatrix& matrix);
// 256 values, else "Invalid table!"; then the first value above 1023 gives "GSK value out of range!"
// ("value: {} min: 0 max: 1023").
VoidResult validatePresetGskTable(const GskTable& table);
// 256 pairs, else "Invalid table!"; the pairs themselves are judged by the file writer.
VoidResult validatePresetSnucTable(const SnucTable& table);

} // namespace core
