/*
 * Keeps a palette's RGB and YCbCr tables in step and reads and writes its text form of one "r;g;b"
 * line per entry. The constructors and parse fill the RGB table and then derive the YCbCr table
 * through updateYCbCr, while setYCbCr goes the other way and keeps the YCbCr table it is given.
 * load reads at most MAX_FILE_SIZE bytes, names the palette after the file's stem and hands the
 * text to parse. save formats each RGB entry and passes the whole text to the atomic file write.
 */
#include "qvnlib/palette.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "core/base/atomic_file_write.h"
#include "core/base/regular_file.h"
#include "core/base/string_helpers.h"
#include "qvnlib/default_palette_name.h"

namespace qvnlib {

namespace {

// Rounded half away from zero, then clamped to a byte.
std::uint8_t roundToByte(double value)
{
    const double rounded = std::round(value);
    if (rounded < 0.0) {
        return 0;
    }
    if (rounded > 255.0) {
        return 255;
    }
    return static_cast<std::uint8_t>(rounded);
}

// The sums are evaluated in the order written: another order can move a result across a rounding
// boundary, and palettes already stored on cores hold the values of this order.
Palette::Entry rgbToYCbCr(const Palette::Entry& rgb)
{
    const double r = rgb[0];
    const double g = rgb[1];
    const double b = rgb[2];
    return {roundToByte((0.587 * g + 0.299 * r) + 0.114 * b),
            roundToByte(std::round((-0.16874 * r - 0.33126 * g) + 0.5 * b) + 128.0),
            roundToByte(std::round((0.5 * r - 0.418689 * g) - 0.08131 * b) + 128.0)};
}

Palette::Entry yCbCrToRgb(const Palette::Entry& yCbCr)
{
    const double y = yCbCr[0];
    const double cb = yCbCr[1] - 128.0;
    const double cr = yCbCr[2] - 128.0;
    return {roundToByte(cr * 1.402 + y),
            roundToByte((y - cb * 0.34414) - cr * 0.71414),
            roundToByte(cb * 1.772 + y)};
}

// "r;g;b": empty pieces are dropped before counting, so "1;;2;3" and "1;2;3;" both give (1, 2, 3).
bool parseLine(std::string_view line, Palette::Entry& entry)
{
    std::size_t pieces = 0;
    std::size_t start = 0;
    // The test is <= so that a piece running to the end of the line is still read when no ';'
    // follows it. An empty line gives no pieces and is refused.
    while (start <= line.size()) {
        std::size_t end = line.find(';', start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        if (end > start) {
            // A fourth non-empty piece refuses the line before it is converted.
            if (pieces == entry.size()) {
                return false;
            }
            // Read like a standard string-to-integer conversion, so " 7", "+7" and "7x" all give 7.
            std::int32_t value = 0;
            if (core::readLeadingInt32(line.substr(start, end - start), value) != core::NumberError::NONE ||
                value < 0 || value > 255) {
                return false;
            }
            entry[pieces++] = static_cast<std::uint8_t>(value);
        }
        start = end + 1;
    }
    return pieces == entry.size();
}

} // namespace

Palette::Palette() : name_(defaultPaletteName)
{
    for (std::size_t i = 0; i < ENTRY_COUNT; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        rgb_[i] = {level, level, level};
    }
    // Without this step the YCbCr table would stay all zeros while the RGB table holds the grey
    // ramp.
    updateYCbCr();
}

Palette::Palette(std::string name, const Table& rgb) : name_(std::move(name)), rgb_(rgb)
{
    updateYCbCr();
}

void Palette::setYCbCr(const Table& yCbCr)
{
    yCbCr_ = yCbCr;
    // Only the RGB table is derived here; yCbCr_ keeps the given values even where converting back
    // would differ.
    for (std::size_t i = 0; i < ENTRY_COUNT; ++i) {
        rgb_[i] = yCbCrToRgb(yCbCr_[i]);
    }
}

void Palette::updateYCbCr()
{
    for (std::size_t i = 0; i < ENTRY_COUNT; ++i) {
        yCbCr_[i] = rgbToYCbCr(rgb_[i]);
    }
}

bool Palette::load(const std::string& path, Palette& palette)
{
    std::string text;
    if (core::readRegularFile(path, MAX_FILE_SIZE, text) != core::RegularFileOutcome::OK) {
        return false;
    }
    palette.setName(std::filesystem::path(path).stem().string());
    return parse(text, palette);
}

bool Palette::parse(const std::string& text, Palette& palette)
{
    Table rgb{};
    std::size_t lines = 0;
    std::size_t start = 0;
    // A final line feed ends the last line rather than starting an empty one.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        // A 257th line refuses the text. A blank line, including a second trailing line feed,
        // fails in parseLine.
        if (lines == ENTRY_COUNT) {
            return false;
        }
        if (!parseLine(std::string_view(text).substr(start, end - start), rgb[lines])) {
            return false;
        }
        ++lines;
        start = end + 1;
    }
    if (lines != ENTRY_COUNT) {
        return false;
    }
    // The palette is only assigned here, after all 256 lines parsed, so a failure anywhere leaves
    // it unchanged.
    palette.rgb_ = rgb;
    palette.updateYCbCr();
    return true;
}

bool Palette::save(const std::string& path, const Palette& palette)
{
    std::string text;
    text.reserve(ENTRY_COUNT * 12);
    for (const Entry& entry : palette.rgb_) {
        for (std::size_t c = 0; c < entry.size(); ++c) {
            // Three digits cover 255. to_chars writes no terminator, so only the range up to
            // converted.ptr is appended.
            char digits[4];
            const auto converted = std::to_chars(std::begin(digits), std::end(digits), entry[c]);
            text.append(digits, converted.ptr);
            text += c + 1 < entry.size() ? ';' : '\n';
        }
    }
    return core::writeFileAtomically(path, text);
}

} // namespace qvnlib
