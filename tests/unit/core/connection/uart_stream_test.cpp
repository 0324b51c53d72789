// The UART video stream on video files the tests write (NUT with raw frames, opened with FFmpeg's
// demuxer in place of the capture device), and the capture device found in a sysfs tree the tests
// build.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "core/connection/uart_stream.h"
#include "core/base/format.h"
#include "support/connection_checks.h"
#include "support/raw_video_file.h"
#include "support/temporary_directory.h"

namespace {

using core::ImageData;
using core::Size;
using core::connection::UartStream;
using Bytes = std::vector<std::uint8_t>;
using testing_support::counting;
using testing_support::expectError;
using testing_support::RawVideo;

constexpr int AVERROR_EOF_VALUE = -541478725; // FFmpeg's end of file: -MKTAG('E','O','F',' ')

// YUYV frames of one colour: Y0 U Y1 V per pixel pair.
Bytes yuyv(std::uint32_t width, std::uint32_t height, std::uint8_t y, std::uint8_t u, std::uint8_t v)
{
    // Each pass writes one pixel pair, so width*height/2 passes give two bytes per pixel: an 8x4
    // frame is 16 pairs and 64 bytes.
    Bytes bytes;
    for (std::uint32_t i = 0; i < width * height / 2; ++i) {
        bytes.insert(bytes.end(), {y, u, y, v});
    }
    return bytes;
}

class UartStreamTest : public ::testing::Test {
protected:
    // Writes the video to video.nut in the temporary directory and creates a stream on it with the
    // "nut" demuxer. Every call overwrites the same file. The size passed in is only what getSize
    // reports before open.
    std::shared_ptr<UartStream> streamOf(const RawVideo& video, Size size = {640, 480})
    {
        const std::string path = directory.file("video.nut");
        testing_support::writeRawVideoFile(path, video);
        const auto made = UartStream::create(path, "nut", size, 60);
        EXPECT_TRUE(made.isOk());
        return made.value();
    }

    testing_support::TemporaryDirectory directory;
};

TEST_F(UartStreamTest, RawTypesDeliverThePacketsAndTheSizeComesFromTheStream)
{
    const struct {
        ImageData::Type type;
        const char* pixelFormat;
    } cases[] = {{ImageData::PRE_IGC, "gray16le"}, {ImageData::POST_COLORING, "yuyv422"}};
    for (const auto& c : cases) {
        // 6*4*2 = 48 bytes is one 6x4 frame at two bytes per pixel, which fits both gray16le and
        // yuyv422. The two frames count from different starts, so a repeated or swapped frame is
        // caught.
        const std::vector<Bytes> frames{counting(6 * 4 * 2, 1), counting(6 * 4 * 2, 100)};
        const auto stream = streamOf({c.pixelFormat, 6, 4, frames});
        EXPECT_FALSE(stream->isRunning());
        EXPECT_EQ(stream->getSize(), (Size{640, 480}));

        // open replaces the size given to create with the one read from the stream: 640x480
        // before, 6x4 after.
        ASSERT_TRUE(stream->open(c.type).isOk()) << c.pixelFormat;
        EXPECT_TRUE(stream->isRunning());
        EXPECT_EQ(stream->getSize(), (Size{6, 4}));
        for (const Bytes& expected : frames) {
            ImageData frame;
            ASSERT_TRUE(stream->getFrame(frame).isOk()) << c.pixelFormat;
            EXPECT_EQ(frame.type, c.type);
            EXPECT_EQ(frame.bytes, expected) << c.pixelFormat;
        }
        ImageData after;
        // After the last frame, av_read_frame returns end of file; its raw value appears in the
        // detail, with device code -1.
        expectError(stream->getFrame(after), "Failed frame acquisition!",
                    core::format("av_read_frame return is {}", AVERROR_EOF_VALUE), -1, c.pixelFormat);

        EXPECT_TRUE(stream->close().isOk());
        EXPECT_FALSE(stream->isRunning());
        // A second close on a stream that is already closed also succeeds.
        EXPECT_TRUE(stream->close().isOk());
    }
}

TEST_F(UartStreamTest, RgbTypeDecodesAndConverts)
{
    // Studio-range white and black, then a saturated red (BT.601: Y 81, Cb 90, Cr 240).
    const std::vector<Bytes> frames{yuyv(8, 4, 235, 128, 128), yuyv(8, 4, 16, 128, 128), yuyv(8, 4, 81, 90, 240)};
    const auto stream = streamOf({"yuyv422", 8, 4, frames}, {1280, 1024});
    // POST_COLORING_RGB decodes the YUYV frames and converts them to packed RGB at three bytes per
    // pixel, 8*4*3 = 96 bytes.
    ASSERT_TRUE(stream->open(ImageData::POST_COLORING_RGB).isOk());
    EXPECT_EQ(stream->getSize(), (Size{8, 4}));

    const std::uint8_t expected[][3] = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}};
    for (const auto& rgb : expected) {
        ImageData frame;
        ASSERT_TRUE(stream->getFrame(frame).isOk());
        EXPECT_EQ(frame.type, ImageData::POST_COLORING_RGB);
        ASSERT_EQ(frame.bytes.size(), 8u * 4u * 3u);
        for (std::size_t i = 0; i < frame.bytes.size(); ++i) {
            // The index modulo 3 selects R, G or B, and a tolerance of 3 leaves room for rounding
            // in the colour conversion.
            EXPECT_NEAR(frame.bytes[i], rgb[i % 3], 3) << "byte " << i;
        }
    }
    ImageData after;
    expectError(stream->getFrame(after), "Failed frame acquisition!",
                core::format("av_read_frame return is {}", AVERROR_EOF_VALUE), -1);
}

