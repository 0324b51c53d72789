// The dead-pixel and palette files of the 1280-class core: the byte forms as documented, the decoders'
// refusals in order, and reading the files through the device file system under a progress sub-task.

#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "core/base/cbor_document.h"
#include "core/models/zoz1280/dead_pixels_file.h"
#include "core/models/zoz1280/palette_file.h"
#include "core/base/progress_notifier.h"
#include "support/connection_checks.h"
#include "support/file_system_device.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Pixels = std::vector<core::PixelCoordinates>;
using testing_support::expectError;
namespace json = boost::json;

// boost::json::parse throws on malformed text, so a typo in a case fails the whole test rather
// than becoming a refusal case.
json::value parse(const char* text)
{
    return json::parse(text);
}

// Builds count identical [x, y] entries with version 1. The decoder turns each into row y, column
// x, so pixelsDocument(2, 7, 9) reads back as two {9, 7} pixels.
json::value pixelsDocument(std::size_t count, std::uint64_t x = 0, std::uint64_t y = 0)
{
    json::array pixels;
    for (std::size_t i = 0; i < count; ++i) {
        pixels.push_back(json::array{x, y});
    }
    return json::object{{"pixels", pixels}, {"version", 1u}};
}

// "gray" with colour i = (i, i, i), as the core stores it.
Bytes grayPaletteFile()
{
    // CBOR: 0xA3 opens a map of three pairs, 0x64 is a 4-byte text key, and 0x59 0x04 0x00 starts
    // a byte string of 0x0400, or 1024, bytes.
    Bytes bytes{0xA3, 0x64, 'd', 'a', 't', 'a', 0x59, 0x04, 0x00};
    // 256 colours of 4 bytes each make the 1024 data bytes. The fourth byte of each colour is zero
    // padding.
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        bytes.insert(bytes.end(), {v, v, v, 0});
    }
    // Keys "name" and "version" follow: 0x64 and 0x67 are text of length 4 and 7, and the final
    // 0x00 is the integer 0. The whole file is 9 + 1024 + 19 = 1052 bytes.
    const Bytes tail{0x64, 'n', 'a', 'm', 'e', 0x64, 'g', 'r', 'a', 'y', 0x67, 'v', 'e', 'r', 's', 'i', 'o', 'n', 0x00};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// With its defaults this is a valid gray palette document, and each case changes only the field
// under test.
json::value paletteDocument(Bytes data, json::value name = "gray", json::value version = 0u)
{
    return json::object{{"data", core::binaryToJsonBuffer(data)}, {"name", name}, {"version", version}};
}

// The 1024 data bytes of the gray palette, without the CBOR wrapper.
Bytes grayData()
{
    Bytes data;
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        data.insert(data.end(), {v, v, v, 0});
    }
    return data;
}

TEST(ZozDeadPixelsFileTest, DocumentedBytesDecode)
{
    // 0xA2 opens a map of two pairs, 0x66 is the 6-byte key "pixels", 0x80 is an empty array and
    // the version is 1.
    const Bytes empty{0xA2, 0x66, 'p', 'i', 'x', 'e', 'l', 's', 0x80, 0x67, 'v', 'e', 'r', 's', 'i', 'o', 'n', 0x01};
    EXPECT_EQ(core::readDeadPixelsCbor(core::parseCbor(empty).value()).value(), Pixels{});
    // 0x81 opens an array of one entry and 0x82 a pair. 0x19 introduces 16-bit integers: 0x04FF is
    // 1279 for x and 0x03FF is 1023 for y, the last pixel of a 1280 by 1024 frame.
    const Bytes corner{0xA2, 0x66, 'p', 'i', 'x', 'e', 'l', 's', 0x81, 0x82, 0x19, 0x04, 0xFF, 0x19, 0x03,
                       0xFF, 0x67, 'v', 'e', 'r', 's', 'i', 'o', 'n', 0x01};
    EXPECT_EQ(core::readDeadPixelsCbor(core::parseCbor(corner).value()).value(),
              (Pixels{{.row = 1023, .column = 1279}}));
}

