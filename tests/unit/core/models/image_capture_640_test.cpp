// Image capture of the 640-class cores against the simulated core's frame recorder: the count, the
// trigger and the address read in order, the frames read back where they lie, the parameters each
// image carries, and the refusals that leave the core untouched.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/base/time_source.h"
#include "core/models/common640/image_capture_640.h"
#include "core/models/dod640/properties_dod640.h"
#include "core/types/property_ids.h"
#include "sim/identity_640.h"
#include "sim/core_dod640.h"
#include "sim/frame_capture_640.h"
#include "sim/in_memory_link.h"
#include "support/captured_log.h"
#include "support/dod640_sim_fixture.h"
#include "support/testable_red640a2.h"

namespace {

using core::CoreImages;
using core::PropertiesDod640;
using core::ValueResult;
using core::connection::RUDEPacket;
using Ids = core::PropertyIds;
using sim::Firmware640;

// 640 by 480 pixels at two bytes each. Frame n starts at FRAME_BUFFER_640 + n * FRAME_BYTES.
constexpr std::uint32_t FRAME_BYTES = 2 * 640 * 480; // 0x96000
// Register whose value the simulated core serves as the IMAGE_FREEZE property.
constexpr std::uint32_t IMAGE_FREEZE_ADDRESS = 0x20C;

// Builds a little-endian word from the first four payload bytes. A shorter payload gives
// 0xFFFFFFFF, which matches none of the expected values.
std::uint32_t wordOf(std::span<const std::uint8_t> payload)
{
    return payload.size() < 4 ? 0xFFFFFFFF
                              : std::uint32_t{payload[0]} | std::uint32_t{payload[1]} << 8 |
                                    std::uint32_t{payload[2]} << 16 | std::uint32_t{payload[3]} << 24;
}

// Expected pixels for a frame index, taken from the same generator the simulated recorder serves.
std::vector<std::uint16_t> recordedFrame(std::uint32_t frame)
{
    std::vector<std::uint16_t> pixels(640 * 480);
    for (std::uint32_t p = 0; p < pixels.size(); ++p) {
        pixels[p] = sim::recordedPixel640(frame, p);
    }
    return pixels;
}

bool isCommand(const RUDEPacket& packet, RUDEPacket::Command command)
{
    // getCommand yields the raw command value, so it is cast before comparing.
    return static_cast<RUDEPacket::Command>(packet.getCommand()) == command;
}

class ImageCaptureDod640Test : public testing_support::Dod640SimFixture {
protected:
    ImageCaptureDod640Test()
    {
        // The link is replaced before any attach, so every request is served with the frame
        // recorder in place.
        link = std::make_shared<sim::InMemoryLink>(
            [this](std::span<const std::uint8_t> bytes) { return sim::serveWithFrameCapture640(core, bytes); });
        // Each captured image copies these identity texts, which the first test checks.
        sim::setIdentityText640(core, sim::ARTICLE_NUMBER_ADDRESS_640, "DOD640-R-P-H25-30");
        sim::setIdentityText640(core, sim::SERIAL_NUMBER_ADDRESS_640, "12345-678-2103");
    }

    // The capture; `sent` receives the requests it made.
    ValueResult<CoreImages> capture(int count, std::vector<RUDEPacket>* sent = nullptr)
    {
        // Requests made before the capture are skipped; only the ones after this count are copied
        // to `sent`.
        const std::size_t before = core.requests().size();
        // The exclusive transaction lives only inside the lambda, so it ends before the requests
        // are collected.
        ValueResult<CoreImages> images = [&] {
            const auto exclusive = properties->createConnectionExclusiveTransaction(false);
            return properties->captureImages(exclusive, count, {});
        }();
        if (sent != nullptr) {
            const std::vector<RUDEPacket> all = core.requests();
            sent->assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        }
        return images;
    }

    // Counts writes over every request since construction, not only the last capture. In the
    // refusal loop, one stray write would fail every later case.
    std::size_t writesTo(std::uint32_t address)
    {
        const std::vector<RUDEPacket> all = core.requests();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const RUDEPacket& packet) {
            return isCommand(packet, RUDEPacket::Command::WRITE) && packet.getAddress() == address;
        }));
    }
};

