// Image capture over the real serial stack: the Dod640 set connected to the simulated core on a
// pseudo-terminal fires the capture and reads the recorded frame back whole.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/connection/serial_port_info.h"
#include "core/models/dod640/properties_dod640.h"
#include "sim/core_dod640.h"
#include "sim/frame_capture_640.h"
#include "support/captured_log.h"
#include "support/sim_core_runner.h"

namespace {

TEST(ImageCaptureEndToEndTest, OneFrameIsRecordedAndReadBackOverTheLine)
{
    testing_support::CapturedLog log;
    // The line server passes requests straight to the core, so the frame is recorded beforehand.
    testing_support::SimCoreThread simCore{[](sim::SimulatedCore& core) {
        sim::becomeDod640(core, sim::Firmware640::USER);
        sim::recordFrames640(core.memory(), 1);
    }};
    const auto properties = core::PropertiesDod640::create(core::Properties::Mode::DIRECT, nullptr);
    {
        const auto state = properties->createConnectionStateTransaction();
        ASSERT_TRUE(properties->connectUart(state, core::connection::getSerialPortInfo(simCore.portPath()),
                                            core::Baudrate::B_3000000, {})
                        .isOk());
    }
    const core::ValueResult<core::CoreImages> images = [&] {
        const auto exclusive = properties->createConnectionExclusiveTransaction(false);
        return properties->captureImages(exclusive, 1, {});
    }();
    ASSERT_TRUE(images.isOk()) << images.getMessage() << ": " << images.getDetail();
    ASSERT_EQ(images.value().size(), 1u);
    const qvnlib::CoreImage& image = *images.value().front();
    ASSERT_TRUE(image.hasCompleteData());
    for (std::uint32_t p = 0; p < image.data.size(); p += 4099) {
        ASSERT_EQ(image.data[p], sim::recordedPixel640(0, p)) << p;
    }
    EXPECT_EQ(image.data.back(), sim::recordedPixel640(0, 640 * 480 - 1));
}

} // namespace