TEST(ZozDeadPixelsFileTest, DecoderAcceptsAndRefusesInOrder)
{
    // Eight valid entries, then the one at index 7 is made a triple, so the error names pixel 7.
    json::value seventhTriple = pixelsDocument(8);
    seventhTriple.at("pixels").as_array()[7] = json::array{3u, 4u, 5u};
    const struct {
        const char* name;
        json::value document;
        const char* message; // nullptr: accepted
        std::string detail;
        Pixels pixels;
    } cases[] = {
        {"version as 1.0, keys in any order, extra key, duplicates kept",
         parse(R"({"version": 1.0, "pixels": [[3, 4], [3, 4], [0, 1023]], "extra": true})"), nullptr, "",
         {{4, 3}, {4, 3}, {1023, 0}}},
        {"2048 pixels", pixelsDocument(2048), nullptr, "", Pixels(2048)},
        {"root", parse("[1]"), "Invalid ZAV dead pixels CBOR!", "root is not an object", {}},
        {"no version", parse(R"({"pixels": []})"), "Invalid preset metadata!", "missing key: version", {}},
        {"version text", parse(R"({"pixels": [], "version": "1"})"), "Invalid preset metadata!", "not a number", {}},
        {"version 2", parse(R"({"pixels": [], "version": 2})"), "Unsupported ZAV dead pixels CBOR version!",
         "version: 2 supported: 1", {}},
        {"no pixels", parse(R"({"version": 1})"), "Invalid ZAV dead pixels CBOR!", "missing key: pixels", {}},
        {"pixels not an array", parse(R"({"pixels": {}, "version": 1})"), "Invalid ZAV dead pixels CBOR!",
         "pixels is not an array", {}},
        {"entry not an array", parse(R"({"pixels": [[1, 2], 3], "version": 1})"), "Invalid ZAV dead pixels CBOR!",
         "pixel 1 is not an array", {}},
        {"three coordinates", seventhTriple, "Invalid ZAV dead pixels CBOR!", "pixel 7 coordinate count: 3", {}},
        {"negative coordinate", parse(R"({"pixels": [[-1, 2]], "version": 1})"), "Invalid ZAV dead pixels CBOR!",
         "not exact", {}},
        {"fractional coordinate", parse(R"({"pixels": [[1.5, 2]], "version": 1})"), "Invalid ZAV dead pixels CBOR!",
         "not exact", {}},
        {"x outside", parse(R"({"pixels": [[1280, 0]], "version": 1})"), "Invalid ZAV dead pixel coordinates!",
         "x: 1280 y: 0 width: 1280 height: 1024", {}},
        {"y outside", parse(R"({"pixels": [[0, 1024]], "version": 1})"), "Invalid ZAV dead pixel coordinates!",
         "x: 0 y: 1024 width: 1280 height: 1024", {}},
        {"huge x", parse(R"({"pixels": [[18446744073709551615, 0]], "version": 1})"),
         "Invalid ZAV dead pixel coordinates!", "x: 18446744073709551615 y: 0 width: 1280 height: 1024", {}},
        {"2049 pixels", pixelsDocument(2049), "Too many ZAV dead pixels!", "size: 2049 max: 2048", {}},
        {"bad entry before the count", [] {
             // 2049 entries with a bad one at index 2000. The entry error is reported, not the
             // count, so entries are checked before the count limit.
             json::value document = pixelsDocument(2049);
             document.at("pixels").as_array()[2000] = json::array{1u};
             return document;
         }(),
         "Invalid ZAV dead pixels CBOR!", "pixel 2000 coordinate count: 1", {}},
    };
    for (const auto& c : cases) {
        const auto result = core::readDeadPixelsCbor(c.document);
        if (c.message == nullptr) {
            ASSERT_TRUE(result.isOk()) << c.name << ": " << result.getDetail();
            EXPECT_EQ(result.value(), c.pixels) << c.name;
        } else {
            expectError(result, c.message, c.detail, -1, c.name);
        }
    }

    // The same limits apply to already decoded pixels. 2048 pixels, all at the last corner, pass.
    EXPECT_TRUE(core::validateDeadPixels(Pixels(2048, {1023, 1279})).isOk());
    // The first bad pixel is reported: {1024, 5} is row 1024, so y 1024 and x 5. The third pixel
    // is never reached.
    expectError(core::validateDeadPixels(Pixels{{0, 0}, {1024, 5}, {0, 1280}}), "Invalid ZAV dead pixel coordinates!",
                "x: 5 y: 1024 width: 1280 height: 1024", -1);
    // Here the count is refused before the bad coordinates, the reverse of the decoder's order.
    expectError(core::validateDeadPixels(Pixels(2049, {0, 1280})), "Too many ZAV dead pixels!", "size: 2049 max: 2048",
                -1);
}

TEST(ZozPaletteFileTest, DocumentedBytesDecode)
{
    const Bytes file = grayPaletteFile();
    // 1052 bytes, as worked out in grayPaletteFile: 9 header bytes, 1024 data bytes and 19 tail
    // bytes.
    ASSERT_EQ(file.size(), 1052u);
    const auto palette = core::readPaletteCbor(core::parseCbor(file).value());
    ASSERT_TRUE(palette.isOk()) << palette.getDetail();
    // A default palette is the reference, so the decoded file must match it in both colour tables.
    const qvnlib::Palette gray;
    EXPECT_EQ(palette.value().getName(), "gray");
    EXPECT_EQ(palette.value().getRgb(), gray.getRgb());
    EXPECT_EQ(palette.value().getYCbCr(), gray.getYCbCr());
}

