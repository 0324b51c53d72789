#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/log/core.hpp>
#include <gtest/gtest.h>
#include <tiffio.h>

#include "qvnlib/duv_layout.h"
#include "qvnlib/duv_writer.h"
#include "qvnlib/image_files.h"
#include "support/captured_log.h"
#include "support/child_process.h"
#include "support/file_contents.h"
#include "support/fuzz_findings.h"
#include "support/process_io.h"
#include "support/special_files.h"
#include "support/temporary_directory.h"

namespace {

using qvnlib::CoreImage;
using testing_support::readFileBytes;
using testing_support::TemporaryDirectory;
using testing_support::writeFileBytes;
using Bytes = std::vector<std::uint8_t>;

CoreImage patternImage(std::uint32_t width, std::uint32_t height)
{
    CoreImage image;
    image.width = width;
    image.height = height;
    image.data.resize(std::size_t{width} * height);
    for (std::size_t i = 0; i < image.data.size(); ++i) {
        image.data[i] = static_cast<std::uint16_t>(i * 257 + 3); // covers both bytes of the range
    }
    image.valid = true;
    return image;
}

// Limits the size of files this process writes, so a save meets a write error part way through (the
// signal such a write raises is ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST(ImageFilesTest, ExtensionChoosesTheFormat)
{
    const TemporaryDirectory dir;
    const auto image = patternImage(640, 480);
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"noextension", qvnlib::NO_EXTENSION},    {"dir.d/file", qvnlib::NO_EXTENSION},
        {".csv", qvnlib::NO_EXTENSION},           {"x.", qvnlib::UNSUPPORTED_EXTENSION},
        {"x.tif", qvnlib::UNSUPPORTED_EXTENSION}, {"x.bmp", qvnlib::UNSUPPORTED_EXTENSION},
        {"x.duv.bak", qvnlib::UNSUPPORTED_EXTENSION},
    };
    for (const auto& c : cases) {
        CoreImage loaded;
        EXPECT_EQ(qvnlib::saveImage(dir.file(c.name), image), c.code) << c.name;
        EXPECT_EQ(qvnlib::loadImage(dir.file(c.name), loaded), c.code) << c.name;
        EXPECT_FALSE(loaded.valid);
    }
    EXPECT_TRUE(dir.entries().empty());

    // Upper-case extensions are the same formats.
    for (const char* name : {"upper.CSV", "upper.RBI", "upper.Tiff", "upper.DUV"}) {
        ASSERT_EQ(qvnlib::saveImage(dir.file(name), image), qvnlib::IMAGE_FILE_OK) << name;
        CoreImage loaded;
        ASSERT_EQ(qvnlib::loadImage(dir.file(name), loaded), qvnlib::IMAGE_FILE_OK) << name;
        EXPECT_TRUE(loaded.valid);
        EXPECT_EQ(loaded.data, image.data) << name;
    }
    // Each went through its own format: a CSV file is text, a raw file exactly the pixels.
    EXPECT_EQ(readFileBytes(dir.file("upper.RBI")).size(), 614400u);
    EXPECT_EQ(readFileBytes(dir.file("upper.CSV")).at(0), '3');
}

TEST(ImageFilesTest, RawFilesAreLittleEndianPixelsOfExactly640By480)
{
    const TemporaryDirectory dir;
    Bytes raw(614400);
    raw[0] = 0x34;
    raw[1] = 0x12;
    raw[614398] = 0xFF;
    raw[614399] = 0x00;
    writeFileBytes(dir.file("golden.rbi"), raw);
    CoreImage image;
    ASSERT_EQ(qvnlib::loadImage(dir.file("golden.rbi"), image), qvnlib::IMAGE_FILE_OK);
    EXPECT_TRUE(image.valid);
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    ASSERT_EQ(image.data.size(), 307200u);
    EXPECT_EQ(image.data.front(), 0x1234);
    EXPECT_EQ(image.data.back(), 0x00FF);

    ASSERT_EQ(qvnlib::saveImage(dir.file("again.rbi"), image), qvnlib::IMAGE_FILE_OK);
    EXPECT_EQ(readFileBytes(dir.file("again.rbi")), raw);

    raw.pop_back();
    writeFileBytes(dir.file("short.rbi"), raw);
    CoreImage refused;
    EXPECT_EQ(qvnlib::loadImage(dir.file("short.rbi"), refused), qvnlib::RAW_WRONG_SIZE);
    EXPECT_FALSE(refused.valid);
    EXPECT_EQ(qvnlib::loadImage(dir.file("missing.rbi"), refused), qvnlib::CANNOT_OPEN_FILE);

    // Raw and CSV files carry no size: a larger image saves but does not load back.
    const auto large = patternImage(1280, 1024);
    ASSERT_EQ(qvnlib::saveImage(dir.file("large.rbi"), large), qvnlib::IMAGE_FILE_OK);
    EXPECT_EQ(readFileBytes(dir.file("large.rbi")).size(), 2621440u);
    EXPECT_EQ(qvnlib::loadImage(dir.file("large.rbi"), refused), qvnlib::RAW_WRONG_SIZE);
    ASSERT_EQ(qvnlib::saveImage(dir.file("large.csv"), large), qvnlib::IMAGE_FILE_OK);
    EXPECT_EQ(qvnlib::loadImage(dir.file("large.csv"), refused), qvnlib::CSV_WRONG_LINE_LENGTH);
}

