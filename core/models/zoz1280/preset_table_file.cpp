/*
 * Converts the calibration files of a preset between the core's byte layout and typed tables. A
 * reader fetches the whole file through the file-system interface, decodes the bytes to
 * little-endian words in decodePresetWords, then hands the words to a conversion for its type. A
 * writer first checks the element count and every value, encodes words to bytes and only then
 * reaches the device, so a refused table sends nothing. Matrix values are scaled by 16384, so a
 * stored word w means w / 16384; SNUC table pairs are stored as a signed lower bound and a signed
 * width, both in quarter units.
 */
#include "core/models/zoz1280/preset_table_file.h"

#include <cmath>
#include <limits>

#include "core/base/format.h"
#include "core/connection/file_system_device_interface.h"
#include "core/models/zoz1280/device_directories.h"

namespace core {

namespace {

// MATRIX_SCALE and MATRIX_STEP are inverses: the value 1.0 is stored as word 16384, and word 8192
// reads back as 0.5.
constexpr float MATRIX_SCALE = 16384.0f;
constexpr float MATRIX_STEP = 1.0f / 16384.0f;
// The word that stands for 1.0. Reading refuses a larger word, and writing refuses a value above
// 1.0, so both directions keep the SNUC matrix within 0..1.
constexpr std::uint16_t SNUC_MATRIX_MAX_WORD = 16384;
// Quarter units: word 5 reads as 1.25, and 1.25 times QUARTERS gives 5 again.
constexpr float QUARTER = 0.25f;
constexpr float QUARTERS = 4.0f;

// Halves away from zero; a negative zero compares equal to zero below.
float nearest(float value)
{
    return std::round(value);
}

// The shared reader. convert is a plain function pointer over the decoded words, so each file type
// supplies only its conversion. A failed read or a wrong file size returns as an error of T before
// convert is called.
template <typename T>
ValueResult<T> readWords(connection::IDeviceInterface* device, unsigned int presetIndex, std::string_view fileName,
                         std::size_t wordCount, ProgressController progress,
                         ValueResult<T> (*convert)(std::span<const std::uint16_t>))
{
    const ValueResult<std::vector<std::uint16_t>> words =
        readPresetFile(device, presetFilePath(presetIndex, fileName), wordCount, std::move(progress));
    if (!words.isOk()) {
        return errorAs<T>(words);
    }
    return convert(words.value());
}

// The wrappers adapt conversions that return a plain value to the ValueResult signature readWords
// expects; snucMatrixFromWords already has that signature and is passed directly.
ValueResult<NucMatrix> gainResult(std::span<const std::uint16_t> words)
{
    return gainMatrixFromWords(words);
}

ValueResult<GskTable> gskResult(std::span<const std::uint16_t> words)
{
    return GskTable{std::vector<std::uint16_t>(words.begin(), words.end())};
}

ValueResult<SnucTable> snucTableResult(std::span<const std::uint16_t> words)
{
    return snucTableFromWords(words);
}

} // namespace

std::string presetFilePath(unsigned int presetIndex, std::string_view fileName)
{
    return core::format("/presets/{}/{}", presetIndex, fileName);
}

ValueResult<std::vector<std::uint16_t>> readPresetFile(connection::IDeviceInterface* device, const std::string& path,
                                                       std::size_t wordCount, ProgressController progress)
{
    using Words = std::vector<std::uint16_t>;
    // Two bytes per word, so 256 table entries are 512 bytes. This is also the progress total; for
    // a matrix it is 2,621,440, which still fits an int.
    const std::size_t expected = wordCount * 2;
    const ProgressController reading =
        progress.createSubTask(core::format("reading {}", path), static_cast<int>(expected), true);
    const ValueResult<connection::IFileSystemDeviceInterface*> files = connection::getFileSystemInterface(device);
    if (!files.isOk()) {
        return errorAs<Words>(files);
    }
    const ValueResult<std::vector<std::uint8_t>> bytes = files.value()->readFile(path, reading);
    if (!bytes.isOk()) {
        return errorAs<Words>(bytes);
    }
    // The size is checked only after the whole file has arrived.
    return decodePresetWords(bytes.value(), wordCount, path);
}

ValueResult<std::vector<std::uint16_t>> decodePresetWords(std::span<const std::uint8_t> bytes, std::size_t wordCount,
                                                          const std::string& path)
{
    using Words = std::vector<std::uint16_t>;
    // Both tests are needed: for 256 words, 513 bytes still divides to 256 and is refused only by
    // the remainder.
    if (bytes.size() / 2 != wordCount || bytes.size() % 2 != 0) {
        return ValueResult<Words>::createError(
            "Invalid preset file size!",
            core::format("path: {} size: {} expected: {}", path, bytes.size(), 2 * wordCount));
    }
    Words words(wordCount);
    for (std::size_t k = 0; k < wordCount; ++k) {
        // Low byte first: the bytes 0x34, 0x12 give the word 0x1234.
        words[k] = static_cast<std::uint16_t>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
    }
    return words;
}

VoidResult writePresetFile(connection::IDeviceInterface* device, const std::string& path,
                           std::span<const std::uint16_t> words, ProgressController progress)
{
    // The mirror of decodePresetWords: each word is emitted as its low byte, then its high byte.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(words.size() * 2);
    for (const std::uint16_t word : words) {
        bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    // The progress total counts bytes, not words, as in readPresetFile.
    const ProgressController writing =
        progress.createSubTask(core::format("writing {}", path), static_cast<int>(bytes.size()), false);
    const ValueResult<connection::IFileSystemDeviceInterface*> files = connection::getFileSystemInterface(device);
    if (!files.isOk()) {
        return files.toVoidResult();
    }
    return writeDeviceFileCreatingDirectory(*files.value(), path, bytes, writing);
}

VoidResult checkPresetValueSize(std::size_t count, std::size_t expected, std::string_view name)
{
    if (count == expected) {
        return VoidResult::createOk();
    }
    return VoidResult::createError("Invalid preset value size!",
                                   core::format("{} size: {} expected: {}", name, count, expected));
}

ValueResult<std::uint16_t> checkPresetValueRange(float value, float scale)
{
    // The product is tested, not the value alone. A finite value can still overflow once scaled:
    // 1e35 times 16384 gives infinity. NaN fails this test too.
    const float product = value * scale;
    if (!std::isfinite(product)) {
        return ValueResult<std::uint16_t>::createError("Invalid preset value!", core::format("value: {}", value));
    }
    // The rounding happens before the range test. So -0.4 rounds to a negative zero and is
    // accepted as 0, while -0.6 rounds to -1 and is refused.
    const float word = nearest(product);
    if (word < 0.0f || word > 65535.0f) {
        // The limit is reported in the caller's units: with scale 16384 it is about 3.99994.
        const float maximum = 65535.0f / scale;
        return ValueResult<std::uint16_t>::createError("Preset value out of range!",
                                                       core::format("value: {} min: 0 max: {}", value, maximum));
    }
    return static_cast<std::uint16_t>(word);
}

NucMatrix gainMatrixFromWords(std::span<const std::uint16_t> words)
{
    NucMatrix matrix;
    matrix.values.reserve(words.size());
    for (const std::uint16_t word : words) {
        // Every word is accepted here, so the gain can reach 65535 / 16384, about 4.
        matrix.values.push_back(static_cast<float>(word) * MATRIX_STEP);
    }
    return matrix;
}

ValueResult<SnucMatrix> snucMatrixFromWords(std::span<const std::uint16_t> words)
{
    SnucMatrix matrix;
    matrix.values.reserve(words.size());
    for (const std::uint16_t word : words) {
        // The first word above 16384 ends the conversion with an error; no partial matrix is
        // returned.
        if (word > SNUC_MATRIX_MAX_WORD) {
            return ValueResult<SnucMatrix>::createError("Invalid SNUC matrix value!",
                                                        core::format("value: {} max: {}", word, SNUC_MATRIX_MAX_WORD));
        }
        matrix.values.push_back(static_cast<float>(word) * MATRIX_STEP);
    }
    return matrix;
}

SnucTable snucTableFromWords(std::span<const std::uint16_t> words)
{
    SnucTable table;
    table.pairs.reserve(words.size() / 2);
    // Consecutive words form a pair, and a trailing odd word is ignored. Both words are read as
    // signed, and upper is lower plus the width. Example: the words 0xFFFC and 8 give lower -1.0
    // and upper -1.0 + 2.0 = 1.0.
    for (std::size_t k = 0; k + 1 < words.size(); k += 2) {
        const float lower = static_cast<float>(static_cast<std::int16_t>(words[k])) * QUARTER;
        const float upper = static_cast<float>(static_cast<std::int16_t>(words[k + 1])) * QUARTER + lower;
        table.pairs.emplace_back(lower, upper);
    }
    return table;
}

ValueResult<NucMatrix> readGainMatrixFile(connection::IDeviceInterface* device, unsigned int presetIndex,
                                          ProgressController progress)
{
    return readWords<NucMatrix>(device, presetIndex, "gain.bin", PRESET_MATRIX_WORDS, std::move(progress),
                                gainResult);
}

ValueResult<SnucMatrix> readSnucMatrixFile(connection::IDeviceInterface* device, unsigned int presetIndex,
                                           ProgressController progress)
{
    return readWords<SnucMatrix>(device, presetIndex, "snuc_matrix.bin", PRESET_MATRIX_WORDS, std::move(progress),
                                 snucMatrixFromWords);
}

ValueResult<GskTable> readGskTableFile(connection::IDeviceInterface* device, unsigned int presetIndex,
                                       ProgressController progress)
{
    return readWords<GskTable>(device, presetIndex, "gsk_table.bin", PRESET_TABLE_ENTRIES, std::move(progress),
                               gskResult);
}

ValueResult<SnucTable> readSnucTableFile(connection::IDeviceInterface* device, unsigned int presetIndex,
                                         ProgressController progress)
{
    return readWords<SnucTable>(device, presetIndex, "snuc_table.bin", 2 * PRESET_TABLE_ENTRIES, std::move(progress),
                                snucTableResult);
}

VoidResult writeGainMatrixFile(connection::IDeviceInterface* device, unsigned int presetIndex, const NucMatrix& matrix,
                               ProgressController progress)
{
    // The count is checked before any value is converted.
    if (const VoidResult size = checkPresetValueSize(matrix.values.size(), PRESET_MATRIX_WORDS, "gain matrix");
        !size.isOk()) {
        return size;
    }
    std::vector<std::uint16_t> words;
    words.reserve(matrix.values.size());
    for (const float value : matrix.values) {
        // The first refused element aborts the whole write, before any byte reaches the device.
        const ValueResult<std::uint16_t> word = checkPresetValueRange(value, MATRIX_SCALE);
        if (!word.isOk()) {
            return word.toVoidResult();
        }
        words.push_back(word.value());
    }
    return writePresetFile(device, presetFilePath(presetIndex, "gain.bin"), words, std::move(progress));
}

VoidResult writeSnucMatrixFile(connection::IDeviceInterface* device, unsigned int presetIndex,
                               const SnucMatrix& matrix, ProgressController progress)
{
    if (const VoidResult size = checkPresetValueSize(matrix.values.size(), PRESET_MATRIX_WORDS, "SNUC matrix");
        !size.isOk()) {
        return size;
    }
    std::vector<std::uint16_t> words;
    words.reserve(matrix.values.size());
    for (const float value : matrix.values) {
        // This test is needed because checkPresetValueRange alone would accept values up to about
        // 4. NaN passes this comparison but is then refused as not finite; negative values fail
        // the rounding range test.
        if (value > 1.0f) {
            return VoidResult::createError("Invalid SNUC matrix value!",
                                           core::format("value: {} min: 0 max: 1", value));
        }
        const ValueResult<std::uint16_t> word = checkPresetValueRange(value, MATRIX_SCALE);
        if (!word.isOk()) {
            return word.toVoidResult();
        }
        words.push_back(word.value());
    }
    return writePresetFile(device, presetFilePath(presetIndex, "snuc_matrix.bin"), words, std::move(progress));
}

VoidResult writeGskTableFile(connection::IDeviceInterface* device, unsigned int presetIndex, const GskTable& table,
                             ProgressController progress)
{
    if (const VoidResult size = checkPresetValueSize(table.values.size(), PRESET_TABLE_ENTRIES, "GSK table");
        !size.isOk()) {
        return size;
    }
    // Only the count is checked here; each word is stored exactly as given.
    return writePresetFile(device, presetFilePath(presetIndex, "gsk_table.bin"), table.values, std::move(progress));
}

VoidResult writeSnucTableFile(connection::IDeviceInterface* device, unsigned int presetIndex, const SnucTable& table,
                              ProgressController progress)
{
    if (const VoidResult size = checkPresetValueSize(table.pairs.size(), PRESET_TABLE_ENTRIES, "SNUC table");
        !size.isOk()) {
        return size;
    }
    // Both limits, -32768 and 32767, are exact in a float, so the comparisons below are exact.
    constexpr float MIN_WORD = std::numeric_limits<std::int16_t>::min();
    constexpr float MAX_WORD = std::numeric_limits<std::int16_t>::max();
    std::vector<std::uint16_t> words;
    words.reserve(2 * table.pairs.size());
    for (const auto& [lower, upper] : table.pairs) {
        if (!std::isfinite(lower) || !std::isfinite(upper)) {
            return VoidResult::createError("Invalid SNUC scale table value!", "");
        }
        // The width is taken from the unrounded bounds, so lower and width round independently.
        // Lower 0.15 and upper 0.4 give start round(0.6) = 1 and width round(1.0) = 1, which read
        // back as 0.25 and 0.5.
        const float start = nearest(lower * QUARTERS);
        const float width = nearest((upper - lower) * QUARTERS);
        // An infinite product or difference fails the range test too.
        if (!(start >= MIN_WORD && start <= MAX_WORD && width >= MIN_WORD && width <= MAX_WORD)) {
            return VoidResult::createError("SNUC scale table value out of range!",
                                           core::format("lower: {} upper: {}", lower, upper));
        }
        // Casting through int16 keeps the two's-complement bits: a start of -4 is stored as
        // 0xFFFC.
        words.push_back(static_cast<std::uint16_t>(static_cast<std::int16_t>(start)));
        words.push_back(static_cast<std::uint16_t>(static_cast<std::int16_t>(width)));
    }
    return writePresetFile(device, presetFilePath(presetIndex, "snuc_table.bin"), words, std::move(progress));
}

} // namespace core