TEST(ZozPaletteFileTest, DecoderAcceptsAndRefusesInOrder)
{
    Bytes padded = grayData();
    // Byte 23 is the padding byte of colour 5, since 5 * 4 + 3 = 23, so the refusal names colour
    // index 5.
    padded[5 * 4 + 3] = 1;
    const struct {
        const char* name;
        json::value document;
        const char* message; // nullptr: accepted
        const char* detail;
    } cases[] = {
        {"version 7, extra key", [] {
             json::value document = paletteDocument(grayData(), "gray", 7u);
             document.as_object()["extra"] = nullptr;
             return document;
         }(),
         nullptr, ""},
        {"root", json::array{}, "Invalid ZAV palette CBOR!", "root is not an object"},
        {"no name", parse(R"({"version": 0})"), "Invalid preset metadata!", "missing key: name"},
        {"name not text", paletteDocument(grayData(), 5u), "Invalid preset metadata!", "value is not a string"},
        {"empty name", paletteDocument(grayData(), ""), "Invalid ZAV palette CBOR!", "name is empty"},
        {"no version", parse(R"({"name": "x"})"), "Invalid preset metadata!", "missing key: version"},
        {"negative version", paletteDocument(grayData(), "gray", -1), "Invalid preset metadata!", "not exact"},
        {"no data", parse(R"({"name": "x", "version": 0})"), "Invalid ZAV palette CBOR!", "missing key: data"},
        {"data text", parse(R"({"data": "x", "name": "x", "version": 0})"), "Invalid ZAV palette CBOR!",
         "data is not a CBOR byte string"},
        {"data from JSON text", parse(R"({"data": {"type": "Buffer", "data": [0]}, "name": "x", "version": 0})"),
         "Invalid ZAV palette CBOR!", "data invalid byte at index 0"},
        {"1023 bytes", paletteDocument(Bytes(1023, 0)), "Invalid ZAV palette CBOR!", "data size: 1023 expected: 1024"},
        {"padding", paletteDocument(padded), "Invalid ZAV palette CBOR!", "nonzero padding byte at color index 5"},
    };
    // The cases are listed in the decoder's order of checks: root, then name, version and data.
    for (const auto& c : cases) {
        const auto result = core::readPaletteCbor(c.document);
        if (c.message == nullptr) {
            ASSERT_TRUE(result.isOk()) << c.name << ": " << result.getDetail();
        } else {
            expectError(result, c.message, c.detail, -1, c.name);
        }
    }
}

class ZozDeviceFilesTest : public ::testing::Test, protected testing_support::SimulatedFileSystemDevice {
protected:
    ZozDeviceFilesTest()
    {
        // Records the name of every started progress task, so tests can see which sub-tasks ran.
        notifier->taskStarted.connect([this](const std::string& name, bool) { tasks.push_back(name); });
    }

    std::shared_ptr<core::ProgressNotifier> notifier = core::ProgressNotifier::create();
    std::vector<std::string> tasks;
};

TEST_F(ZozDeviceFilesTest, FilesAreReadUnderAReadingSubTask)
{
    core.files().addCborFile("/deadpixels.cbor", pixelsDocument(2, 7, 9));
    core.files().addFile("/palettes/13.cbor", grayPaletteFile());
    // Palette files live under /palettes and are named by their index.
    EXPECT_EQ(core::palettePath(13), "/palettes/13.cbor");

    const auto pixels = core::readDeadPixelsFile(device.get(), "/deadpixels.cbor", notifier->getProgressSequence());
    ASSERT_TRUE(pixels.isOk()) << pixels.getDetail();
    EXPECT_EQ(pixels.value(), (Pixels{{9, 7}, {9, 7}}));
    const auto palette = core::readPaletteFile(device.get(), 13, notifier->getProgressSequence());
    ASSERT_TRUE(palette.isOk()) << palette.getDetail();
    EXPECT_EQ(palette.value().getName(), "gray");
    // One task per read that was given a progress sequence. The calls below pass {} and start
    // none.
    EXPECT_EQ(tasks, (std::vector<std::string>{"reading /deadpixels.cbor", "reading /palettes/13.cbor"}));

    // Failures on the way come back unchanged.
    expectError(core::readPaletteFile(device.get(), 14, {}), "File open error!",
                "RUDE response error code: 0x0A - FILE ERROR address: 0x00000001", 6);
    // A lone 0xFF byte is not valid CBOR, so decoding fails before any dead-pixel check.
    core.files().addFile("/deadpixels_factory.cbor", Bytes{0xFF});
    EXPECT_EQ(core::readDeadPixelsFile(device.get(), "/deadpixels_factory.cbor", {}).getMessage(),
              "CBOR conversion error!");
    // A device without file-system access refuses before any transfer.
    const auto plain = make<testing_support::PlainDevice>();
    expectError(core::readDeadPixelsFile(plain.get(), "/deadpixels.cbor", {}), "Unsupported operation.",
                "Device filesystem access is not supported by current device interface.", -1);
}

