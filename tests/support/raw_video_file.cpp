/*
 * Writes a test video into a NUT container through libavformat. It sets up one video stream from
 * the RawVideo's fields, then writes each frame's bytes as one packet. The output context and its
 * file handle belong to a unique_ptr deleter, so any throw after allocation still closes and frees
 * them. The calls follow the order libavformat requires: stream parameters, open, header, packets,
 * trailer.
 */
#include "support/raw_video_file.h"

#include <cstring>
#include <memory>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace testing_support {

namespace {

// Turns FFmpeg's negative error codes into exceptions that name the failing step; zero and
// positive results pass.
void check(int result, const char* step)
{
    if (result < 0) {
        throw std::runtime_error(std::string(step) + " failed: " + std::to_string(result));
    }
}

} // namespace

void writeRawVideoFile(const std::string& path, const RawVideo& video)
{
    AVFormatContext* context = nullptr;
    check(avformat_alloc_output_context2(&context, nullptr, "nut", path.c_str()), "avformat_alloc_output_context2");
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owned(context, [](AVFormatContext* c) {
        avio_closep(&c->pb);
        avformat_free_context(c);
    });
    const AVCodecDescriptor* codec = avcodec_descriptor_get_by_name(video.codec.c_str());
    const AVPixelFormat format = av_get_pix_fmt(video.pixelFormat.c_str());
    if (codec == nullptr || format == AV_PIX_FMT_NONE) {
        throw std::runtime_error("unknown codec or pixel format");
    }
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (stream == nullptr) {
        throw std::runtime_error("avformat_new_stream failed");
    }
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = codec->id;
    stream->codecpar->width = static_cast<int>(video.width);
    stream->codecpar->height = static_cast<int>(video.height);
    stream->codecpar->format = format;
    // Only raw video gets a codec tag, derived from the pixel format; other codecs keep the
    // muxer's default.
    if (codec->id == AV_CODEC_ID_RAWVIDEO) {
        stream->codecpar->codec_tag = avcodec_pix_fmt_to_codec_tag(format);
    }
    // avformat_write_header may replace this time base, which is why each packet is rescaled from
    // 1/30 below instead of being assumed to match.
    stream->time_base = AVRational{1, 30};
    check(avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE), "avio_open");
    check(avformat_write_header(context, nullptr), "avformat_write_header");
    for (std::size_t i = 0; i < video.frames.size(); ++i) {
        const std::unique_ptr<AVPacket, void (*)(AVPacket*)> owner(av_packet_alloc(),
                                                                   [](AVPacket* p) { av_packet_free(&p); });
        AVPacket* packet = owner.get();
        const std::vector<std::uint8_t>& frame = video.frames[i];
        check(av_new_packet(packet, static_cast<int>(frame.size())), "av_new_packet");
        std::memcpy(packet->data, frame.data(), frame.size());
        // Frame i gets timestamp i in 1/30 s ticks and lasts one tick; for example, frame 3 starts
        // at 0.1 s.
        packet->pts = packet->dts = static_cast<std::int64_t>(i);
        packet->duration = 1;
        av_packet_rescale_ts(packet, AVRational{1, 30}, stream->time_base);
        check(av_interleaved_write_frame(context, packet), "av_interleaved_write_frame");
    }
    check(av_write_trailer(context), "av_write_trailer");
}

} // namespace testing_support