TEST(ImageFilesTest, CsvFilesAreReadValueByValueWithTheirErrorCodes)
{
    // 480 lines of 640 values; the first value of the first line is put in front by each case.
    const auto lines = [](int count, const std::string& first, const std::string& separator,
                          const std::string& lineEnd) {
        std::string text;
        for (int row = 0; row < count; ++row) {
            for (int column = 0; column < 640; ++column) {
                text += column == 0 ? "" : separator;
                text += row == 0 && column == 0 ? first : std::to_string((row + column) % 100);
            }
            text += lineEnd;
        }
        return text;
    };
    const auto plain = lines(480, "5", ";", "\n");
    const struct {
        const char* name;
        std::string text;
        int code;
        std::uint16_t firstValue;
    } cases[] = {
        {"plain", plain, qvnlib::IMAGE_FILE_OK, 5},
        {"no final line feed", plain.substr(0, plain.size() - 1), qvnlib::IMAGE_FILE_OK, 5},
        {"carriage returns", lines(480, "5", ";", "\r\n"), qvnlib::IMAGE_FILE_OK, 5},
        {"separator before carriage return", lines(480, "5", ";", ";\r\n"), qvnlib::IMAGE_FILE_OK, 5},
        {"empty line of a carriage return", "\r\n" + plain, qvnlib::CSV_WRONG_LINE_LENGTH, 0},
        {"double separators", lines(480, "5", ";;", "\n"), qvnlib::IMAGE_FILE_OK, 5},
        {"leading number of digits and letters", lines(480, "12abc", ";", "\n"), qvnlib::IMAGE_FILE_OK, 12},
        {"white space and sign", lines(480, " +7", ";", "\n"), qvnlib::IMAGE_FILE_OK, 7},
        {"largest value", lines(480, "65535", ";", "\n"), qvnlib::IMAGE_FILE_OK, 65535},
        {"empty line", "\n" + plain, qvnlib::CSV_WRONG_LINE_LENGTH, 0},
        {"line one value short", lines(480, "", ";", "\n"), qvnlib::CSV_WRONG_LINE_LENGTH, 0},
        {"negative value", lines(480, "-1", ";", "\n"), qvnlib::CSV_VALUE_OUT_OF_RANGE, 0},
        {"value above 16 bits", lines(480, "70000", ";", "\n"), qvnlib::CSV_VALUE_OUT_OF_RANGE, 0},
        {"letters", lines(480, "abc", ";", "\n"), qvnlib::CSV_NOT_A_NUMBER, 0},
        {"white space only", lines(480, " ", ";", "\n"), qvnlib::CSV_NOT_A_NUMBER, 0},
        {"beyond 32-bit signed", lines(480, "2147483648", ";", "\n"), qvnlib::CSV_NOT_A_NUMBER, 0},
        {"481 lines", lines(481, "5", ";", "\n"), qvnlib::CSV_WRONG_VALUE_COUNT, 0},
        {"479 lines", lines(479, "5", ";", "\n"), qvnlib::CSV_WRONG_VALUE_COUNT, 0},
    };
    const TemporaryDirectory dir;
    for (const auto& c : cases) {
        const auto path = dir.file("case.csv");
        testing_support::writeFile(path, c.text);
        CoreImage image;
        EXPECT_EQ(qvnlib::loadImage(path, image), c.code) << c.name;
        EXPECT_EQ(image.valid, c.code == qvnlib::IMAGE_FILE_OK) << c.name;
        if (c.code == qvnlib::IMAGE_FILE_OK) {
            EXPECT_EQ(image.data.at(0), c.firstValue) << c.name;
            EXPECT_EQ(image.data.at(1), 1) << c.name;
            EXPECT_EQ(image.data.at(640 * 479 + 639), (479 + 639) % 100) << c.name;
        }
    }
    CoreImage image;
    EXPECT_EQ(qvnlib::loadImage(dir.file("missing.csv"), image), qvnlib::CANNOT_OPEN_FILE);

    // Saved rows are values joined by ";", one line each.
    ASSERT_EQ(qvnlib::saveImage(dir.file("saved.csv"), patternImage(640, 480)), qvnlib::IMAGE_FILE_OK);
    const auto text = testing_support::readFile(dir.file("saved.csv"));
    EXPECT_EQ(text.substr(0, 14), "3;260;517;774;");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 480);
    EXPECT_EQ(text.back(), '\n');
    CoreImage loaded;
    ASSERT_EQ(qvnlib::loadImage(dir.file("saved.csv"), loaded), qvnlib::IMAGE_FILE_OK);
    EXPECT_EQ(loaded.data, patternImage(640, 480).data);
}

