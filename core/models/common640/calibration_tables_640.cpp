/*
 * Converts NUC and SNUC matrices, SNUC scale tables and GSK tables between their in-memory values
 * and the 16- or 32-bit words a 640-class core stores. It also builds the value/adapter pairs that
 * read and write them. Each builder first turns an address and a fixed byte size into a range
 * through checkedRange, which tests for overflow and then applies the optional AddressCheck640. It
 * then pairs a PropertyValue, holding the validator and text function, with a device adapter whose
 * reader and writer capture that same range. Matrices and SNUC tables use progress-reporting
 * adapters; GSK tables use a simple adapter with their own access pairs.
 */
#include "core/models/common640/calibration_tables_640.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/adapters/property_adapter_value_device_progress.h"
#include "core/adapters/property_adapter_value_device_simple.h"
#include "core/base/format.h"
#include "core/connection/device_words.h"
#include "core/properties/property_value.h"

namespace core {

namespace {

// One unit is 16384 raw steps, so 1.0 is stored as 16384 and 0.5 as 8192.
constexpr float STEPS_PER_UNIT = 16384.0f;

// The shared "Invalid value!" error of the float-to-word conversions; the detail names the value
// and its limits.
template <typename T>
ValueResult<T> invalidValue(std::string detail)
{
    return ValueResult<T>::createError("Invalid value!", std::move(detail));
}

// Used by the validators and the readers for a wrong element count. Both numbers are element
// counts, not bytes.
VoidResult sizeError(const char* message, std::size_t size, std::size_t expected)
{
    return VoidResult::createError(message, format("size: {} expected: {}", size, expected));
}

// Passed to context.statusFunction for the matrices and SNUC tables. GSK_ACCESS differs only in
// its last mode flag, ADMIN instead of ANY.
const AccessPairs640 TABLE_ACCESS{DeviceFlags640::MAIN, ModeFlags640::ANY, DeviceFlags640::MAIN, ModeFlags640::ANY};
const AccessPairs640 GSK_ACCESS{DeviceFlags640::MAIN, ModeFlags640::ANY, DeviceFlags640::MAIN, ModeFlags640::ADMIN};

// Builds a value/adapter pair whose adapter covers the single given range, with the progress
// reader and writer the caller built for that same range.
template <typename T>
ValueAdapterPair makeProgressPair(const BuilderContext640& context, PropertyId id, const AddressRange& range,
                                  typename PropertyValue<T>::Validator validator,
                                  typename PropertyValue<T>::Formatter formatter,
                                  const typename PropertyAdapterValueDevice<T>::ProgressReader& reader,
                                  const typename PropertyAdapterValueDevice<T>::ProgressWriter& writer)
{
    auto value = std::make_shared<PropertyValue<T>>(id, std::move(validator), std::move(formatter));
    auto adapter = std::make_shared<PropertyAdapterValueDeviceProgress<T>>(
        id, context.statusFunction(TABLE_ACCESS), context.taskCreator, connection::AddressRanges(range), reader,
        writer);
    return {std::move(value), std::move(adapter)};
}

// The range of a table at the address, judged by the check when there is one. A table that would
// run past the end of the address space is refused here: its writer would wrap around to address 0.
ValueResult<AddressRange> checkedRange(std::uint32_t address, std::uint32_t size, const AddressCheck640& check)
{
    // The sum is taken in 64 bits so that it cannot wrap itself. For example, address 0xFFFFFF00
    // with size 0x200 gives last 0x1000000FF and is refused.
    if (std::uint64_t{address} + size - 1 > 0xFFFFFFFFu) {
        return ValueResult<AddressRange>::createError(
            "Invalid memory range!", format("address: {} size: {}", toHexString(address), size));
    }
    const AddressRange range = tableRange640(address, size);
    // An empty check is skipped. A refusal from the check is passed on with its own message and
    // detail.
    if (check) {
        const VoidResult checked = check(range);
        if (!checked.isOk()) {
            return errorAs<AddressRange>(checked);
        }
    }
    return range;
}

} // namespace

// ---- Word conversions ----

ValueResult<float> gainMatrixValueFromRaw(std::uint16_t word)
{
    // Any word is accepted. For example, 16384 reads as 1.0 and 65535 as about 3.99994.
    return static_cast<float>(word) / STEPS_PER_UNIT;
}

ValueResult<std::uint16_t> gainMatrixValueToRaw(float value)
{
    // A NaN passes both comparisons below, so it is refused by name rather than stored as 0.
    if (std::isnan(value) || value < 0.0f || value > 4.0f) {
        return invalidValue<std::uint16_t>(format("value: {} min: {} max: {}", value, 0.0f, 4.0f));
    }
    // The value is rounded to the nearest step. 4.0 gives 65536 steps, which the clamp turns into
    // 65535, so it reads back as about 3.99994.
    const float steps = std::roundf(value * STEPS_PER_UNIT);
    return static_cast<std::uint16_t>(std::clamp(steps, 0.0f, 65535.0f));
}

ValueResult<float> offsetMatrixValueFromRaw(std::int16_t word)
{
    // Offsets are stored unscaled, one raw count per unit.
    return static_cast<float>(word);
}

ValueResult<std::int16_t> offsetMatrixValueToRaw(float value)
{
    constexpr std::int16_t minimum = std::numeric_limits<std::int16_t>::min();
    constexpr std::int16_t maximum = std::numeric_limits<std::int16_t>::max();
    // Rounding comes before the range test. So 32767.4 becomes 32767 and is accepted, while
    // 32767.6 becomes 32768 and is refused. A NaN stays NaN through roundf and is caught by name,
    // and infinities fail the comparisons.
    const float rounded = std::roundf(value);
    if (std::isnan(rounded) || rounded < minimum || rounded > maximum) {
        return invalidValue<std::int16_t>(format("value: {} min: {} max: {}", value, minimum, maximum));
    }
    return static_cast<std::int16_t>(rounded);
}

ValueResult<float> snucMatrixValueFromRaw(std::uint16_t word)
{
    // A word above 16384 (1.0) fails the read. So read values always lie in [0, 1], matching the
    // limits of snucMatrixValueToRaw.
    if (word > 16384) {
        return invalidValue<float>(format("value: {} max: {}", word, 16384));
    }
    return static_cast<float>(word) / STEPS_PER_UNIT;
}

ValueResult<std::uint16_t> snucMatrixValueToRaw(float value)
{
    // Infinities and NaN are refused along with out-of-range values. For example, 0.5 goes out as
    // 8192 and 1.0 as 16384.
    if (!std::isfinite(value) || value < 0.0f || value > 1.0f) {
        return invalidValue<std::uint16_t>(format("value: {} min: {} max: {}", value, 0.0f, 1.0f));
    }
    return static_cast<std::uint16_t>(std::roundf(value * STEPS_PER_UNIT));
}

ValueResult<float> signedSnucMatrixValueFromRaw(std::int16_t word)
{
    // For example, -8192 reads as -0.5 and 8191 as about 0.49994.
    return static_cast<float>(word) / STEPS_PER_UNIT;
}

ValueResult<std::int16_t> signedSnucMatrixValueToRaw(float value)
{
    constexpr float minimum = -0.5f;
    // The limits map to raw -8192 and 8191, so any accepted value rounds into that span.
    constexpr float maximum = 8191.0f / STEPS_PER_UNIT;
    // A NaN would pass both comparisons and be stored as 0: it is refused by name.
    if (!std::isfinite(value) || value < minimum || value > maximum) {
        return invalidValue<std::int16_t>(format("value: {} min: {} max: {}", value, minimum, maximum));
    }
    return static_cast<std::int16_t>(std::roundf(value * STEPS_PER_UNIT));
}

ValueResult<std::pair<float, float>> snucTableEntryFromRaw(std::uint32_t word)
{
    // The low half holds the lower bound and the high half holds the difference, both as signed
    // quarters. For example, word 0x00080004 gives lower 1.0, difference 2.0 and the pair (1.0,
    // 3.0). This decode never fails.
    const float lower = static_cast<float>(static_cast<std::int16_t>(word & 0xFFFF)) * 0.25f;
    const float difference = static_cast<float>(static_cast<std::int16_t>(word >> 16)) * 0.25f;
    return std::pair<float, float>{lower, difference + lower};
}

ValueResult<std::uint32_t> validateSnucTableEntry(const std::pair<float, float>& entry)
{
    const auto [lower, upper] = entry;
    if (!std::isfinite(lower) || !std::isfinite(upper)) {
        return ValueResult<std::uint32_t>::createError("Invalid SNUC scale table value!", "");
    }
    // This is the inverse of snucTableEntryFromRaw, rounded to quarters. For example, (1.0, 3.0)
    // gives difference 8 and low 4, so the word is 0x00080004. A lower bound of 1.1 becomes 4.4
    // quarters, rounds to 4, and reads back as 1.0.
    const float difference = std::roundf((upper - lower) * 4.0f);
    const float low = std::roundf(lower * 4.0f);
    const auto outside = [](float quarters) { return quarters < -32768.0f || quarters > 32767.0f; };
    // The difference of two finite floats may overflow to infinity, which the range test refuses.
    if (outside(difference) || outside(low) || std::isnan(difference)) {
        return ValueResult<std::uint32_t>::createError("SNUC scale table value out of range!",
                                                       format("lower: {} upper: {}", lower, upper));
    }
    // Going through int16 and then uint16 keeps a negative value inside its 16 bits. For example,
    // a low of -4 quarters becomes 0xFFFC and does not spread into the difference half.
    const auto bits = [](float quarters) {
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(quarters)));
    };
    return bits(difference) << 16 | bits(low);
}

