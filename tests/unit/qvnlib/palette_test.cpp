#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qvnlib/palette.h"
#include "support/file_contents.h"
#include "support/process_io.h"
#include "support/special_files.h"
#include "support/temporary_directory.h"

namespace {

using qvnlib::Palette;
using Entry = Palette::Entry;

// A table in which every channel differs, so a swapped channel or a shifted line shows.
Palette::Table distinctTable()
{
    Palette::Table table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                    static_cast<std::uint8_t>((i * 7) % 256)};
    }
    return table;
}

Palette::Table derivedYCbCr(const Palette::Table& rgb)
{
    return Palette("", rgb).getYCbCr();
}

// 256 lines "i;i;i" with the given line end; `replace` swaps line `at` for another text.
std::string rampText(const std::string& lineEnd = "\n", int at = -1, const std::string& replace = "")
{
    std::string text;
    for (int i = 0; i < 256; ++i) {
        const std::string n = std::to_string(i);
        text += (i == at ? replace : n + ";" + n + ";" + n) + lineEnd;
    }
    return text;
}

using testing_support::readFile;
using testing_support::writeFile;

TEST(PaletteTest, DefaultIsTheGrayRamp)
{
    const Palette palette;
    EXPECT_EQ(palette.getName(), "gray");
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        EXPECT_EQ(palette.getRgb()[i], (Entry{level, level, level})) << i;
        EXPECT_EQ(palette.getYCbCr()[i], (Entry{level, 128, 128})) << i;
    }
}

TEST(PaletteTest, RgbToYCbCrGoldenValues)
{
    struct Case {
        Entry rgb;
        Entry yCbCr;
    };
    const Case cases[] = {
        {{255, 0, 0}, {76, 85, 255}},   // Cr 256 clamped
        {{0, 0, 255}, {29, 255, 107}},  // Cb 256 clamped
        {{0, 255, 0}, {150, 44, 21}},
        {{0, 0, 1}, {0, 129, 128}},     // Cb 0.5 rounds away from zero
        {{1, 0, 0}, {0, 128, 129}},     // Cr 0.5 rounds away from zero
        {{255, 255, 255}, {255, 128, 128}},
    };
    Palette::Table rgb{};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        rgb[i] = cases[i].rgb;
    }
    const Palette palette("mixed", rgb);
    EXPECT_EQ(palette.getName(), "mixed");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(palette.getYCbCr()[i], cases[i].yCbCr) << i;
    }
}

TEST(PaletteTest, SetYCbCrKeepsTheTableAndDerivesRgb)
{
    struct Case {
        Entry yCbCr;
        Entry rgb;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 135, 0}},
        {{255, 255, 255}, {255, 121, 255}},
        {{128, 128, 128}, {128, 128, 128}},
        {{76, 85, 255}, {254, 0, 0}}, // red does not come back exactly: the conversions are no inverses
    };
    for (const Case& c : cases) {
        Palette palette;
        Palette::Table table{};
        table.fill(c.yCbCr);
        palette.setYCbCr(table);
        EXPECT_EQ(palette.getYCbCr(), table);
        EXPECT_EQ(palette.getRgb()[0], c.rgb);
        EXPECT_EQ(palette.getRgb()[255], c.rgb);
    }
}

TEST(PaletteTest, ParseAcceptsTolerantLines)
{
    struct Case {
        const char* what;
        std::string text;
        Entry line7;
    };
    const Case cases[] = {
        {"final line feed", rampText(), {7, 7, 7}},
        {"no final line feed", rampText().substr(0, rampText().size() - 1), {7, 7, 7}},
        {"CR LF line ends", rampText("\r\n"), {7, 7, 7}},
        {"empty piece inside", rampText("\n", 7, "1;;2;3"), {1, 2, 3}},
        {"empty piece at the end", rampText("\n", 7, "1;2;3;"), {1, 2, 3}},
        {"blanks and trailing text", rampText("\n", 7, " 7; 8 ;9x"), {7, 8, 9}},
        {"signs and letters", rampText("\n", 7, "+12;-0;12abc"), {12, 0, 12}},
        {"leading zeros", rampText("\n", 7, "000000000000255;\t0;0"), {255, 0, 0}},
    };
    for (const Case& c : cases) {
        Palette palette("before", distinctTable());
        ASSERT_TRUE(Palette::parse(c.text, palette)) << c.what;
        EXPECT_EQ(palette.getName(), "before") << c.what;
        EXPECT_EQ(palette.getRgb()[7], c.line7) << c.what;
        EXPECT_EQ(palette.getRgb()[255], (Entry{255, 255, 255})) << c.what;
        EXPECT_EQ(palette.getYCbCr(), derivedYCbCr(palette.getRgb())) << c.what;
    }
}

