#pragma once
// The calibration tables of a preset of the 1280-class core, "/presets/{index}/{file}": flat arrays
// of little-endian 16-bit words without a header. The gain and SNUC matrices hold one word per pixel
// in units of 2^-14; the GSK table holds its words unchanged; the SNUC scale table holds each
// (lower, upper) pair as the signed lower bound and width in quarter units. Writers check every
// element before anything is sent, so a refused value leaves the core's file untouched.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/progress_controller.h"
#include "core/base/result.h"
#include "core/connection/device_interface.h"
#include "core/types/gsk_table.h"
#include "core/types/nuc_matrix.h"
#include "core/types/snuc_matrix.h"
#include "core/types/snuc_table.h"

namespace core {

inline constexpr std::size_t PRESET_MATRIX_WORDS = 1280 * 1024;
inline constexpr std::size_t PRESET_TABLE_ENTRIES = 256;

// "/presets/{index}/{file}".
std::string presetFilePath(unsigned int presetIndex, std::string_view fileName);

// The whole file as `wordCount` words under a progress sub-task "reading {path}" counting bytes;
// "Invalid preset file size!" when the file holds other than twice that many bytes.
ValueResult<std::vector<std::uint16_t>> readPresetFile(connection::IDeviceInterface* device, const std::string& path,
                                                       std::size_t wordCount, ProgressController progress);
// The words as the whole file under a sub-task "writing {path}"; a failed write is repeated once
// after the preset directory was made to exist.
VoidResult writePresetFile(connection::IDeviceInterface* device, const std::string& path,
                           std::span<const std::uint16_t> words, ProgressController progress);

// "Invalid preset value size!" ("{name} size: {} expected: {}") unless count equals expected.
VoidResult checkPresetValueSize(std::size_t count, std::size_t expected, std::string_view name);
// round(value * scale), halves away from zero, as an unsigned word; "Invalid preset value!" for a
// product that is not finite, "Preset value out of range!" outside 0..65535.
ValueResult<std::uint16_t> checkPresetValueRange(float value, float scale);

ValueResult<NucMatrix> readGainMatrixFile(connection::IDeviceInterface* device, unsigned int presetIndex,
                                          ProgressController progress);
ValueResult<SnucMatrix> readSnucMatrixFile(connection::IDeviceInterface* device, unsigned int presetIndex,
                                           ProgressController progress);
ValueResult<GskTable> readGskTableFile(connection::IDeviceInterface* device, unsigned int presetIndex,
                                       ProgressController progress);
ValueResult<SnucTable> readSnucTableFile(connection::IDeviceInterface* device, unsigned int presetIndex,
                                         ProgressController progress);

VoidResult writeGainMatrixFile(connection::IDeviceInterface* device, unsigned int presetIndex, const NucMatrix& matrix,
                               ProgressController progress);
VoidResult writeSnucMatrixFile(connection::IDeviceInterface* device, unsigned int presetIndex,
                               const SnucMatrix& matrix, ProgressController progress);
VoidResult writeGskTableFile(connection::IDeviceInterface* device, unsigned int presetIndex, const GskTable& table,
                             ProgressController progress);
VoidResult writeSnucTableFile(connection::IDeviceInterface* device, unsigned int presetIndex, const SnucTable& table,
                              ProgressController progress);

// The bytes of a table file as `wordCount` little-endian words; "Invalid preset file size!" ("path: {}
// size: {} expected: {}") unless there are exactly twice that many bytes.
ValueResult<std::vector<std::uint16_t>> decodePresetWords(std::span<const std::uint8_t> bytes, std::size_t wordCount,
                                                          const std::string& path);

// The conversions between stored words and values, for callers that hold the words already (the
// fuzz target, tests). The readers above are these applied to the file's words.
NucMatrix gainMatrixFromWords(std::span<const std::uint16_t> words);
ValueResult<SnucMatrix> snucMatrixFromWords(std::span<const std::uint16_t> words);
SnucTable snucTableFromWords(std::span<const std::uint16_t> words);

} // namespace core
