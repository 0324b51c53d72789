/*
 * Captures video from a core's capture device through FFmpeg. makeVideoDeviceName finds the
 * video4linux node of the USB device with a given serial number by walking sysfs.
 * UartStream::create checks the size and builds a stream. open configures and opens the input,
 * plus a decoder for POST_COLORING_RGB, and getFrame then returns either the raw packet bytes or a
 * decoded frame converted to RGB24. mutex_ guards the FFmpeg contexts, which open, close and the
 * destructor release through closeLocked.
 */
#include "core/connection/uart_stream.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "core/base/format.h"
#include "core/connection/result_device_info.h"

namespace core::connection {

namespace {

namespace fs = std::filesystem;

constexpr const char* ACQUISITION_FAILED = "Failed frame acquisition!";
constexpr const char* CODEC_FAILED = "Failed to open codec";

// These deleters let unique_ptr free FFmpeg packets and frames on every return path. The free
// functions take the pointer's address, so each one gets its own parameter copy.
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

VoidResult failure(const char* message, std::string detail = "")
{
    return VoidResult::createError(message, std::move(detail));
}

// getline already drops the newline, and the loop strips any trailing CR and blanks. A missing or
// unreadable file yields an empty string, which matches neither a non-empty serial nor "0".
std::string firstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

// N of a node named "videoN".
std::optional<unsigned long> videoNodeNumber(std::string_view name)
{
    constexpr std::string_view prefix = "video";
    // At most six characters after the prefix keep the value within range of stoul, so it cannot
    // throw. For example, "video12" gives 12, while "video" gives nothing.
    if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 6) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix.size());
    // Only plain digits pass, since stoul would otherwise accept leading blanks or a sign.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return std::stoul(std::string(digits));
}

// The serial number of the USB device a sysfs device path belongs to (the nearest ancestor that is a
// USB device), or nothing.
std::optional<std::string> usbSerialOf(const fs::path& device)
{
    std::error_code error;
    // The first directory with both idVendor and serial attributes ends the walk, so devices
    // further up are never consulted. The loop ends at the root because the root's parent is the
    // root itself.
    for (fs::path at = device; !at.empty() && at != at.root_path(); at = at.parent_path()) {
        if (fs::exists(at / "idVendor", error) && fs::exists(at / "serial", error)) {
            return firstLine(at / "serial");
        }
    }
    return std::nullopt;
}

} // namespace

// The input format is "v4l2" in every case. An empty serial, or no node matching it, gives an
// empty device name.
std::pair<std::string, std::string> makeVideoDeviceName(const std::string& serialNumber, const fs::path& sysfsRoot)
{
    const std::string inputFormat = "v4l2";
    if (serialNumber.empty()) {
        return {"", inputFormat};
    }
    std::optional<unsigned long> found;
    std::error_code error;
    // With the error_code overload, a missing video4linux directory gives an empty loop instead of
    // an exception. Directory order is unspecified, hence the numeric comparison below.
    for (const fs::directory_entry& node : fs::directory_iterator(sysfsRoot / "class" / "video4linux", error)) {
        const std::optional<unsigned long> number = videoNodeNumber(node.path().filename().string());
        // Any node numbered above the best match so far is skipped, so the lowest matching number
        // wins whatever the visiting order. For example, visiting video4 and then video2, both
        // matching, ends with 2.
        if (!number || (found && *found < *number)) {
            continue;
        }
        // A capture device may have further nodes (metadata); its frames come from the first.
        if (fs::exists(node.path() / "index", error) && firstLine(node.path() / "index") != "0") {
            continue;
        }
        // canonical resolves the sysfs link to the real device path, whose ancestors include the
        // USB device. A link that cannot be resolved skips the node.
        const fs::path device = fs::canonical(node.path() / "device", error);
        if (error) {
            continue;
        }
        // A node with no USB ancestor yields nothing, which never equals the serial.
        if (usbSerialOf(device) == serialNumber) {
            found = number;
        }
    }
    if (!found) {
        return {"", inputFormat};
    }
    // For example, node 2 gives "/dev/video2".
    return {core::format("/dev/video{}", *found), inputFormat};
}