TEST(PaletteTest, ParseRefusesAndLeavesThePaletteUnchanged)
{
    std::string without255 = rampText();
    without255.resize(without255.rfind("255;"));
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty text", ""},
        {"a second line feed at the end", rampText() + "\n"},
        {"a blank line inside", rampText("\n", 7, "")},
        {"a line of blanks", rampText("\n", 7, "   ")},
        {"255 lines", without255},
        {"257 lines", rampText() + "1;2;3\n"},
        {"above 255", rampText("\n", 7, "256;0;0")},
        {"negative", rampText("\n", 7, "-1;0;0")},
        {"no number", rampText("\n", 7, "a;0;0")},
        {"a sign without digits", rampText("\n", 7, "1;-;0")},
        {"third piece only blanks", rampText("\n", 7, "1;2; ")},
        {"two pieces", rampText("\n", 7, "1;2")},
        {"four pieces", rampText("\n", 7, "1;2;3;4")},
        {"beyond 32 bits, wrapping to 0", rampText("\n", 7, "4294967296;0;0")},
        {"beyond 32 bits", rampText("\n", 7, "99999999999999999999999;0;0")},
        {"last line bad", rampText("\n", 255, "1;2;x")},
    };
    const Palette::Table before = distinctTable();
    for (const Case& c : cases) {
        Palette palette("before", before);
        EXPECT_FALSE(Palette::parse(c.text, palette)) << c.what;
        EXPECT_EQ(palette.getRgb(), before) << c.what;
        EXPECT_EQ(palette.getYCbCr(), derivedYCbCr(before)) << c.what;
    }
}

TEST(PaletteTest, LoadNamesThePaletteAfterTheFileStem)
{
    const testing_support::TemporaryDirectory directory;
    const Palette::Table before = distinctTable();

    writeFile(directory.file("rainbow.v2.txt"), rampText("\r\n"));
    Palette loaded("before", before);
    ASSERT_TRUE(Palette::load(directory.file("rainbow.v2.txt"), loaded));
    EXPECT_EQ(loaded.getName(), "rainbow.v2");
    EXPECT_EQ(loaded.getRgb(), Palette().getRgb());

    // A file that is read but fails to parse still renames the palette, its colours stay.
    writeFile(directory.file("iron.txt"), rampText() + "\n");
    Palette failed("before", before);
    EXPECT_FALSE(Palette::load(directory.file("iron.txt"), failed));
    EXPECT_EQ(failed.getName(), "iron");
    EXPECT_EQ(failed.getRgb(), before);

    Palette missing("before", before);
    EXPECT_FALSE(Palette::load(directory.file("missing.txt"), missing));
    EXPECT_EQ(missing.getName(), "before");
}

