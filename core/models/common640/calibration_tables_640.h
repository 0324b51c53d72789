#pragma once
// The calibration tables of a 640-class preset in device flash: gain, offset and SNUC matrices (one
// 16-bit word per pixel), the SNUC scale table (one 32-bit word per pair) and the GSK table (16-bit
// words). Here are the word conversions, the value checks, the progress readers and writers, and
// the builders that make one property for a table at an address the core has named. The property
// set registers what the builders return.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/adapters/property_adapter_value_device.h"
#include "core/base/result.h"
#include "core/models/common640/adapter_builders_640.h"
#include "core/types/address_range.h"
#include "core/types/gsk_table.h"
#include "core/types/nuc_matrix.h"
#include "core/types/snuc_matrix.h"
#include "core/types/snuc_table.h"

namespace core {

inline constexpr std::size_t MATRIX_ELEMENTS_640 = 640 * 480;
inline constexpr std::uint32_t MATRIX_BYTES_640 = MATRIX_ELEMENTS_640 * 2;
inline constexpr std::size_t SNUC_TABLE_PAIRS_640 = 256;
inline constexpr std::uint32_t SNUC_TABLE_BYTES_640 = SNUC_TABLE_PAIRS_640 * 4;
inline constexpr std::size_t GSK_TABLE_VALUES_640 = 256;
inline constexpr std::uint32_t GSK_TABLE_BYTES_640 = GSK_TABLE_VALUES_640 * 2;
inline constexpr std::uint16_t GSK_VALUE_MIN_640 = 7647;
inline constexpr std::uint16_t GSK_VALUE_MAX_640 = 16193;

// Word conversions. Rounding is half away from zero. Every refusal is "Invalid value!" with the
// value and its limits; a NaN is refused too, since it has no word that means "no value".
// Gain: w / 16384, 0 to 4 (4 itself stores the largest word).
ValueResult<float> gainMatrixValueFromRaw(std::uint16_t word);
ValueResult<std::uint16_t> gainMatrixValueToRaw(float value);
// Offset: whole numbers -32768 to 32767.
ValueResult<float> offsetMatrixValueFromRaw(std::int16_t word);
ValueResult<std::int16_t> offsetMatrixValueToRaw(float value);
// SNUC weight: w / 16384, 0 to 1; a word above 16384 is no weight.
ValueResult<float> snucMatrixValueFromRaw(std::uint16_t word);
ValueResult<std::uint16_t> snucMatrixValueToRaw(float value);
// Signed SNUC correction (the Red640A2's): w / 16384, written from -0.5 up to 8191 / 16384. Every
// word reads, even those the writer refuses, so a matrix read back may not be writable unchanged.
ValueResult<float> signedSnucMatrixValueFromRaw(std::int16_t word);
ValueResult<std::int16_t> signedSnucMatrixValueToRaw(float value);
// SNUC scale pair: bits 0-15 lower, bits 16-31 upper - lower, both signed quarter units.
ValueResult<std::pair<float, float>> snucTableEntryFromRaw(std::uint32_t word);
ValueResult<std::uint32_t> validateSnucTableEntry(const std::pair<float, float>& entry);

// The inclusive range of a table of `size` bytes at the address; {address, address} when it would
// pass the end of the address space (the builders refuse such an address).
AddressRange tableRange640(std::uint32_t address, std::uint32_t size);

// The checks run before a write task is made, and the texts shown for a table.
VoidResult validateNucMatrix640(const NucMatrix& matrix);
VoidResult validateSnucMatrix640(const SnucMatrix& matrix);
// The count alone: signed SNUC values are judged by the writer's conversion.
VoidResult validateSnucMatrixSize640(const SnucMatrix& matrix);
VoidResult validateSnucTable640(const SnucTable& table);
VoidResult validateGskTable640(const GskTable& table);
std::string nucMatrixText(const NucMatrix& matrix);
std::string snucMatrixText(const SnucMatrix& matrix);
std::string snucTableText(const SnucTable& table);
std::string gskTableText(const GskTable& table);

template <typename W>
using WordToFloat640 = std::function<ValueResult<float>(W)>;
template <typename W>
using FloatToWord640 = std::function<ValueResult<W>(float)>;

using SnucMatrixCheck640 = VoidResult (*)(const SnucMatrix&);

// Matrix M (NucMatrix or SnucMatrix) of words W (16-bit, signed or not; the device interface gives
// them the link's byte order). The reader counts bytes on a sub-task "reading <name>" and returns no
// partial matrix and none of another size; the writer converts every value before it sends
// anything, then counts bytes on "writing <name>".
template <typename M, typename W>
typename PropertyAdapterValueDevice<M>::ProgressReader createMatrixReader640(const AddressRange& range,
                                                                             const std::string& name,
                                                                             const WordToFloat640<W>& fromWord);
template <typename M, typename W>
typename PropertyAdapterValueDevice<M>::ProgressWriter createMatrixWriter640(const AddressRange& range,
                                                                             const std::string& name,
                                                                             const FloatToWord640<W>& toWord);
PropertyAdapterValueDevice<SnucTable>::ProgressReader createSnucTableReader640(const AddressRange& range,
                                                                                const std::string& name);
PropertyAdapterValueDevice<SnucTable>::ProgressWriter createSnucTableWriter640(const AddressRange& range,
                                                                                const std::string& name);
RegisterReader<GskTable> createGskTableReader640(const AddressRange& range);
RegisterWriter<GskTable> createGskTableWriter640(const AddressRange& range);

// Judges a table's range before anything is registered (in flash, overlapping no other adapter); an
// empty check accepts every range.
using AddressCheck640 = std::function<VoidResult(const AddressRange&)>;

// The builders: the range from the address (an address whose table would pass the end of the
// address space is refused), the check (its error returned unchanged), then the value with its check
// and text and the adapter. Matrices and the SNUC table are read and written
// with the main firmware in either login; the GSK table is written by the admin only.
template <typename W>
ValueResult<ValueAdapterPair> makeNucMatrixAdapter640(const BuilderContext640& context, PropertyId id,
                                                      std::uint32_t address, const std::string& name,
                                                      const WordToFloat640<W>& fromWord,
                                                      const FloatToWord640<W>& toWord, const AddressCheck640& check);
template <typename W>
ValueResult<ValueAdapterPair> makeSnucMatrixAdapter640(const BuilderContext640& context, PropertyId id,
                                                       std::uint32_t address, const std::string& name,
                                                       const WordToFloat640<W>& fromWord,
                                                       const FloatToWord640<W>& toWord, const AddressCheck640& check,
                                                       SnucMatrixCheck640 validator = validateSnucMatrix640);
ValueResult<ValueAdapterPair> makeSnucTableAdapter640(const BuilderContext640& context, PropertyId id,
                                                      std::uint32_t address, const std::string& name,
                                                      const AddressCheck640& check);
ValueResult<ValueAdapterPair> makeGskTableAdapter640(const BuilderContext640& context, PropertyId id,
                                                     std::uint32_t address, const AddressCheck640& check);

} // namespace core