AddressRange tableRange640(std::uint32_t address, std::uint32_t size)
{
    // On overflow this returns the one-address range {address, address} rather than an error.
    // checkedRange tests the same condition first, so builders never reach that branch.
    const std::uint64_t last = std::uint64_t{address} + size - 1;
    if (last > 0xFFFFFFFFu) {
        return {address, address};
    }
    return {address, static_cast<std::uint32_t>(last)};
}

// ---- Checks and texts ----

VoidResult validateNucMatrix640(const NucMatrix& matrix)
{
    // Only the element count is checked here. The words are range-checked by the writer's
    // conversion when the matrix is written.
    if (matrix.values.size() != MATRIX_ELEMENTS_640) {
        return sizeError("Invalid matrix!", matrix.values.size(), MATRIX_ELEMENTS_640);
    }
    return VoidResult::createOk();
}

VoidResult validateSnucMatrix640(const SnucMatrix& matrix)
{
    // The size is checked first, then every value must be finite and in [0, 1]. The error names
    // the first offending value.
    if (const VoidResult size = validateSnucMatrixSize640(matrix); !size.isOk()) {
        return size;
    }
    const auto bad = std::find_if(matrix.values.begin(), matrix.values.end(),
                                  [](float value) { return !std::isfinite(value) || value < 0.0f || value > 1.0f; });
    if (bad != matrix.values.end()) {
        return VoidResult::createError("Invalid SNUC matrix value!", format("value: {} min: 0 max: 1", *bad));
    }
    return VoidResult::createOk();
}