// A file longer than any palette a person or a tool writes, or one that is not a regular file (a device
// never ends, a pipe blocks the open), is refused before a byte of it is read: the palette keeps its
// name and colours.
TEST(PaletteTest, LoadRefusesOversizedAndSpecialFilesUnread)
{
    const testing_support::TemporaryDirectory directory;
    const Palette::Table before = distinctTable();

    // The longest file taken: each line padded with leading zeros to 256 bytes.
    std::string longest;
    for (int i = 0; i < 256; ++i) {
        const std::string n = std::to_string(i);
        const std::string line = n + ";" + n + ";" + n + "\n";
        longest += std::string(256 - line.size(), '0') + line;
    }
    ASSERT_EQ(longest.size(), Palette::MAX_FILE_SIZE);
    writeFile(directory.file("longest.txt"), longest);
    Palette loaded("before", before);
    EXPECT_TRUE(Palette::load(directory.file("longest.txt"), loaded));
    EXPECT_EQ(loaded.getRgb(), Palette().getRgb());

    // One byte more (a carriage return the parser would take), and a sparse file of 64 MiB.
    writeFile(directory.file("longer.txt"), longest.substr(0, longest.size() - 1) + "\r\n");
    writeFile(directory.file("sparse.txt"), "");
    std::filesystem::resize_file(directory.file("sparse.txt"), std::uintmax_t{64} << 20);
    for (const std::string name : {"longer.txt", "sparse.txt"}) {
        Palette palette("before", before);
        const std::uint64_t read = testing_support::bytesReadSoFar();
        EXPECT_FALSE(Palette::load(directory.file(name), palette)) << name;
        EXPECT_LT(testing_support::bytesReadSoFar() - read, 4096u) << name;
        EXPECT_EQ(palette.getName(), "before") << name;
        EXPECT_EQ(palette.getRgb(), before) << name;
    }

    const auto refused = [&](const std::string& path) {
        Palette palette("before", before);
        return !Palette::load(path, palette) && palette.getName() == "before" && palette.getRgb() == before;
    };
    EXPECT_EQ(testing_support::specialFilesNotRefused(directory, ".txt", refused), std::vector<std::string>{});
}

TEST(PaletteTest, SaveWritesTheRgbTableAndLoadsBack)
{
    const testing_support::TemporaryDirectory directory;
    const std::string path = directory.file("other.pal");
    const Palette iron("iron", distinctTable());
    writeFile(path, std::string(10000, 'x'));

    ASSERT_TRUE(Palette::save(path, iron));
    const std::string text = readFile(path);
    EXPECT_EQ(text.substr(0, 20), "0;255;0\n1;254;7\n2;25") << "entries are written in index order";
    EXPECT_EQ(text.substr(text.size() - 10), "255;0;249\n") << "the old, longer contents are gone";
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"other.pal"});

    Palette loaded;
    ASSERT_TRUE(Palette::load(path, loaded));
    EXPECT_EQ(loaded.getName(), "other");
    EXPECT_EQ(loaded.getRgb(), iron.getRgb());
    EXPECT_EQ(loaded.getYCbCr(), derivedYCbCr(iron.getRgb()));
}

TEST(PaletteTest, SaveReportsFailure)
{
    const testing_support::TemporaryDirectory directory;
    const std::string paths[] = {
        directory.file("missing/palette.txt"),
        directory.path().string(), // a directory
        "",
        "/dev/full", // opens, but every write fails: a full disk is not a success
    };
    for (const std::string& path : paths) {
        EXPECT_FALSE(Palette::save(path, Palette())) << path;
    }
    EXPECT_TRUE(directory.entries().empty());
}

} // namespace

namespace {

TEST(PaletteTest, EqualityComparesNameAndRgbTableOnly)
{
    const Palette base("iron", distinctTable());
    Palette otherName = base;
    otherName.setName("rain");
    Palette otherColour = base;
    Palette::Table table = distinctTable();
    table[255][2] ^= 1;
    otherColour = Palette("iron", table);
    // Set from YCbCr: the RGB table is derived from it and the YCbCr table kept as given, which here
    // lies outside what any RGB table gives, so the same RGB table sits beside another YCbCr table.
    Palette sameRgb("iron", Palette::Table{});
    sameRgb.setYCbCr(distinctTable());
    const Palette fromRgb("iron", sameRgb.getRgb());
    ASSERT_NE(sameRgb.getYCbCr(), fromRgb.getYCbCr());

    EXPECT_EQ(base, Palette("iron", distinctTable()));
    EXPECT_NE(base, otherName);
    EXPECT_NE(base, otherColour);
    EXPECT_EQ(sameRgb, fromRgb);
}

} // namespace