// A CSV file longer than any frame a person or a tool writes is refused before a byte of it is read.
TEST(ImageFilesTest, CsvLoadRefusesOversizedFilesUnread)
{
    const TemporaryDirectory dir;
    // The longest file taken: each value padded with leading zeros to 31 digits, then its separator.
    std::string longest;
    longest.reserve(qvnlib::MAX_CSV_FILE_SIZE + 1);
    for (int row = 0; row < 480; ++row) {
        for (int column = 0; column < 640; ++column) {
            const std::string value = std::to_string((row + column) % 100);
            longest += std::string(31 - value.size(), '0') + value + (column == 639 ? '\n' : ';');
        }
    }
    ASSERT_EQ(longest.size(), qvnlib::MAX_CSV_FILE_SIZE);
    testing_support::writeFile(dir.file("longest.csv"), longest);
    CoreImage loaded;
    ASSERT_EQ(qvnlib::loadImage(dir.file("longest.csv"), loaded), qvnlib::IMAGE_FILE_OK);
    EXPECT_EQ(loaded.data.at(640 * 479 + 639), (479 + 639) % 100);

    // One byte more (a separator before the last line end, which the parser would take), and a sparse
    // file of 64 MiB.
    longest.insert(longest.size() - 1, ";");
    testing_support::writeFile(dir.file("longer.csv"), longest);
    testing_support::writeFile(dir.file("sparse.csv"), "");
    std::filesystem::resize_file(dir.file("sparse.csv"), std::uintmax_t{64} << 20);
    for (const std::string name : {"longer.csv", "sparse.csv"}) {
        CoreImage image;
        const std::uint64_t read = testing_support::bytesReadSoFar();
        EXPECT_EQ(qvnlib::loadImage(dir.file(name), image), qvnlib::CANNOT_OPEN_FILE) << name;
        EXPECT_LT(testing_support::bytesReadSoFar() - read, 4096u) << name;
        EXPECT_FALSE(image.valid) << name;
    }
}

// A path that names no regular file is refused with the format's open error before anything opens it
// for reading: a device never ends, a pipe blocks the open until a writer comes, a folder has no size.
// Each load runs in a limited child process, so a loader that waits fails instead of hanging the run.
TEST(ImageFilesTest, EveryLoaderRefusesWhatIsNoRegularFileUnopened)
{
    const TemporaryDirectory dir;
    const struct {
        const char* extension;
        int code;
    } formats[] = {
        {".rbi", qvnlib::CANNOT_OPEN_FILE},
        {".csv", qvnlib::CANNOT_OPEN_FILE},
        {".tiff", qvnlib::TIFF_CANNOT_OPEN},
        {".duv", qvnlib::DUV_CANNOT_OPEN},
    };
    for (const auto& format : formats) {
        const auto refused = [&](const std::string& path) {
            CoreImage image;
            return qvnlib::loadImage(path, image) == format.code && !image.valid;
        };
        EXPECT_EQ(testing_support::specialFilesNotRefused(dir, format.extension, refused), std::vector<std::string>{})
            << format.extension;
        const std::string folder = dir.file(std::string("folder") + format.extension);
        std::filesystem::create_directory(folder);
        EXPECT_EQ(testing_support::runInLimitedChildProcess([&] { return refused(folder) ? 0 : 1; }), 0)
            << format.extension << " folder";
    }
}

// A TIFF written by libtiff directly, rows of zeros.
void writeTiff(const std::string& path, std::uint16_t bitsPerSample, std::uint16_t samplesPerPixel,
               std::uint16_t photometric)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    const std::uint32_t width = 4;
    const std::uint32_t height = 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<std::uint16_t> map(std::size_t{1} << bitsPerSample, 0);
    if (photometric == PHOTOMETRIC_PALETTE) {
        TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    std::vector<std::uint8_t> row(std::size_t{width} * samplesPerPixel * bitsPerSample / 8);
    for (std::uint32_t r = 0; r < height; ++r) {
        ASSERT_GE(TIFFWriteScanline(tiff, row.data(), r, 0), 0);
    }
    TIFFClose(tiff);
}

TEST(ImageFilesTest, TiffRoundTripIsOneUncompressedGreyStrip)
{
    const TemporaryDirectory dir;
    const auto path = dir.file("grey.tiff");
    const auto image = patternImage(37, 11);
    ASSERT_EQ(qvnlib::saveImage(path, image), qvnlib::IMAGE_FILE_OK);

    CoreImage loaded;
    ASSERT_EQ(qvnlib::loadImage(path, loaded), qvnlib::IMAGE_FILE_OK);
    EXPECT_TRUE(loaded.valid);
    EXPECT_EQ(loaded.width, 37u);
    EXPECT_EQ(loaded.height, 11u);
    EXPECT_EQ(loaded.data, image.data);

    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    std::uint16_t value16 = 0;
    std::uint32_t value32 = 0;
    EXPECT_EQ(TIFFNumberOfStrips(tiff), 1u);
    EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &value32) && value32 == 11);
    EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_COMPRESSION, &value16) && value16 == COMPRESSION_NONE);
    EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_ORIENTATION, &value16) && value16 == ORIENTATION_TOPLEFT);
    EXPECT_TRUE(TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &value16) && value16 == PLANARCONFIG_CONTIG);
    TIFFClose(tiff);
}