VoidResult validateSnucMatrixSize640(const SnucMatrix& matrix)
{
    // Checks the count only, with no limit on the values.
    if (matrix.values.size() != MATRIX_ELEMENTS_640) {
        return sizeError("Invalid matrix!", matrix.values.size(), MATRIX_ELEMENTS_640);
    }
    return VoidResult::createOk();
}

VoidResult validateSnucTable640(const SnucTable& table)
{
    // A wrong pair count gives "Invalid matrix!" like the matrices. Each pair then goes through
    // the writer's own encoder, so a table that validates can always be encoded.
    if (table.pairs.size() != SNUC_TABLE_PAIRS_640) {
        return sizeError("Invalid matrix!", table.pairs.size(), SNUC_TABLE_PAIRS_640);
    }
    for (const std::pair<float, float>& pair : table.pairs) {
        const ValueResult<std::uint32_t> word = validateSnucTableEntry(pair);
        if (!word.isOk()) {
            return word.toVoidResult();
        }
    }
    return VoidResult::createOk();
}

VoidResult validateGskTable640(const GskTable& table)
{
    if (table.values.size() != GSK_TABLE_VALUES_640) {
        return sizeError("Invalid GSK table!", table.values.size(), GSK_TABLE_VALUES_640);
    }
    // Every value must lie within GSK_VALUE_MIN_640 and GSK_VALUE_MAX_640 inclusive. The error
    // names the first value outside them.
    const auto bad = std::find_if(table.values.begin(), table.values.end(), [](std::uint16_t value) {
        return value < GSK_VALUE_MIN_640 || value > GSK_VALUE_MAX_640;
    });
    if (bad != table.values.end()) {
        return VoidResult::createError("GSK value out of range!", format("value: {} min: {} max: {}", *bad,
                                                                          GSK_VALUE_MIN_640, GSK_VALUE_MAX_640));
    }
    return VoidResult::createOk();
}