TEST_F(ImageCaptureDod640Test, CountTriggerAndAddressThenEachFrameWhereItLies)
{
    ASSERT_TRUE(attach(Firmware640::USER).isOk());
    std::vector<RUDEPacket> sent;
    const ValueResult<CoreImages> images = capture(3, &sent);
    ASSERT_TRUE(images.isOk()) << images.getMessage() << ": " << images.getDetail();

    std::vector<RUDEPacket> writes;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(writes),
                 [](const RUDEPacket& packet) { return isCommand(packet, RUDEPacket::Command::WRITE); });
    // Exactly two writes: the frame count, then the trigger word.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].getAddress(), core::CAPTURE_COUNT_ADDRESS_640);
    EXPECT_EQ(wordOf(writes[0].getPayloadData()), 3u);
    // The trigger is the word 0x40 written to address 0x4.
    EXPECT_EQ(writes[1].getAddress(), 0x4u);
    EXPECT_EQ(wordOf(writes[1].getPayloadData()), 0x40u);
    // Frame reads are looked for only after the read of the capture address, which fixes the
    // order: count, trigger, address, frames.
    const auto addressRead = std::find_if(sent.begin(), sent.end(), [](const RUDEPacket& packet) {
        return isCommand(packet, RUDEPacket::Command::READ) && packet.getAddress() == core::CAPTURE_ADDRESS_ADDRESS_640;
    });
    ASSERT_NE(addressRead, sent.end());
    for (std::uint32_t frame = 0; frame < 3; ++frame) {
        const std::uint32_t start = sim::FRAME_BUFFER_640 + frame * FRAME_BYTES;
        // Each frame's first read starts exactly at that frame's offset in the buffer.
        EXPECT_TRUE(std::any_of(addressRead, sent.end(),
                                [&](const RUDEPacket& packet) { return packet.getAddress() == start; }))
            << "frame " << frame;
    }
    // Nothing is read at or past the end of the third frame.
    EXPECT_FALSE(std::any_of(addressRead, sent.end(), [&](const RUDEPacket& packet) {
        return packet.getAddress() >= sim::FRAME_BUFFER_640 + 3 * FRAME_BYTES;
    }));

    ASSERT_EQ(images.value().size(), 3u);
    for (std::uint32_t frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const qvnlib::CoreImage& image = *images.value()[frame];
        EXPECT_TRUE(image.valid);
        EXPECT_TRUE(image.hasCompleteData());
        EXPECT_EQ(image.data, recordedFrame(frame));
        EXPECT_EQ(image.cameraWidth, 640u);
        EXPECT_EQ(image.coreSerialNumber, "12345-678-2103");
        EXPECT_EQ(image.coreArticleNumber, "DOD640-R-P-H25-30");
        // Each image carries a three-part firmware version.
        EXPECT_EQ(image.firmwareVersion.size(), 3u);
        EXPECT_TRUE(image.sensorTSensitivity);
    }
    // The bolometer temperature is reachable only while status bit 2 is set: a default, and a line.
    EXPECT_TRUE(std::isnan(images.value()[0]->fpaTemperature));
    EXPECT_NE(log.text().find("property not readable:BOLOMETER_TEMPERATURE_IN_CELSIUS"), std::string::npos);
}