TEST(ImageFilesTest, TiffLoadRefusesAnythingButSixteenBitGrey)
{
    const TemporaryDirectory dir;
    const struct {
        const char* name;
        std::uint16_t bits;
        std::uint16_t samples;
        std::uint16_t photometric;
        int code;
    } cases[] = {
        {"8-bit grey", 8, 1, PHOTOMETRIC_MINISBLACK, qvnlib::TIFF_NOT_16_BIT_GREY},
        {"16-bit RGB", 16, 3, PHOTOMETRIC_RGB, qvnlib::TIFF_NOT_MIN_IS_BLACK},
        {"three samples marked min-is-black", 16, 3, PHOTOMETRIC_MINISBLACK, qvnlib::TIFF_NOT_16_BIT_GREY},
        {"palette", 8, 1, PHOTOMETRIC_PALETTE, qvnlib::TIFF_NOT_MIN_IS_BLACK},
        {"min-is-white", 16, 1, PHOTOMETRIC_MINISWHITE, qvnlib::TIFF_NOT_MIN_IS_BLACK},
        {"16-bit grey", 16, 1, PHOTOMETRIC_MINISBLACK, qvnlib::IMAGE_FILE_OK},
    };
    for (const auto& c : cases) {
        const auto path = dir.file("case.tiff");
        writeTiff(path, c.bits, c.samples, c.photometric);
        CoreImage image;
        EXPECT_EQ(qvnlib::loadImage(path, image), c.code) << c.name;
        EXPECT_EQ(image.valid, c.code == qvnlib::IMAGE_FILE_OK) << c.name;
    }
    CoreImage image;
    EXPECT_EQ(qvnlib::loadImage(dir.file("missing.tiff"), image), qvnlib::TIFF_CANNOT_OPEN);
}

std::uint16_t u16At(const Bytes& file, std::size_t offset)
{
    return static_cast<std::uint16_t>(file.at(offset) | (file.at(offset + 1) << 8));
}

// Where each entry of the first directory of a TIFF file that libtiff wrote starts.
std::vector<std::size_t> tiffDirectoryEntries(const Bytes& file)
{
    EXPECT_EQ(file.at(0), 'I'); // little-endian, as libtiff writes on this machine
    const std::size_t directory = u16At(file, 4) | (std::size_t{u16At(file, 6)} << 16);
    std::vector<std::size_t> entries;
    for (std::size_t e = 0; e < u16At(file, directory); ++e) {
        entries.push_back(directory + 2 + 12 * e);
    }
    return entries;
}

struct TiffMessageCase {
    std::string path;
    int code;
    // What the log holds about the file; null where libtiff never sees the file, so nothing names it.
    const char* logged;
};

// Files that make libtiff report an error (no header, no TIFF) or a warning (a readable file whose
// directory holds a tag libtiff does not know, in place of the planar configuration, which defaults
// to the one written, so the file still loads), and a missing file, which the loader refuses before
// libtiff is reached.
std::vector<TiffMessageCase> tiffMessageCases(const TemporaryDirectory& dir)
{
    testing_support::writeFile(dir.file("empty.tiff"), "");
    testing_support::writeFile(dir.file("text.tiff"), "no TIFF at all");
    const auto unknownTag = dir.file("unknown-tag.tiff");
    writeTiff(unknownTag, 16, 1, PHOTOMETRIC_MINISBLACK);
    auto file = readFileBytes(unknownTag);
    bool patched = false;
    for (const std::size_t entry : tiffDirectoryEntries(file)) {
        if (u16At(file, entry) == TIFFTAG_PLANARCONFIG) {
            file[entry] = 0xE8; // tag 65000
            file[entry + 1] = 0xFD;
            patched = true;
        }
    }
    EXPECT_TRUE(patched);
    writeFileBytes(unknownTag, file);
    return {
        {dir.file("empty.tiff"), qvnlib::TIFF_CANNOT_OPEN, "Cannot read TIFF header"},
        {dir.file("text.tiff"), qvnlib::TIFF_CANNOT_OPEN, "Not a TIFF"},
        {dir.file("missing.tiff"), qvnlib::TIFF_CANNOT_OPEN, nullptr},
        {unknownTag, qvnlib::IMAGE_FILE_OK, "Unknown field with tag 65000"},
    };
}

// libtiff's errors and warnings about a file go to the log, never to the program's stderr.
TEST(ImageFilesTest, TiffMessagesGoToTheLogNotToStderr)
{
    const TemporaryDirectory dir;
    const auto cases = tiffMessageCases(dir);
    testing_support::CapturedLog log;
    testing::internal::CaptureStderr();
    std::vector<int> codes;
    for (const auto& c : cases) {
        CoreImage image;
        codes.push_back(qvnlib::loadImage(c.path, image));
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string logged = log.text();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(codes[i], cases[i].code) << cases[i].path;
        if (cases[i].logged != nullptr) {
            EXPECT_NE(logged.find(cases[i].logged), std::string::npos) << cases[i].logged << " in " << logged;
        } else {
            const auto name = std::filesystem::path(cases[i].path).filename().string();
            EXPECT_EQ(logged.find(name), std::string::npos) << name << " in " << logged;
        }
    }
}

// libtiff calls its message handlers from C frames, which no exception may cross: with a log that
// throws on every line, each load still answers its own code.
TEST(ImageFilesTest, TiffLoadsAnswerTheirCodesWhenTheLogThrows)
{
    const TemporaryDirectory dir;
    const auto cases = tiffMessageCases(dir);
    testing_support::CapturedLog log;
    // The channel filter comes back before the log goes, so later tests log as usual.
    struct ThrowingFilter {
        ThrowingFilter()
        {
            boost::log::core::get()->set_filter(
                [](const boost::log::attribute_value_set&) -> bool { throw std::runtime_error("the log is full"); });
        }
        ~ThrowingFilter() { logging::makeChannelFilter(); }
    } throwing;
    for (const auto& c : cases) {
        CoreImage image;
        int code = -1;
        EXPECT_NO_THROW(code = qvnlib::loadImage(c.path, image)) << c.path;
        EXPECT_EQ(code, c.code) << c.path;
    }
}

