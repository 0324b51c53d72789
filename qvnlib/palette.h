#pragma once
// The colour table of the system: a named list of 256 colours. False-colour conversion and palette
// files use the RGB form; the 640-class cores store palettes in the YCbCr form, so both are kept. A
// plain copyable value: each image, property or caller owns its own copy.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace qvnlib {

class Palette {
public:
    static constexpr std::size_t ENTRY_COUNT = 256;
    // The longest palette file load reads. A line as save writes it takes at most 12 bytes
    // ("255;255;255\n"); the parser also takes white space, signs, leading zeros, extra separators,
    // trailing text after a number and CR line ends, so 256 bytes a line leave room for any file a
    // person or a tool writes. A longer file is refused before a byte of it is read.
    static constexpr std::size_t MAX_FILE_SIZE = ENTRY_COUNT * 256;
    // (red, green, blue) or (Y, Cb, Cr).
    using Entry = std::array<std::uint8_t, 3>;
    using Table = std::array<Entry, ENTRY_COUNT>;

    // The grey ramp "gray": entry i is (i, i, i).
    Palette();
    // The YCbCr table is derived from the given RGB table.
    Palette(std::string name, const Table& rgb);

    const std::string& getName() const { return name_; }
    const Table& getRgb() const { return rgb_; }
    const Table& getYCbCr() const { return yCbCr_; }

    void setName(std::string name) { name_ = std::move(name); }
    // Keeps the table exactly as given and derives the RGB table from it. The two conversions are not
    // exact inverses, so the YCbCr table is deliberately not derived back from that RGB table.
    void setYCbCr(const Table& yCbCr);
    // Derives the YCbCr table from the RGB table (full-range JFIF coefficients).
    void updateYCbCr();

    // Reads a palette file. The palette takes the file's stem as its name once the file has been read,
    // even when the text then fails to parse. False when the file cannot be read or parsed, is not a
    // regular file or is longer than MAX_FILE_SIZE; the colours are then unchanged.
    static bool load(const std::string& path, Palette& palette);
    // Exactly 256 lines "red;green;blue", each value 0..255, or nothing is taken: on failure the
    // palette is unchanged.
    static bool parse(const std::string& text, Palette& palette);
    // Writes the RGB table as 256 lines "red;green;blue". False when the file could not be written
    // completely; a failed save leaves any previous file at the path untouched.
    static bool save(const std::string& path, const Palette& palette);

    // Same name and the same RGB table. The YCbCr table is not compared: a palette set from YCbCr keeps
    // the table it was given, which need not be the one its RGB table would give.
    friend bool operator==(const Palette& a, const Palette& b) { return a.name_ == b.name_ && a.rgb_ == b.rgb_; }

private:
    std::string name_;
    Table rgb_{};
    Table yCbCr_{};
};

} // namespace qvnlib