// The text functions describe only the element count, never the contents.
std::string nucMatrixText(const NucMatrix& matrix)
{
    return format("Matrix size: {}", matrix.values.size());
}

std::string snucMatrixText(const SnucMatrix& matrix)
{
    return format("Matrix size: {}", matrix.values.size());
}

std::string snucTableText(const SnucTable& table)
{
    return format("Matrix size: {}", table.pairs.size());
}

std::string gskTableText(const GskTable& table)
{
    return format("Gsk table size: {}", table.values.size());
}

// ---- Readers and writers ----

template <typename M, typename W>
typename PropertyAdapterValueDevice<M>::ProgressReader createMatrixReader640(const AddressRange& range,
                                                                             const std::string& name,
                                                                             const WordToFloat640<W>& fromWord)
{
    // The lambda holds copies of the range, the name and the converter. The progress subtask
    // counts bytes: a range from 0x1000 to 0x1FFF gives a total of 4096.
    return [range, name, fromWord](connection::IDeviceInterface* device, ProgressController progress) -> ValueResult<M> {
        const ProgressController task = progress.createSubTask(
            format("reading {}", name), static_cast<int>(range.lastAddress - range.firstAddress + 1), true);
        const ValueResult<std::vector<W>> words = connection::readRange<W>(device, range, task);
        if (!words.isOk()) {
            return errorAs<M>(words);
        }
        // A matrix of another size could never be written back; it is no matrix of this core.
        if (words.value().size() != MATRIX_ELEMENTS_640) {
            return errorAs<M>(sizeError("Invalid matrix!", words.value().size(), MATRIX_ELEMENTS_640));
        }
        M matrix;
        matrix.values.reserve(words.value().size());
        // The first word the converter refuses aborts the whole read. No partially filled matrix
        // is returned.
        for (const W word : words.value()) {
            const ValueResult<float> value = fromWord(word);
            if (!value.isOk()) {
                return errorAs<M>(value);
            }
            matrix.values.push_back(value.value());
        }
        return matrix;
    };
}