TEST(ImageFilesTest, TiffLoadRefusesASizeBeyondAnySensorBeforeAllocating)
{
    const TemporaryDirectory dir;
    const auto path = dir.file("huge.tiff");
    writeTiff(path, 16, 1, PHOTOMETRIC_MINISBLACK);
    // Rewrites width and length in the directory to 100000 each (10^10 pixels).
    auto file = readFileBytes(path);
    for (const std::size_t entry : tiffDirectoryEntries(file)) {
        if (u16At(file, entry) == TIFFTAG_IMAGEWIDTH || u16At(file, entry) == TIFFTAG_IMAGELENGTH) {
            file[entry + 2] = 4; // LONG
            file[entry + 3] = 0;
            const std::uint32_t huge = 100000;
            for (int k = 0; k < 4; ++k) {
                file[entry + 8 + k] = static_cast<std::uint8_t>(huge >> (8 * k));
            }
        }
    }
    writeFileBytes(path, file);
    CoreImage image;
    EXPECT_EQ(qvnlib::loadImage(path, image), qvnlib::TIFF_READ_FAILED);
    EXPECT_FALSE(image.valid);
    EXPECT_TRUE(image.data.empty());
}

CoreImage fullImage()
{
    CoreImage image = patternImage(640, 480);
    image.timestamp = 1'700'000'000'123;
    image.sensorName = "Bolo 17";
    image.sensorSerial = "not stored";
    image.sensorSerialNumber = {0x11111111, 0x22222222, 0x33333333};
    image.sensorFrameRate = 59.94;
    image.sensorHorizontalFlip = true;
    image.sensorVerticalFlip = true;
    image.sensorGain = 1.5;
    image.sensorIntegration = 101;
    image.sensorInterframe = 102;
    image.sensorInterline = 103;
    image.sensorTSensitivity = true;
    image.sensorGfid = 104;
    image.sensorGsk = 105;
    image.sensorVoff1 = 106;
    image.sensorVoff2 = 107;
    image.fpaTemperature = 30.25;
    image.shutterTemperature = -4.5;
    image.fpgaTemperature = 55.125;
    image.cameraWidth = 640;
    image.cameraHeight = 480;
    image.firmwareVersion = {2, 7, 19};
    image.coreSerialNumber = "SN-00042";
    image.coreArticleNumber = "ART-640-9";
    image.palette.setName("not stored either");
    return image;
}

TEST(ImageFilesTest, DuvRoundTripRestoresEveryStoredField)
{
    const TemporaryDirectory dir;
    const auto path = dir.file("full.duv");
    const auto saved = fullImage();
    ASSERT_EQ(qvnlib::saveImage(path, saved), qvnlib::IMAGE_FILE_OK);

    CoreImage loaded;
    loaded.firmwareVersion = {9, 9, 9, 9}; // replaced, not appended to
    ASSERT_EQ(qvnlib::loadImage(path, loaded), qvnlib::IMAGE_FILE_OK);
    EXPECT_TRUE(loaded.valid);
    EXPECT_EQ(loaded.width, saved.width);
    EXPECT_EQ(loaded.height, saved.height);
    EXPECT_EQ(loaded.data, saved.data);
    EXPECT_EQ(loaded.timestamp, saved.timestamp);
    EXPECT_EQ(loaded.sensorName, saved.sensorName);
    EXPECT_EQ(loaded.sensorSerialNumber, saved.sensorSerialNumber);
    EXPECT_EQ(loaded.sensorFrameRate, saved.sensorFrameRate);
    EXPECT_EQ(loaded.sensorHorizontalFlip, saved.sensorHorizontalFlip);
    EXPECT_EQ(loaded.sensorVerticalFlip, saved.sensorVerticalFlip);
    EXPECT_EQ(loaded.sensorGain, saved.sensorGain);
    EXPECT_EQ(loaded.sensorIntegration, saved.sensorIntegration);
    EXPECT_EQ(loaded.sensorInterframe, saved.sensorInterframe);
    EXPECT_EQ(loaded.sensorInterline, saved.sensorInterline);
    EXPECT_EQ(loaded.sensorTSensitivity, saved.sensorTSensitivity);
    EXPECT_EQ(loaded.sensorGfid, saved.sensorGfid);
    EXPECT_EQ(loaded.sensorGsk, saved.sensorGsk);
    EXPECT_EQ(loaded.sensorVoff1, saved.sensorVoff1);
    EXPECT_EQ(loaded.fpaTemperature, saved.fpaTemperature);
    EXPECT_EQ(loaded.shutterTemperature, saved.shutterTemperature);
    EXPECT_EQ(loaded.fpgaTemperature, saved.fpgaTemperature);
    EXPECT_EQ(loaded.cameraWidth, saved.cameraWidth);
    EXPECT_EQ(loaded.cameraHeight, saved.cameraHeight);
    EXPECT_EQ(loaded.firmwareVersion, saved.firmwareVersion);
    EXPECT_EQ(loaded.coreSerialNumber, saved.coreSerialNumber);
    EXPECT_EQ(loaded.coreArticleNumber, saved.coreArticleNumber);
    // The format has no place for these.
    EXPECT_EQ(loaded.sensorVoff2, 0u);
    EXPECT_EQ(loaded.sensorSerial, "");
    EXPECT_EQ(loaded.palette.getName(), "gray");
    EXPECT_EQ(loaded.palette.getRgb(), qvnlib::Palette().getRgb());
}