ValueResult<std::shared_ptr<UartStream>> UartStream::create(std::string deviceName, std::string inputFormat, Size size,
                                                             std::uint32_t frameRate)
{
    // Converted to signed 32 bits, a dimension of 2^31 or more becomes negative, so it is rejected
    // along with zero.
    const auto width = static_cast<std::int32_t>(size.width);
    const auto height = static_cast<std::int32_t>(size.height);
    if (width <= 0 || height <= 0) {
        return ValueResult<std::shared_ptr<UartStream>>::createError("Invalid stream size!",
                                                                     core::format("{}x{}", width, height));
    }
    return std::shared_ptr<UartStream>(new UartStream(std::move(deviceName), std::move(inputFormat), size, frameRate));
}

UartStream::UartStream(std::string deviceName, std::string inputFormat, Size size, std::uint32_t frameRate)
    : deviceName_(std::move(deviceName)), inputFormat_(std::move(inputFormat)), size_(size), frameRate_(frameRate)
{
}

UartStream::~UartStream()
{
    close();
}

VoidResult UartStream::open(ImageData::Type type)
{
    std::scoped_lock lock(mutex_);
    // The type is stored before it is checked, so after a rejected type getFrame also fails with
    // "Unknown video format!".
    videoFormat_ = type;
    const char* pixelFormat = nullptr;
    // PRE_IGC asks the device for 16-bit little-endian grey, and both coloured types ask for
    // packed YUYV. Only POST_COLORING_RGB decodes afterwards.
    switch (type) {
    case ImageData::PRE_IGC:
        pixelFormat = "gray16le";
        break;
    case ImageData::POST_COLORING:
    case ImageData::POST_COLORING_RGB:
        pixelFormat = "yuyv422";
        break;
    default:
        return failure("Unknown video format!");
    }
    // Opening over a running input would lose it.
    closeLocked();

    // Registering the devices makes the v4l2 input findable by name. The log level is process-wide
    // and silences FFmpeg's own output.
    avdevice_register_all();
    av_log_set_level(AV_LOG_QUIET);
    AVDictionary* options = nullptr;
    // The buffer holds four bytes per pixel, computed in 64 bits so that a large size cannot
    // overflow: 640x480 gives 1228800.
    const std::uint64_t bufferSize = std::uint64_t{size_.width} * size_.height * 4;
    av_dict_set(&options, "rtbufsize", std::to_string(bufferSize).c_str(), 0);
    av_dict_set(&options, "pixel_format", pixelFormat, 0);
    av_dict_set(&options, "framerate", std::to_string(frameRate_).c_str(), 0);
    av_dict_set(&options, "thread_queue_size", "128", 0);
    const AVInputFormat* input = av_find_input_format(inputFormat_.c_str());
    const int opened = avformat_open_input(&formatContext_, deviceName_.c_str(), input, &options);
    // Freed on both outcomes, since FFmpeg leaves any unused options in the dictionary.
    av_dict_free(&options);
    if (opened < 0) {
        formatContext_ = nullptr; // freed by FFmpeg on failure
        // A capture device that another program streams from refuses its format or buffers with EBUSY;
        // callers tell that apart from a device that is missing or broken.
        return VoidResult::createError("Failed to open input device!",
                                       core::format("avformat_open_input return is {}", opened),
                                       opened == AVERROR(EBUSY) ? ResultDeviceInfo::get(ResultDeviceInfo::BUSY)
                                                                : nullptr);
    }

    // A failure from here on leaves the input open; the next open or close releases it.
    const int info = avformat_find_stream_info(formatContext_, nullptr);
    if (info < 0) {
        return failure("Failed to retrieve input stream info!",
                       core::format("avformat_find_stream_info return is {}", info));
    }
    // A positive size reported by the device replaces the requested one, so getSize reports what
    // the device delivers.
    if (formatContext_->nb_streams > 0) {
        const AVCodecParameters* first = formatContext_->streams[0]->codecpar;
        if (first->width > 0 && first->height > 0) {
            size_ = Size{static_cast<std::uint32_t>(first->width), static_cast<std::uint32_t>(first->height)};
        }
    }
    if (type == ImageData::POST_COLORING_RGB) {
        return openDecoder();
    }
    return VoidResult::createOk();
}

