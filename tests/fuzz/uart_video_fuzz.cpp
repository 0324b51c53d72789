// Video from the core's capture device: packets of any size and content, raw or decoded to RGB. The
// input's first byte picks the video format; the rest is what the capture input delivers (a NUT
// stream, as the tests' raw-video files are).
//
// The product opens a video4linux device; only this harness wraps the bytes in a container, whose reader
// sizes its tables from the header. Such a table may ask for gigabytes, more than the fuzzer allows a
// process, so FFmpeg's allocations are bounded here: an oversized one fails inside FFmpeg, which then
// refuses the input as the product would refuse a broken device.

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include "core/connection/uart_stream.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    static const bool prepared = [] {
        av_log_set_level(AV_LOG_QUIET);
        // Far above what frames of a few pixels need, far below the fuzzer's memory limit.
        av_max_alloc(64 << 20);
        return true;
    }();
    (void)prepared;
    constexpr core::ImageData::Type types[] = {core::ImageData::PRE_IGC, core::ImageData::POST_COLORING,
                                               core::ImageData::POST_COLORING_RGB};
    const core::ImageData::Type type = types[data[0] % 3];
    const std::string path = fuzzing::writeInputFile(data + 1, size - 1, "input.nut");
    const auto stream = core::connection::UartStream::create(path, "nut", core::Size{8, 4}, 60);
    if (!stream.isOk() || !stream.value()->open(type).isOk()) {
        return 0;
    }
    core::ImageData frame;
    for (int i = 0; i < 4 && stream.value()->getFrame(frame).isOk(); ++i) {
    }
    (void)stream.value()->close();
    return 0;
}