TEST(ImageFilesTest, DuvSaveRefusesAHeaderTheReaderCouldNotOpen)
{
    const TemporaryDirectory dir;
    const auto path = dir.file("long.duv");
    ASSERT_EQ(qvnlib::saveImage(path, fullImage()), qvnlib::IMAGE_FILE_OK);
    const auto before = readFileBytes(path);

    CoreImage image = fullImage();
    image.coreSerialNumber = std::string(1200, 'S');
    EXPECT_EQ(qvnlib::saveImage(path, image), qvnlib::DUV_SAVE_FAILED);
    EXPECT_EQ(readFileBytes(path), before); // the earlier file is untouched

    // In a folder where no temporary file may be made, the save writes the file itself: the header is
    // refused before it is opened, so the file is not emptied either.
    namespace fs = std::filesystem;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    const int code = testing_support::runInChildProcess([&] {
        return testing_support::dropAdministratorRights() ? qvnlib::saveImage(path, image) : 100;
    });
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(code, qvnlib::DUV_SAVE_FAILED);
    EXPECT_EQ(readFileBytes(path), before);
}

// A save refuses an image its load would refuse before it creates a file, so the file at the path stays
// as it was. The bounds are tightened here through each format's seam; by default they are the limits
// the loads keep (MAX_TIFF_PIXELS, duv_layout::MAX_FRAME_SIZE).
TEST(ImageFilesTest, SavesRefuseWhatTheirLoadsRefuseBeforeCreatingAFile)
{
    const CoreImage image = patternImage(64, 48);
    const std::uint64_t pixels = image.data.size();
    const auto frameLimit = static_cast<std::uint32_t>(pixels * 2 + qvnlib::duv_layout::MAX_FRAME_OVERHEAD);
    const struct {
        const char* name;
        std::function<int(const std::string&, bool)> save; // within the bound, or one beyond it
        int refused;
    } formats[] = {
        {"image.tiff",
         [&](const std::string& path, bool fits) {
             return qvnlib::saveTiffImage(path, image, fits ? pixels : pixels - 1);
         },
         qvnlib::TIFF_CANNOT_CREATE},
        {"image.duv",
         [&](const std::string& path, bool fits) {
             return qvnlib::saveDuvImage(path, image, fits ? frameLimit : frameLimit - 1);
         },
         qvnlib::DUV_SAVE_FAILED},
    };
    const Bytes original{'o', 'l', 'd'};
    for (const auto& format : formats) {
        const TemporaryDirectory dir;
        const auto path = dir.file(format.name);
        EXPECT_EQ(format.save(path, false), format.refused) << format.name;
        EXPECT_TRUE(dir.entries().empty()) << format.name;
        writeFileBytes(path, original);
        EXPECT_EQ(format.save(path, false), format.refused) << format.name;
        EXPECT_EQ(readFileBytes(path), original) << format.name;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{format.name}) << format.name;

        ASSERT_EQ(format.save(path, true), qvnlib::IMAGE_FILE_OK) << format.name;
        CoreImage loaded;
        ASSERT_EQ(qvnlib::loadImage(path, loaded), qvnlib::IMAGE_FILE_OK) << format.name;
        EXPECT_EQ(loaded.data, image.data) << format.name;
    }

    // The Duv bound holds only while a frame carries at most MAX_FRAME_OVERHEAD bytes beside its
    // pixels, whatever the padding and with every sensor value set.
    const TemporaryDirectory dir;
    const auto path = dir.file("frame.duv");
    for (std::uint32_t width = 1; width <= 8; ++width) {
        CoreImage full = fullImage();
        full.width = width;
        full.height = 1;
        full.data.assign(width, 0xFFFF);
        ASSERT_EQ(qvnlib::saveImage(path, full), qvnlib::IMAGE_FILE_OK);
        const auto file = readFileBytes(path);
        const std::size_t frame = 7 + qvnlib::duv_layout::readSizeField(&file.at(3));
        EXPECT_LE(qvnlib::duv_layout::readSizeField(&file.at(frame)),
                  2 * width + qvnlib::duv_layout::MAX_FRAME_OVERHEAD)
            << width;
    }
}

struct DuvFrame {
    std::uint32_t width;
    Bytes bytes;
    std::uint32_t height = 1;
};

// A Duv file written with the container directly: frame i has the format and pixel bytes given.
void writeDuvFrames(const std::string& path, const std::vector<DuvFrame>& frames)
{
    auto writer = qvnlib::createFileWriter(path);
    ASSERT_TRUE(writer);
    writer->createHeaderBuilder();
    writer->finishHeader();
    for (const auto& frame : frames) {
        writer->createFrameBuilder();
        writer->frameBuilder()->addFormat(frame.width, frame.height, 2, 1, 1);
        writer->frameBuilder()->addData(frame.bytes.data(), frame.bytes.size());
        writer->finishFrame();
    }
    ASSERT_EQ(writer->close(), 0);
}