template <typename M, typename W>
typename PropertyAdapterValueDevice<M>::ProgressWriter createMatrixWriter640(const AddressRange& range,
                                                                             const std::string& name,
                                                                             const FloatToWord640<W>& toWord)
{
    return [range, name, toWord](connection::IDeviceInterface* device, const M& matrix,
                                 ProgressController progress) -> VoidResult {
        // Everything is converted before the first byte goes out, so a refused value leaves the
        // core's table as it was. Signed words go out with the same bytes as unsigned ones.
        std::vector<std::uint16_t> words;
        words.reserve(matrix.values.size());
        for (const float value : matrix.values) {
            const ValueResult<W> word = toWord(value);
            if (!word.isOk()) {
                return word.toVoidResult();
            }
            // For example, an int16 word of -1 goes out as 0xFFFF.
            words.push_back(static_cast<std::uint16_t>(word.value()));
        }
        const ProgressController task =
            progress.createSubTask(format("writing {}", name), static_cast<int>(words.size() * 2), false);
        return connection::writeWords(device, std::span<const std::uint16_t>(words), range.firstAddress, task);
    };
}

// Explicit instantiations of the four matrix and word-type combinations, so that the template
// definitions in this file are emitted for each of them.
template PropertyAdapterValueDevice<NucMatrix>::ProgressReader
createMatrixReader640<NucMatrix, std::uint16_t>(const AddressRange&, const std::string&,
                                                const WordToFloat640<std::uint16_t>&);
template PropertyAdapterValueDevice<NucMatrix>::ProgressReader
createMatrixReader640<NucMatrix, std::int16_t>(const AddressRange&, const std::string&,
                                               const WordToFloat640<std::int16_t>&);
template PropertyAdapterValueDevice<SnucMatrix>::ProgressReader
createMatrixReader640<SnucMatrix, std::uint16_t>(const AddressRange&, const std::string&,
                                                 const WordToFloat640<std::uint16_t>&);
template PropertyAdapterValueDevice<SnucMatrix>::ProgressReader
createMatrixReader640<SnucMatrix, std::int16_t>(const AddressRange&, const std::string&,
                                                const WordToFloat640<std::int16_t>&);
template PropertyAdapterValueDevice<NucMatrix>::ProgressWriter
createMatrixWriter640<NucMatrix, std::uint16_t>(const AddressRange&, const std::string&,
                                                const FloatToWord640<std::uint16_t>&);
template PropertyAdapterValueDevice<NucMatrix>::ProgressWriter
createMatrixWriter640<NucMatrix, std::int16_t>(const AddressRange&, const std::string&,
                                               const FloatToWord640<std::int16_t>&);
template PropertyAdapterValueDevice<SnucMatrix>::ProgressWriter
createMatrixWriter640<SnucMatrix, std::uint16_t>(const AddressRange&, const std::string&,
                                                 const FloatToWord640<std::uint16_t>&);
template PropertyAdapterValueDevice<SnucMatrix>::ProgressWriter
createMatrixWriter640<SnucMatrix, std::int16_t>(const AddressRange&, const std::string&,
                                                const FloatToWord640<std::int16_t>&);

PropertyAdapterValueDevice<SnucTable>::ProgressReader createSnucTableReader640(const AddressRange& range,
                                                                                const std::string& name)
{
    return [range, name](connection::IDeviceInterface* device, ProgressController progress) -> ValueResult<SnucTable> {
        const ProgressController task = progress.createSubTask(
            format("reading {}", name), static_cast<int>(range.lastAddress - range.firstAddress + 1), true);
        // Each pair occupies one 32-bit word. The word count must equal SNUC_TABLE_PAIRS_640, or
        // the read fails with "Invalid matrix!".
        const ValueResult<std::vector<std::uint32_t>> words = connection::readRange<std::uint32_t>(device, range, task);
        if (!words.isOk()) {
            return errorAs<SnucTable>(words);
        }
        if (words.value().size() != SNUC_TABLE_PAIRS_640) {
            return errorAs<SnucTable>(sizeError("Invalid matrix!", words.value().size(), SNUC_TABLE_PAIRS_640));
        }
        SnucTable table;
        table.pairs.reserve(words.value().size());
        for (const std::uint32_t word : words.value()) {
            // Calling value() directly is possible because snucTableEntryFromRaw returns a pair
            // for every word.
            table.pairs.push_back(snucTableEntryFromRaw(word).value());
        }
        return table;
    };
}