TEST_F(UartStreamTest, RefusalsAndFailures)
{
    // A zero side is refused, and so is a width of 0x80000000. The detail prints both sides as
    // signed 32-bit values, so that width shows as "-2147483648x480".
    for (const Size size : {Size{0, 480}, Size{640, 0}, Size{0x80000000u, 480}}) {
        const auto made = UartStream::create("x", "nut", size, 60);
        expectError(made, "Invalid stream size!",
                    core::format("{}x{}", static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height)),
                    -1);
    }

    const auto stream = streamOf({"gray16le", 2, 2, {counting(8)}});
    ImageData frame;
    // getFrame before any open is refused with an empty detail.
    expectError(stream->getFrame(frame), "Stream is not running!", "", -1);

    // An unserved type is recorded, so frames are refused the same way.
    expectError(stream->open(ImageData::POST_IGC), "Unknown video format!", "", -1);
    expectError(stream->getFrame(frame), "Unknown video format!", "", -1);
    // getFrame writes the recorded type into the frame before refusing it.
    EXPECT_EQ(frame.type, ImageData::POST_IGC);
    EXPECT_FALSE(stream->isRunning());

    const auto missing = UartStream::create(directory.file("missing.nut"), "nut", {640, 480}, 60).value();
    // -2 is FFmpeg's AVERROR(ENOENT) for the missing file, and the failed open leaves the stream
    // stopped.
    expectError(missing->open(ImageData::PRE_IGC), "Failed to open input device!", "avformat_open_input return is -2",
                -1);
    EXPECT_FALSE(missing->isRunning());
}

TEST_F(UartStreamTest, RgbFramesWithoutADecoderFailInsteadOfUsingIt)
{
    // A stream of a codec this FFmpeg has no decoder for: the input opens, the decoder does not.
    if (avcodec_find_decoder(AV_CODEC_ID_AVS2) != nullptr) {
        GTEST_SKIP() << "this FFmpeg decodes AVS2";
    }
    // The extra "avs2" field makes the file declare a codec this FFmpeg cannot decode, so the RGB
    // open fails at the decoder after the input has opened.
    const auto stream = streamOf({"gray16le", 4, 4, {counting(32)}, "avs2"});
    expectError(stream->open(ImageData::POST_COLORING_RGB), "Failed to open codec", "no decoder for avs2", -1);
    // The input stays open after the decoder fails, so isRunning is true while getFrame reports
    // that no decoder is open.
    EXPECT_TRUE(stream->isRunning());
    ImageData frame;
    expectError(stream->getFrame(frame), "Failed frame acquisition!", "decoder is not open", -1);
    // The raw types need no decoder.
    ASSERT_TRUE(stream->open(ImageData::PRE_IGC).isOk());
    // Reopening the same stream with a raw type succeeds and yields the stored 32 bytes, 4x4 at
    // two bytes per pixel.
    ASSERT_TRUE(stream->getFrame(frame).isOk());
    EXPECT_EQ(frame.bytes, counting(32));
}

// makeVideoDeviceName is pointed at a sysfs root built here. It answers "/dev/" plus the name of a
// video4linux node that links to an interface of the USB device with the given serial, always
// paired with the "v4l2" format.
TEST(VideoDeviceNameTest, CaptureNodeOfTheAdapterWithTheSerialNumber)
{
    testing_support::TemporaryDirectory sysfs;
    namespace fs = std::filesystem;
    const auto writeLine = [](const fs::path& file, const std::string& text) { std::ofstream(file) << text << "\n"; };
    // Two USB devices; the core's adapter has a capture node and a metadata node.
    const auto usbDevice = [&](const std::string& name, const std::string& serial) {
        // Each USB device gets idVendor and serial files and one interface directory "<name>:1.0",
        // which is what the video nodes link to.
        const fs::path device = sysfs.path() / "devices" / "usb1" / name;
        fs::create_directories(device / (name + ":1.0"));
        writeLine(device / "idVendor", "04b4");
        writeLine(device / "serial", serial);
        return device / (name + ":1.0");
    };
    // Each node directory gets a device symlink to an interface and an index file. Per the
    // expectations below, only nodes with index 0 are chosen.
    const auto node = [&](const std::string& name, const fs::path& interface, const char* index) {
        const fs::path at = sysfs.path() / "class" / "video4linux" / name;
        fs::create_directories(at);
        fs::create_directory_symlink(interface, at / "device");
        writeLine(at / "index", index);
    };
    const fs::path other = usbDevice("1-1", "OTHER");
    const fs::path core = usbDevice("1-2", "A1B2");
    node("video0", other, "0");
    node("video11", core, "1");
    node("video10", core, "0");
    // video2 must beat video10, which ascending string order would not give, and video11 is passed
    // over for its index of 1.
    node("video2", core, "0"); // a second capture device of the same adapter: the lowest number wins

    using Name = std::pair<std::string, std::string>;
    EXPECT_EQ(core::connection::makeVideoDeviceName("A1B2", sysfs.path()), (Name{"/dev/video2", "v4l2"}));
    EXPECT_EQ(core::connection::makeVideoDeviceName("OTHER", sysfs.path()), (Name{"/dev/video0", "v4l2"}));
    // An unknown serial, an empty serial and a missing root all give an empty path, still paired
    // with "v4l2".
    EXPECT_EQ(core::connection::makeVideoDeviceName("NONE", sysfs.path()), (Name{"", "v4l2"}));
    EXPECT_EQ(core::connection::makeVideoDeviceName("", sysfs.path()), (Name{"", "v4l2"}));
    EXPECT_EQ(core::connection::makeVideoDeviceName("A1B2", sysfs.path() / "absent"), (Name{"", "v4l2"}));
}

} // namespace