TEST(ImageFilesTest, DuvLoadTakesTheFirstReadableFrameOrSaysWhyNot)
{
    const TemporaryDirectory dir;
    const auto damaged = dir.file("damaged.duv");
    writeDuvFrames(damaged, {{2, {1, 0, 2, 0}}, {3, {3, 0, 4, 0, 5, 0}}});
    auto file = readFileBytes(damaged);
    const std::size_t firstFrame = 7 + (file[3] | (file[4] << 8));
    file.at(firstFrame + 4) = 0xFF; // the first frame's root offset
    file.at(firstFrame + 5) = 0xFF;
    writeFileBytes(damaged, file);
    CoreImage image;
    ASSERT_EQ(qvnlib::loadImage(damaged, image), qvnlib::IMAGE_FILE_OK);
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 1u);
    EXPECT_EQ(image.data, (std::vector<std::uint16_t>{3, 4, 5}));

    const auto noFrame = dir.file("noframe.duv");
    writeDuvFrames(noFrame, {});
    const auto wrongCount = dir.file("wrongcount.duv");
    writeDuvFrames(wrongCount, {{4, {1, 0, 2, 0, 3}}}); // 2 values (an odd byte is not one) for 4 pixels
    const auto notDuv = dir.file("notduv.duv");
    writeFileBytes(notDuv, {'Q', 'V', 'X', 1, 0, 0, 0, 0});
    const struct {
        std::string path;
        int code;
    } failures[] = {
        {noFrame, qvnlib::DUV_NO_FRAME},
        {wrongCount, qvnlib::DUV_WRONG_PIXEL_COUNT},
        {notDuv, qvnlib::DUV_CANNOT_OPEN},
        {dir.file("missing.duv"), qvnlib::DUV_CANNOT_OPEN},
    };
    for (const auto& f : failures) {
        CoreImage refused;
        EXPECT_EQ(qvnlib::loadImage(f.path, refused), f.code) << f.path;
        EXPECT_FALSE(refused.valid) << f.path;
    }
}

TEST(ImageFilesTest, ImagesWithoutPixelsAreNeitherSavedNorLoaded)
{
    // No format holds such an image so that it loads again (raw and CSV files would be empty, a TIFF
    // has no rows to write).
    const TemporaryDirectory dir;
    const struct {
        const char* name;
        int failure;
    } formats[] = {
        {"empty.rbi", qvnlib::RAW_CANNOT_CREATE},
        {"empty.csv", qvnlib::CSV_CANNOT_CREATE},
        {"empty.tiff", qvnlib::TIFF_CANNOT_CREATE},
        {"empty.duv", qvnlib::DUV_SAVE_FAILED},
    };
    for (const auto& size : {std::pair<std::uint32_t, std::uint32_t>{0, 0}, {0, 480}, {640, 0}}) {
        CoreImage image;
        image.width = size.first;
        image.height = size.second;
        image.valid = true;
        for (const auto& format : formats) {
            EXPECT_EQ(qvnlib::saveImage(dir.file(format.name), image), format.failure)
                << format.name << " " << size.first << "x" << size.second;
        }
    }
    EXPECT_TRUE(dir.entries().empty());

    // Found by fuzzing: a Duv frame that claims no pixels loaded as a valid empty image.
    const auto path = dir.file("frame.duv");
    writeDuvFrames(path, {{0, {}}});
    EXPECT_EQ(testing_support::fuzzFinding("duv_image", "frame-without-pixels"), readFileBytes(path));
    const struct {
        const char* name;
        DuvFrame frame;
    } frames[] = {
        {"width 0", {0, {}}},
        {"height 0", {3, {}, 0}},
        {"width 0 with pixel bytes", {0, {1, 0}}},
    };
    for (const auto& f : frames) {
        writeDuvFrames(path, {f.frame});
        CoreImage loaded;
        EXPECT_EQ(qvnlib::loadImage(path, loaded), qvnlib::DUV_WRONG_PIXEL_COUNT) << f.name;
        EXPECT_FALSE(loaded.valid) << f.name;
    }
}

// Found by fuzzing: 122 bytes claiming a single uncompressed strip of 8192 x 8192 16-bit pixels whose
// strip holds 114 bytes (the file's own directory).
Bytes tiffClaimingAHugeImage()
{
    Bytes file{'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) {
            file.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
        }
    };
    constexpr std::uint16_t SHORT = 3;
    constexpr std::uint16_t LONG = 4;
    const struct {
        std::uint16_t tag;
        std::uint16_t type;
        std::uint32_t value;
    } entries[] = {
        {TIFFTAG_IMAGEWIDTH, LONG, 8192},    {TIFFTAG_IMAGELENGTH, LONG, 8192},
        {TIFFTAG_BITSPERSAMPLE, SHORT, 16},  {TIFFTAG_COMPRESSION, SHORT, COMPRESSION_NONE},
        {TIFFTAG_PHOTOMETRIC, SHORT, PHOTOMETRIC_MINISBLACK},
        {TIFFTAG_STRIPOFFSETS, LONG, 8},     {TIFFTAG_SAMPLESPERPIXEL, SHORT, 1},
        {TIFFTAG_ROWSPERSTRIP, LONG, 8192},  {TIFFTAG_STRIPBYTECOUNTS, LONG, 114},
    };
    put(std::size(entries), 2);
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(1, 4);
        put(e.value, 4); // a SHORT sits in the low bytes of the value field
    }
    put(0, 4); // no further directory
    return file;
}