PropertyAdapterValueDevice<SnucTable>::ProgressWriter createSnucTableWriter640(const AddressRange& range,
                                                                                const std::string& name)
{
    return [range, name](connection::IDeviceInterface* device, const SnucTable& table,
                         ProgressController progress) -> VoidResult {
        std::vector<std::uint32_t> words;
        words.reserve(table.pairs.size());
        // Every pair is encoded before anything is written, so a refused pair aborts the write
        // with the core's table untouched.
        for (const std::pair<float, float>& pair : table.pairs) {
            const ValueResult<std::uint32_t> word = validateSnucTableEntry(pair);
            if (!word.isOk()) {
                return word.toVoidResult();
            }
            words.push_back(word.value());
        }
        const ProgressController task =
            progress.createSubTask(format("writing {}", name), static_cast<int>(words.size() * 4), false);
        return connection::writeWords(device, std::span<const std::uint32_t>(words), range.firstAddress, task);
    };
}

RegisterReader<GskTable> createGskTableReader640(const AddressRange& range)
{
    return [range](connection::IDeviceInterface* device) -> ValueResult<GskTable> {
        // An empty ProgressController is passed, so no progress subtask is made for GSK reads.
        ValueResult<std::vector<std::uint16_t>> words = connection::readRange<std::uint16_t>(device, range, {});
        if (!words.isOk()) {
            return errorAs<GskTable>(words);
        }
        if (words.value().size() != GSK_TABLE_VALUES_640) {
            return errorAs<GskTable>(sizeError("Invalid GSK table!", words.value().size(), GSK_TABLE_VALUES_640));
        }
        // The words are taken over as they are, with no scaling.
        return GskTable{words.value()};
    };
}

RegisterWriter<GskTable> createGskTableWriter640(const AddressRange& range)
{
    return [range](connection::IDeviceInterface* device, const GskTable& table) {
        // The table's values go out as 16-bit words from the range's first address, with an empty
        // ProgressController.
        return connection::writeWords(device, std::span<const std::uint16_t>(table.values), range.firstAddress, {});
    };
}

// ---- Builders ----

// The two matrix kinds differ only in their value type, check and text.
template <typename M, typename W>
ValueResult<ValueAdapterPair> makeMatrixPair(const BuilderContext640& context, PropertyId id, std::uint32_t address,
                                             const std::string& name, const WordToFloat640<W>& fromWord,
                                             const FloatToWord640<W>& toWord, const AddressCheck640& check,
                                             VoidResult (*validator)(const M&), std::string (*text)(const M&))
{
    // Every matrix takes MATRIX_BYTES_640 bytes from the address. The reader and the writer
    // capture the same checked range, so they always address the same words.
    const ValueResult<AddressRange> range = checkedRange(address, MATRIX_BYTES_640, check);
    if (!range.isOk()) {
        return errorAs<ValueAdapterPair>(range);
    }
    return makeProgressPair<M>(context, id, range.value(), validator, text,
                               createMatrixReader640<M, W>(range.value(), name, fromWord),
                               createMatrixWriter640<M, W>(range.value(), name, toWord));
}

template <typename W>
ValueResult<ValueAdapterPair> makeNucMatrixAdapter640(const BuilderContext640& context, PropertyId id,
                                                      std::uint32_t address, const std::string& name,
                                                      const WordToFloat640<W>& fromWord,
                                                      const FloatToWord640<W>& toWord, const AddressCheck640& check)
{
    // NUC matrices always use validateNucMatrix640. SNUC matrices take their check from the
    // caller.
    return makeMatrixPair<NucMatrix, W>(context, id, address, name, fromWord, toWord, check, validateNucMatrix640,
                                        nucMatrixText);
}

