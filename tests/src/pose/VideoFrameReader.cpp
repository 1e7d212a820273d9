/*
 * Decodes the best video stream of a file into RGBA8 textures. The constructor opens the
 * container, picks the stream and sets up its decoder; Next then asks the decoder for a frame,
 * feeding it packets until one comes out, and Convert writes that frame into the caller's texture.
 * One packet, one decoded frame and one scaler are reused throughout, and the destructor releases
 * them.
 */
#include "tests/src/pose/VideoFrameReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <stdexcept>
#include <string>

namespace sprout::testing {

VideoFrameReader::VideoFrameReader(const std::filesystem::path& path) {
    if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0)
        throw std::runtime_error("cannot open " + path.string());
    if (avformat_find_stream_info(format_, nullptr) < 0)
        throw std::runtime_error("no stream info in " + path.string());
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ < 0 || !decoder)
        throw std::runtime_error("no video stream in " + path.string());
    codec_ = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar);
    if (avcodec_open2(codec_, decoder, nullptr) < 0)
        throw std::runtime_error("cannot open the decoder of " + path.string());
    decoded_ = av_frame_alloc();
    packet_ = av_packet_alloc();
}

VideoFrameReader::~VideoFrameReader() {
    sws_freeContext(scaler_);
    av_packet_free(&packet_);
    av_frame_free(&decoded_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
}

bool VideoFrameReader::Convert(engine::Texture& frame) {
    const int w = decoded_->width;
    const int h = decoded_->height;
    if (frame.width != w || frame.height != h)
        frame = engine::Texture(w, h);
    // Returns the same context while size and format stay the same and replaces it otherwise, so
    // the result must be stored back. Source and destination sizes are equal; just the pixel
    // format changes.
    scaler_ = sws_getCachedContext(scaler_, w, h, static_cast<AVPixelFormat>(decoded_->format), w,
                                   h, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::uint8_t* planes[1] = {frame.rgba.data()};
    const int strides[1] = {w * 4};
    sws_scale(scaler_, decoded_->data, decoded_->linesize, 0, h, planes, strides);
    return true;
}

bool VideoFrameReader::Next(engine::Texture& frame) {
    for (;;) {
        // Asked before reading more, because one packet may yield several frames.
        const int received = avcodec_receive_frame(codec_, decoded_);
        if (received == 0)
            return Convert(frame);
        if (received == AVERROR_EOF)
            return false;
        if (draining_)
            return false;
        if (av_read_frame(format_, packet_) < 0) {
            draining_ = true;
            // A null packet starts draining: the decoder still holds delayed frames, which the
            // following rounds collect until it reports the end.
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (packet_->stream_index == stream_)
            avcodec_send_packet(codec_, packet_);
        // Packets of other streams need releasing too, before the next read reuses packet_.
        av_packet_unref(packet_);
    }
}

}  // namespace sprout::testing