// The pattern image written by libtiff with the compression and strip height given.
void writeTiffStrips(const std::string& path, const CoreImage& image, std::uint16_t compression,
                     std::uint32_t rowsPerStrip)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    std::vector<std::uint16_t> row(image.width);
    for (std::uint32_t r = 0; r < image.height; ++r) {
        std::copy_n(image.data.begin() + std::ptrdiff_t{r} * image.width, image.width, row.begin());
        ASSERT_GE(TIFFWriteScanline(tiff, row.data(), r, 0), 0);
    }
    TIFFClose(tiff);
}

TEST(ImageFilesTest, TiffStripsMustHoldTheClaimedImageBeforeItIsAllocated)
{
    const TemporaryDirectory dir;
    const auto path = dir.file("huge.tiff");
    const Bytes finding = tiffClaimingAHugeImage();
    ASSERT_EQ(finding.size(), 122u);
    EXPECT_EQ(testing_support::fuzzFinding("tiff_image", "claims-8192-square"), finding);
    writeFileBytes(path, finding);

    CoreImage image = patternImage(2, 2);
    EXPECT_EQ(qvnlib::loadImage(path, image), qvnlib::TIFF_READ_FAILED);
    EXPECT_EQ(image.width, 2u) << "a failed load leaves the caller's image as it was";
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.data, patternImage(2, 2).data);
    EXPECT_TRUE(image.valid);

    // The claimed 128 MiB are never allocated.
    const int code = testing_support::runInChildProcess([&] {
        if (!testing_support::limitMemoryGrowth(std::uint64_t{32} << 20)) {
            return 100;
        }
        CoreImage fresh;
        return qvnlib::loadImage(path, fresh);
    });
    if (code != 100) {
        EXPECT_EQ(code, qvnlib::TIFF_READ_FAILED) << "the load stays within 32 MiB";
    }

    // Strip layouts libtiff writes still load whole.
    const auto pattern = patternImage(37, 11);
    const struct {
        const char* name;
        std::uint16_t compression;
        std::uint32_t rowsPerStrip;
    } layouts[] = {
        {"uncompressed, three rows per strip", COMPRESSION_NONE, 3},
        {"LZW, two rows per strip", COMPRESSION_LZW, 2},
        {"deflate, one strip", COMPRESSION_ADOBE_DEFLATE, 11},
    };
    for (const auto& layout : layouts) {
        const auto file = dir.file("strips.tiff");
        writeTiffStrips(file, pattern, layout.compression, layout.rowsPerStrip);
        CoreImage loaded;
        ASSERT_EQ(qvnlib::loadImage(file, loaded), qvnlib::IMAGE_FILE_OK) << layout.name;
        EXPECT_EQ(loaded.data, pattern.data) << layout.name;
    }
}

TEST(ImageFilesTest, FailedSavesLeaveTheCallersFileAsItWas)
{
    struct Format {
        const char* name;
        int failure;
    };
    const Format formats[] = {
        {"image.rbi", qvnlib::RAW_CANNOT_CREATE},
        {"image.csv", qvnlib::CSV_CANNOT_CREATE},
        {"image.tiff", qvnlib::TIFF_WRITE_FAILED},
        {"image.duv", qvnlib::DUV_SAVE_FAILED},
    };
    const Bytes original{'o', 'l', 'd'};
    for (const auto& format : formats) {
        const TemporaryDirectory dir;
        const auto path = dir.file(format.name);

        // Fewer values than width x height: refused before anything is written.
        auto incomplete = patternImage(640, 480);
        incomplete.data.pop_back();
        const int createFailure = format.failure == qvnlib::TIFF_WRITE_FAILED ? qvnlib::TIFF_CANNOT_CREATE
                                                                               : format.failure;
        EXPECT_EQ(qvnlib::saveImage(path, incomplete), createFailure) << format.name;
        EXPECT_TRUE(dir.entries().empty()) << format.name;

        // A write that fails part way: the old file stays, no temporary file is left.
        writeFileBytes(path, original);
        {
            const FileSizeLimit limit(4096);
            EXPECT_EQ(qvnlib::saveImage(path, patternImage(640, 480)), format.failure) << format.name;
        }
        EXPECT_EQ(readFileBytes(path), original) << format.name;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{format.name}) << format.name;

        // The target cannot be replaced (a directory with content stands there).
        const auto blocked = dir.file(std::string("blocked") + std::filesystem::path(format.name).extension().string());
        std::filesystem::create_directories(std::filesystem::path(blocked) / "inside");
        EXPECT_EQ(qvnlib::saveImage(blocked, patternImage(640, 480)), createFailure) << format.name;
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(blocked) / "inside")) << format.name;
        EXPECT_EQ(dir.entries().size(), 2u) << format.name;

        // And a save that works replaces the file whole.
        ASSERT_EQ(qvnlib::saveImage(path, patternImage(640, 480)), qvnlib::IMAGE_FILE_OK) << format.name;
        CoreImage loaded;
        ASSERT_EQ(qvnlib::loadImage(path, loaded), qvnlib::IMAGE_FILE_OK) << format.name;
        EXPECT_EQ(loaded.data, patternImage(640, 480).data) << format.name;
    }
}

} // namespace