VoidResult UartStream::openDecoder()
{
    // Without a stream there is nothing to decode; the input stays open, as after any decoder failure.
    if (formatContext_->nb_streams == 0) {
        return failure(CODEC_FAILED, "no input stream");
    }
    // Only the first stream is decoded, the same one whose size open adopted.
    const AVCodecParameters* parameters = formatContext_->streams[0]->codecpar;
    codec_ = avcodec_find_decoder(parameters->codec_id);
    // FFmpeg would open a context without a decoder and report success.
    if (codec_ == nullptr) {
        return failure(CODEC_FAILED, core::format("no decoder for {}", avcodec_get_name(parameters->codec_id)));
    }
    codecContext_ = avcodec_alloc_context3(codec_);
    if (codecContext_ == nullptr) {
        codec_ = nullptr;
        return failure(CODEC_FAILED, "avcodec_alloc_context3 failed");
    }
    const auto fail = [this](std::string detail) {
        // A decoder that did not open is not kept: frames of type 3 then fail instead of using it.
        avcodec_free_context(&codecContext_);
        codec_ = nullptr;
        return failure(CODEC_FAILED, std::move(detail));
    };
    // Width, height and pixel format copied here into the context size readRgbFrame's output and
    // its conversion.
    if (const int copied = avcodec_parameters_to_context(codecContext_, parameters); copied != 0) {
        return fail(core::format("avcodec_parameters_to_context return is {}", copied));
    }
    if (const int decoderOpened = avcodec_open2(codecContext_, codec_, nullptr); decoderOpened != 0) {
        return fail(core::format("avcodec_open2 return is {}", decoderOpened));
    }
    return VoidResult::createOk();
}

VoidResult UartStream::close()
{
    std::scoped_lock lock(mutex_);
    // Closing twice does no harm, because each FFmpeg free call accepts null and nulls its
    // pointer.
    closeLocked();
    return VoidResult::createOk();
}

void UartStream::closeLocked()
{
    // The caller must hold mutex_. open calls this with the lock already taken, which is why it
    // does not lock again.
    avformat_close_input(&formatContext_);
    avcodec_free_context(&codecContext_);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    codec_ = nullptr;
}

bool UartStream::isRunning()
{
    std::scoped_lock lock(mutex_);
    return running();
}

Size UartStream::getSize()
{
    std::scoped_lock lock(mutex_);
    return size_;
}

VoidResult UartStream::getFrame(ImageData& frame)
{
    // The type comes from the last open and is written into the frame even when the read then
    // fails.
    const ImageData::Type type = videoFormat_;
    frame.type = type;
    VoidResult read;
    switch (type) {
    case ImageData::PRE_IGC:
    case ImageData::POST_COLORING:
        read = readRawFrame(frame.bytes);
        break;
    case ImageData::POST_COLORING_RGB:
        read = readRgbFrame(frame.bytes);
        break;
    default:
        return failure("Unknown video format!");
    }
    if (!read.isOk()) {
        return read;
    }
    // A zero-length packet counts as an error, not as an empty frame.
    if (frame.bytes.empty()) {
        return failure("Image data is empty!");
    }
    return VoidResult::createOk();
}

