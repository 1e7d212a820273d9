/*
 * Builds opened decoders from stream parameters and turns FFmpeg error codes into text.
 * OpenDecoder finds, allocates, fills and opens in that order; each failure writes its own message
 * and returns null, and the handle frees a half-built context.
 */
#include "engine/media/video/FfmpegHandles.h"

namespace engine::video {

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // Even an unknown code gets a generic text here, so the result is not checked.
    av_strerror(code, text, sizeof text);
    return text;
}

CodecContextPtr OpenDecoder(const AVCodecParameters& parameters, int threads, std::string& error) {
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) {
        error = std::string("no decoder for codec ") + avcodec_get_name(parameters.codec_id);
        return nullptr;
    }
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        error = "out of memory";
        return nullptr;
    }
    // Must come before avcodec_open2, as decoders may read the size and extradata while opening.
    if (int code = avcodec_parameters_to_context(context.get(), &parameters); code < 0) {
        error = "codec parameters: " + AvErrorText(code);
        return nullptr;
    }
    // The thread settings are read when the codec opens; changing them later has no effect.
    context->thread_count = threads;
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (int code = avcodec_open2(context.get(), codec, nullptr); code < 0) {
        error = std::string("cannot open decoder ") + codec->name + ": " + AvErrorText(code);
        return nullptr;
    }
    return context;
}

std::int64_t FrameDuration(const AVFrame& frame) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 0, 0)
    return frame.duration;
#else
    return frame.pkt_duration;
#endif
}

}  // namespace engine::video
