#pragma once
// The core's video over UART. Behind the serial adapter the core also appears as a video capture
// device; UartStream opens it through FFmpeg (on Linux the v4l2 input, the device found in sysfs by the
// adapter's USB serial number), reads one frame per call and hands it out raw or converted to 24-bit
// RGB. The serial link creates it (DataLinkUart::createStream) and keeps only a weak pointer; its
// owners (the Python front) hold it through shared pointers. Frames are taken from one thread; open,
// close and the frame readers are serialised by the stream's lock.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/types/image_data.h"
#include "core/base/result.h"
#include "core/connection/stream_interface.h"

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct SwsContext;

namespace core::connection {

// The capture device behind the USB adapter with this serial number and the FFmpeg input that opens
// it: ("/dev/videoN", "v4l2"). The device is the lowest-numbered video4linux node (its first node,
// index 0) whose USB device in `sysfsRoot` carries the serial number. When none does, the device name
// is empty, so opening fails as for a device that is not there.
std::pair<std::string, std::string> makeVideoDeviceName(const std::string& serialNumber,
                                                        const std::filesystem::path& sysfsRoot = "/sys");

class UartStream : public core::IStream {
public:
    // `deviceName` and `inputFormat` are handed to FFmpeg as they are (tests open a file written by
    // the test with its demuxer); `size` is the frame size until the device reports its own.
    // "Invalid stream size!" unless both dimensions, read as signed 32-bit numbers, are positive.
    static ValueResult<std::shared_ptr<UartStream>> create(std::string deviceName, std::string inputFormat, Size size,
                                                           std::uint32_t frameRate);

    ~UartStream() override;
    UartStream(const UartStream&) = delete;
    UartStream& operator=(const UartStream&) = delete;

    // Types 0 (16-bit grey) and 2 (YUYV 4:2:2) deliver the device's packets as they come; type 3 reads
    // YUYV and converts it to RGB24. The type is recorded even when it is refused.
    VoidResult open(ImageData::Type type) override;
    VoidResult close() override;
    bool isRunning() override;
    VoidResult getFrame(ImageData& frame) override;
    Size getSize() override;

private:
    UartStream(std::string deviceName, std::string inputFormat, Size size, std::uint32_t frameRate);

    // The callers hold mutex_.
    bool running() const { return formatContext_ != nullptr; }
    void closeLocked();
    VoidResult openDecoder();
    VoidResult readRawFrame(std::vector<std::uint8_t>& bytes);
    VoidResult readRgbFrame(std::vector<std::uint8_t>& bytes);

    const std::string deviceName_;
    const std::string inputFormat_;
    Size size_;
    const std::uint32_t frameRate_;
    std::mutex mutex_;
    AVFormatContext* formatContext_ = nullptr;
    AVCodecContext* codecContext_ = nullptr; // type 3 only
    const AVCodec* codec_ = nullptr;         // type 3 only
    SwsContext* scaler_ = nullptr;           // type 3 only, reused from frame to frame
    std::atomic<ImageData::Type> videoFormat_{ImageData::PRE_IGC};
};

} // namespace core::connection
