// Closing the link's running stream before a reset: a stream is closed when there is one, and a stream
// that will not close is only logged, with the close error's message.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/properties/reset_stream.h"
#include "sim/in_memory_link.h"
#include "support/captured_log.h"
#include "support/streaming_link.h"

namespace {

using core::VoidResult;

class ClosingStream : public core::IStream {
public:
    explicit ClosingStream(VoidResult closeResult) : closeResult_(std::move(closeResult)) {}
    VoidResult open(core::ImageData::Type) override { return VoidResult::createOk(); }
    VoidResult close() override
    {
        ++closes;
        return closeResult_;
    }
    bool isRunning() override { return true; }
    VoidResult getFrame(core::ImageData&) override { return VoidResult::createOk(); }
    core::Size getSize() override { return {640, 480}; }

    int closes = 0;

private:
    const VoidResult closeResult_;
};

using testing_support::StreamingLink;

TEST(ResetStreamTest, ClosesTheRunningStreamAndOnlyLogsAFailure)
{
    const std::string line = "Failed to stop stream while running reset trigger! error - Stream busy!";
    for (const bool closes : {true, false}) {
        testing_support::CapturedLog log;
        auto stream = std::make_shared<ClosingStream>(closes ? VoidResult::createOk()
                                                             : VoidResult::createError("Stream busy!", "device held"));
        core::closeStreamBeforeReset(std::make_shared<StreamingLink>(stream));
        EXPECT_EQ(stream->closes, 1);
        EXPECT_EQ(log.text().find(line) != std::string::npos, !closes) << log.text();
    }
    // A link without video, and no link at all, have nothing to close.
    core::closeStreamBeforeReset(std::make_shared<sim::InMemoryLink>());
    core::closeStreamBeforeReset(nullptr);
}

} // namespace