TEST_F(ZozDeviceFilesTest, WrittenFilesHaveTheDocumentedBytesAndReadBack)
{
    const Bytes empty{0xA2, 0x66, 'p', 'i', 'x', 'e', 'l', 's', 0x80, 0x67, 'v', 'e', 'r', 's', 'i', 'o', 'n', 0x01};
    const Bytes corner{0xA2, 0x66, 'p', 'i', 'x', 'e', 'l', 's', 0x81, 0x82, 0x19, 0x04, 0xFF, 0x19, 0x03,
                       0xFF, 0x67, 'v', 'e', 'r', 's', 'i', 'o', 'n', 0x01};
    // Writing an empty list must give exactly the documented empty bytes above.
    ASSERT_TRUE(
        core::writeDeadPixelsFile(device.get(), "/deadpixels.cbor", {}, notifier->getProgressSequence()).isOk());
    EXPECT_EQ(core.files().fileContent("/deadpixels.cbor"), empty);
    const Pixels one{{.row = 1023, .column = 1279}};
    ASSERT_TRUE(core::writeDeadPixelsFile(device.get(), "/deadpixels.cbor", one, {}).isOk());
    EXPECT_EQ(core.files().fileContent("/deadpixels.cbor"), corner);
    // The maximum count of 2048 pixels survives a write and a read unchanged.
    const Pixels many(2048, {.row = 3, .column = 7});
    ASSERT_TRUE(core::writeDeadPixelsFile(device.get(), "/deadpixels_factory.cbor", many, {}).isOk());
    EXPECT_EQ(core::readDeadPixelsFile(device.get(), "/deadpixels_factory.cbor", {}).value(), many);

    // No "/palettes" yet: the first write fails, the directory is made and the second write lands.
    const qvnlib::Palette gray;
    ASSERT_EQ(gray.getName(), "gray");
    ASSERT_TRUE(core::writePaletteFile(device.get(), 0, gray, notifier->getProgressSequence()).isOk());
    EXPECT_TRUE(core.files().isDirectory("/palettes"));
    // The encoder's output equals the hand-built file byte for byte, including key order and
    // length headers.
    EXPECT_EQ(core.files().fileContent("/palettes/0.cbor"), grayPaletteFile());
    qvnlib::Palette::Table rgb{};
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // Entry i is (i, 255, 255 - i), so no two colours are alike and any misplaced colour would
        // show.
        rgb[i] = {static_cast<std::uint8_t>(i), 255, static_cast<std::uint8_t>(255 - i)};
    }
    const qvnlib::Palette ramp("ramp", rgb);
    ASSERT_TRUE(core::writePaletteFile(device.get(), 15, ramp, {}).isOk());
    const auto back = core::readPaletteFile(device.get(), 15, {});
    ASSERT_TRUE(back.isOk()) << back.getDetail();
    EXPECT_EQ(back.value().getName(), "ramp");
    EXPECT_EQ(back.value().getRgb(), rgb);
    EXPECT_EQ(back.value().getYCbCr(), ramp.getYCbCr());
    // Only the two writes given a progress sequence appear as tasks.
    EXPECT_EQ(tasks, (std::vector<std::string>{"writing /deadpixels.cbor", "writing /palettes/0.cbor"}));
}

TEST_F(ZozDeviceFilesTest, InvalidValuesAreRefusedBeforeAnyTransfer)
{
    expectError(
        core::writeDeadPixelsFile(device.get(), "/deadpixels.cbor", Pixels(2049), notifier->getProgressSequence()),
                "Too many ZAV dead pixels!", "size: 2049 max: 2048", -1);
    expectError(core::writeDeadPixelsFile(device.get(), "/deadpixels.cbor", Pixels{{.row = 0, .column = 1280}}, {}),
                "Invalid ZAV dead pixel coordinates!", "x: 1280 y: 0 width: 1280 height: 1024", -1);
    expectError(core::writePaletteFile(device.get(), 3, qvnlib::Palette("", qvnlib::Palette().getRgb()),
                                       notifier->getProgressSequence()),
                "Invalid ZAV palette!", "name is empty", -1);
    // No task was started, no file was made and no directory was created, so validation ran before
    // any transfer.
    EXPECT_TRUE(tasks.empty());
    EXPECT_FALSE(core.files().fileContent("/deadpixels.cbor"));
    EXPECT_FALSE(core.files().isDirectory("/palettes"));
    const auto plain = make<testing_support::PlainDevice>();
    expectError(core::writePaletteFile(plain.get(), 3, qvnlib::Palette(), {}), "Unsupported operation.",
                "Device filesystem access is not supported by current device interface.", -1);
}

} // namespace