TEST_F(ImageCaptureDod640Test, RefusalsLeaveTheCoreUntouched)
{
    ASSERT_TRUE(attach(Firmware640::USER).isOk());
    struct Case {
        int count;
        bool frozen;
        std::string message;
        std::string detail;
    };
    // The allowed count is 1 to 255, and the detail repeats the refused count. While frozen, any
    // count other than 1 is refused with an empty detail.
    const Case cases[] = {
        {0, false, "Image capture failed!", "frame count: 0 (allowed 1 to 255)"},
        {-1, false, "Image capture failed!", "frame count: -1 (allowed 1 to 255)"},
        {256, false, "Image capture failed!", "frame count: 256 (allowed 1 to 255)"},
        {300, false, "Image capture failed!", "frame count: 300 (allowed 1 to 255)"},
        {2, true, "Single frozen image capture is only allowed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The freeze register is set and the property read again, so the capture sees this case's
        // freeze state.
        sim::setRegister(core, IMAGE_FREEZE_ADDRESS, c.frozen ? 1 : 0);
        properties->createTransaction().forceReadProperty(Ids::IMAGE_FREEZE);
        const ValueResult<CoreImages> images = capture(c.count);
        EXPECT_EQ(images.getMessage(), c.message);
        EXPECT_EQ(images.getDetail(), c.detail);
        // The totals are cumulative, so zero shows that no refused case ever wrote the count or
        // the trigger.
        EXPECT_EQ(writesTo(core::CAPTURE_COUNT_ADDRESS_640), 0u);
        EXPECT_EQ(writesTo(0x4), 0u);
    }
    // A frozen image can still be taken alone.
    const ValueResult<CoreImages> single = capture(1);
    ASSERT_TRUE(single.isOk());
    EXPECT_EQ(single.value().size(), 1u);
}

TEST_F(ImageCaptureDod640Test, TheLoaderHasNoFrameSize)
{
    ASSERT_TRUE(attach(Firmware640::LOADER).isOk());
    // Loader firmware yields incomplete image parameters, so the capture stops before writing
    // anything to the core.
    const ValueResult<CoreImages> images = capture(1);
    EXPECT_EQ(images.getMessage(), "Read parameters error!");
    EXPECT_EQ(images.getDetail(), "core image parameters not complete");
    EXPECT_EQ(writesTo(core::CAPTURE_COUNT_ADDRESS_640), 0u);
}

TEST_F(ImageCaptureDod640Test, AFailedFrameDropsTheImagesReadBeforeIt)
{
    ASSERT_TRUE(attach(Firmware640::USER).isOk());
    // The size is given both to the constructor and to the field.
    core::CoreImageParameters640 parameters(core::Size{640, 480});
    parameters.size = {640, 480};
    const auto exclusive = properties->createConnectionExclusiveTransaction(false);

    const std::size_t before = core.requests().size();
    // A count of 0 returns an empty list and sends no request.
    const ValueResult<CoreImages> none = core::captureImagesFromMemory640(exclusive, 0, sim::FRAME_BUFFER_640,
                                                                         parameters, {});
    ASSERT_TRUE(none.isOk());
    EXPECT_TRUE(none.value().empty());
    EXPECT_EQ(core.requests().size(), before);

    // The first frame ends at the top of the address space; the second wraps to the registers.
    const std::uint32_t lastFrame = 0u - FRAME_BYTES;
    const ValueResult<CoreImages> failed =
        core::captureImagesFromMemory640(exclusive, 2, lastFrame, parameters, {});
    EXPECT_EQ(failed.getMessage(), "Image capture failed!");
    // Frames are numbered from 1 in the detail, which begins "frame 2 read: " followed by the
    // failed read's own detail. The whole call is an error, so no images are returned.
    EXPECT_EQ(failed.getDetail().rfind("frame 2 read: ", 0), 0u) << failed.getDetail();
}

TEST(CoreImageParameters640Test, ValuesNeverObtainedAreLeftOutOfTheMap)
{
    core::CoreImageParameters640 parameters(core::Size{640, 480});
    parameters.size = {640, 480};
    parameters.framerate = 30.0;
    parameters.firmwareVersion = std::vector<std::uint32_t>{2, 1, 8};
    // Only values that were set, plus size, timestamp and sensor-type text, appear in the map.
    const boost::json::object map = parameters.toMap();
    EXPECT_EQ(map.at("size_in_pixels"), (boost::json::object{{"width", 640}, {"height", 480}}));
    EXPECT_TRUE(map.contains("timestamp"));
    // The sensor type text is present but empty when no sensor type was set.
    EXPECT_EQ(map.at("sensor_type_as_string"), "");
    EXPECT_EQ(map.at("framerate"), 30.0);
    EXPECT_EQ(map.at("firmware_version"), (boost::json::array{2, 1, 8}));
    for (const char* absent : {"flip_image_horizontally", "flip_image_vertically", "sensor_gain", "core_article_number"}) {
        EXPECT_FALSE(map.contains(absent)) << absent;
    }
    // Parameters missing these values are not complete.
    EXPECT_FALSE(parameters.isComplete());

    // Each image copies the shared parameter values but takes its own pixel data.
    const auto first = parameters.createCoreImage({1, 2});
    const auto second = parameters.createCoreImage({3, 4});
    // A gain never obtained reaches the image as NaN.
    EXPECT_TRUE(std::isnan(first->sensorGain));
    EXPECT_EQ(first->firmwareVersion, second->firmwareVersion);
    EXPECT_NE(first->data, second->data);
}

TEST(ImageCaptureRed640A2Test, TheSecondCoreCapturesThroughTheSameSequence)
{
    testing_support::CapturedLog log;
    core::ManualTimeSource clock;
    core::ScopedTimeSource installed{clock};
    sim::SimulatedCore core;
    sim::become640(core, Firmware640::USER);
    const auto properties = testing_support::TestableRed640A2::create();
    // The same frame-recording server as in the Dod640 fixture, so the second set is checked
    // against the same frames.
    properties->attach(std::make_shared<sim::InMemoryLink>([&core](std::span<const std::uint8_t> bytes) {
                           return sim::serveWithFrameCapture640(core, bytes);
                       }),
                       core::DeviceTypeRed640A2::USER);
    const ValueResult<CoreImages> images = [&] {
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        return properties->captureImages(exclusive, 2, {});
    }();
    ASSERT_TRUE(images.isOk()) << images.getMessage() << ": " << images.getDetail();
    ASSERT_EQ(images.value().size(), 2u);
    // The second frame's pixels match the recorder's frame 1, so frames are read in order.
    EXPECT_EQ(images.value()[1]->data, recordedFrame(1));
    const ValueResult<CoreImages> refused = [&] {
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        return properties->captureImages(exclusive, 256, {});
    }();
    // The 1 to 255 count limit holds for the second set too.
    EXPECT_EQ(refused.getMessage(), "Image capture failed!");
}

} // namespace
