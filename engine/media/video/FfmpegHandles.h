// Owning handles for the FFmpeg objects the video code uses: each one is a std::unique_ptr whose
// deleter calls the matching FFmpeg free function, so no path (error or not) leaks a context.
// AvErrorText turns an FFmpeg error code into text for log lines and error events.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace engine::video {

struct FormatContextDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct SwsContextDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct SwrContextDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;

std::string AvErrorText(int code);

// A decoder for `parameters` with `threads` threads (0: FFmpeg's choice), or nullptr with
// `error` set when the codec is unknown or refuses to open.
CodecContextPtr OpenDecoder(const AVCodecParameters& parameters, int threads, std::string& error);

// The frame's duration in its stream's time base (0 when unknown), across FFmpeg versions.
std::int64_t FrameDuration(const AVFrame& frame);

}  // namespace engine::video