VoidResult UartStream::readRawFrame(std::vector<std::uint8_t>& bytes)
{
    std::unique_lock lock(mutex_);
    if (!running()) {
        return failure("Stream is not running!");
    }
    // A failed allocation becomes ENOMEM so that it takes the same error path as a failed read.
    const Packet packet(av_packet_alloc());
    const int got = packet ? av_read_frame(formatContext_, packet.get()) : AVERROR(ENOMEM);
    if (got < 0) {
        return failure(ACQUISITION_FAILED, core::format("av_read_frame return is {}", got));
    }
    // The packet keeps its data alive until return, so the copy can run outside the lock.
    lock.unlock();
    // The device's frame as delivered; its length is not compared with the frame size.
    bytes.assign(packet->data, packet->data + packet->size);
    return VoidResult::createOk();
}

VoidResult UartStream::readRgbFrame(std::vector<std::uint8_t>& bytes)
{
    std::scoped_lock lock(mutex_);
    if (!running()) {
        return failure("Stream is not running!");
    }
    // Running without a decoder: the open of type 3 failed after the input was opened.
    if (codecContext_ == nullptr) {
        return failure(ACQUISITION_FAILED, "decoder is not open");
    }
    const Frame decoded(av_frame_alloc());
    const Frame target(av_frame_alloc());
    const Packet packet(av_packet_alloc());
    if (!decoded || !target || !packet) {
        return failure(ACQUISITION_FAILED, "out of memory");
    }
    // The output follows the decoder context, not size_. Alignment 1 packs the rows at width times
    // 3 bytes, so 640x480 needs 921600 bytes.
    const int width = codecContext_->width;
    const int height = codecContext_->height;
    const int bufferSize = av_image_get_buffer_size(AV_PIX_FMT_RGB24, width, height, 1);
    if (bufferSize < 0) {
        return failure(ACQUISITION_FAILED, core::format("decoder frame size {}x{}", width, height));
    }
    // The resize comes first because it may reallocate; target must point into the final buffer.
    bytes.resize(static_cast<std::size_t>(bufferSize));
    // The conversion writes straight into the caller's bytes.
    av_image_fill_arrays(target->data, target->linesize, bytes.data(), AV_PIX_FMT_RGB24, width, height, 1);

    if (const int got = av_read_frame(formatContext_, packet.get()); got != 0) {
        return failure(ACQUISITION_FAILED, core::format("av_read_frame return is {}", got));
    }
    if (const int sent = avcodec_send_packet(codecContext_, packet.get()); sent != 0) {
        return failure(ACQUISITION_FAILED, core::format("avcodec_send_packet return is {}", sent));
    }
    // Each call feeds one packet and expects one frame back. A decoder that answers EAGAIN because
    // it wants more input makes this call a failed acquisition.
    if (const int received = avcodec_receive_frame(codecContext_, decoded.get()); received != 0) {
        return failure(ACQUISITION_FAILED, core::format("avcodec_receive_frame return is {}", received));
    }
    // The conversion reads the decoded planes as the decoder context describes them: a frame of
    // another size or format would be read out of bounds.
    if (decoded->width != width || decoded->height != height || decoded->format != codecContext_->pix_fmt) {
        return failure(ACQUISITION_FAILED, core::format("decoded frame {}x{} expected {}x{}", decoded->width,
                                                        decoded->height, width, height));
    }
    // The cached context is reused while sizes and formats stay the same, and is rebuilt
    // otherwise. Input and output sizes are equal, so only the pixel format changes.
    scaler_ = sws_getCachedContext(scaler_, width, height, codecContext_->pix_fmt, width, height, AV_PIX_FMT_RGB24,
                                   SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (scaler_ == nullptr) {
        return failure(ACQUISITION_FAILED, "no conversion to RGB24");
    }
    // The RGB rows land directly in the caller's bytes through target's planes.
    sws_scale(scaler_, decoded->data, decoded->linesize, 0, decoded->height, target->data, target->linesize);
    return VoidResult::createOk();
}

} // namespace core::connection