template <typename W>
ValueResult<ValueAdapterPair> makeSnucMatrixAdapter640(const BuilderContext640& context, PropertyId id,
                                                       std::uint32_t address, const std::string& name,
                                                       const WordToFloat640<W>& fromWord,
                                                       const FloatToWord640<W>& toWord, const AddressCheck640& check,
                                                       SnucMatrixCheck640 validator)
{
    return makeMatrixPair<SnucMatrix, W>(context, id, address, name, fromWord, toWord, check, validator,
                                         snucMatrixText);
}

// Explicit instantiations of both matrix builders for unsigned and signed 16-bit words.
template ValueResult<ValueAdapterPair> makeNucMatrixAdapter640<std::uint16_t>(
    const BuilderContext640&, PropertyId, std::uint32_t, const std::string&, const WordToFloat640<std::uint16_t>&,
    const FloatToWord640<std::uint16_t>&, const AddressCheck640&);
template ValueResult<ValueAdapterPair> makeNucMatrixAdapter640<std::int16_t>(
    const BuilderContext640&, PropertyId, std::uint32_t, const std::string&, const WordToFloat640<std::int16_t>&,
    const FloatToWord640<std::int16_t>&, const AddressCheck640&);
template ValueResult<ValueAdapterPair> makeSnucMatrixAdapter640<std::uint16_t>(
    const BuilderContext640&, PropertyId, std::uint32_t, const std::string&, const WordToFloat640<std::uint16_t>&,
    const FloatToWord640<std::uint16_t>&, const AddressCheck640&, SnucMatrixCheck640);
template ValueResult<ValueAdapterPair> makeSnucMatrixAdapter640<std::int16_t>(
    const BuilderContext640&, PropertyId, std::uint32_t, const std::string&, const WordToFloat640<std::int16_t>&,
    const FloatToWord640<std::int16_t>&, const AddressCheck640&, SnucMatrixCheck640);

ValueResult<ValueAdapterPair> makeSnucTableAdapter640(const BuilderContext640& context, PropertyId id,
                                                      std::uint32_t address, const std::string& name,
                                                      const AddressCheck640& check)
{
    // SNUC tables take SNUC_TABLE_BYTES_640 bytes. A refused range is returned as an error before
    // any value or adapter is made.
    const ValueResult<AddressRange> range = checkedRange(address, SNUC_TABLE_BYTES_640, check);
    if (!range.isOk()) {
        return errorAs<ValueAdapterPair>(range);
    }
    return makeProgressPair<SnucTable>(context, id, range.value(), validateSnucTable640, snucTableText,
                                       createSnucTableReader640(range.value(), name),
                                       createSnucTableWriter640(range.value(), name));
}

ValueResult<ValueAdapterPair> makeGskTableAdapter640(const BuilderContext640& context, PropertyId id,
                                                     std::uint32_t address, const AddressCheck640& check)
{
    // GSK tables take GSK_TABLE_BYTES_640 bytes and are checked like the other tables.
    const ValueResult<AddressRange> range = checkedRange(address, GSK_TABLE_BYTES_640, check);
    if (!range.isOk()) {
        return errorAs<ValueAdapterPair>(range);
    }
    auto value = std::make_shared<PropertyValue<GskTable>>(id, validateGskTable640, gskTableText);
    // Unlike the matrices and SNUC tables, GSK tables use the simple adapter, with register reader
    // and writer functions that take no progress, and GSK_ACCESS instead of TABLE_ACCESS.
    auto adapter = std::make_shared<PropertyAdapterValueDeviceSimple<GskTable>>(
        id, context.statusFunction(GSK_ACCESS), context.taskCreator, connection::AddressRanges(range.value()),
        createGskTableReader640(range.value()), createGskTableWriter640(range.value()));
    return ValueAdapterPair{std::move(value), std::move(adapter)};
}

} // namespace core
