/*
 * Opens a V4L2 camera through FFmpeg and turns its packets into RGBA pictures. Open picks the
 * device, asks for a size and rate and builds the decoder; Next then reads a packet, decodes it
 * and has the converter write the result into the caller's frame. Next dereferences what Open
 * creates, so it may be called only after Open has returned true. Both work on the same packet,
 * picture and decoder without a lock, so they must not run at the same time.
 */
#include "engine/media/video/DeviceSource.h"

#include <mutex>

#include "engine/media/video/CameraDevices.h"
#include "engine/media/video/FfmpegLog.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

namespace engine::video {

// The orientation is read from the member because the parameter has already been moved from. That
// relies on options_ being declared before converter_ in the class.
DeviceSource::DeviceSource(DeviceOptions options)
    : options_(std::move(options)), converter_(options_.orientation) {}

bool DeviceSource::Open(std::string& error) {
    RouteFfmpegLog();
    static std::once_flag registered;
    std::call_once(registered, [] { avdevice_register_all(); });
    if (options_.device.empty()) {
        auto devices = ListCaptureDevices(options_.folder);
        if (devices.empty()) {
            error = "no camera: no V4L2 capture device in " + options_.folder.string();
            return false;
        }
        // The choice is stored back, so Device() and the later error texts name the device really
        // used.
        options_.device = devices.front();
    }
    const AVInputFormat* input = av_find_input_format("video4linux2");
    if (!input) {
        error = "this FFmpeg has no video4linux2 input";
        return false;
    }
    AVDictionary* settings = nullptr;
    std::string size = std::to_string(options_.width) + "x" + std::to_string(options_.height);
    av_dict_set(&settings, "video_size", size.c_str(), 0);
    av_dict_set_int(&settings, "framerate", options_.frameRate, 0);
    AVFormatContext* raw = avformat_alloc_context();
    // Reads give EAGAIN instead of waiting for the sensor, so stopping never waits on it.
    raw->flags |= AVFMT_FLAG_NONBLOCK;
    // On failure this call frees the context itself, so raw is handed to format_ only after
    // success. It also leaves the unused settings in the dictionary, which is why that is freed on
    // both paths.
    int r = avformat_open_input(&raw, options_.device.c_str(), input, &settings);
    av_dict_free(&settings);
    if (r < 0) {
        error = "cannot open camera " + options_.device + ": " + AvErrorText(r);
        return false;
    }
    format_.reset(raw);
    if (format_->nb_streams < 1) {
        error = "camera " + options_.device + " has no video stream";
        return false;
    }
    const AVStream& stream = *format_->streams[0];
    // One thread, since frame threading would hold pictures back until further packets arrive.
    decoder_ = OpenDecoder(*stream.codecpar, 1, error);
    if (!decoder_) {
        error = "camera " + options_.device + ": " + error;
        return false;
    }
    packet_.reset(av_packet_alloc());
    picture_.reset(av_frame_alloc());
    info_.live = true;
    info_.frameRate = av_q2d(stream.avg_frame_rate);
    // These are the stream's own sizes, not the ones asked for: 640 × 480 turned by 90 degrees
    // without a crop is reported as 480 × 640.
    OrientedSize(options_.orientation, stream.codecpar->width, stream.codecpar->height, info_.width,
                 info_.height);
    return true;
}

FrameSource::Result DeviceSource::Next(VideoFrame& frame, std::string& error) {
    // The decoder is emptied before another packet is read, as one packet may yield several
    // pictures.
    int r = avcodec_receive_frame(decoder_.get(), picture_.get());
    if (r == AVERROR(EAGAIN)) {
        r = av_read_frame(format_.get(), packet_.get());
        if (r == AVERROR(EAGAIN))
            return Result::Again;
        if (r < 0) {
            error = "camera " + options_.device + " stopped: " + AvErrorText(r);
            return Result::Error;
        }
        r = avcodec_send_packet(decoder_.get(), packet_.get());
        // The decoder keeps its own reference to the data, so the packet is released whether it
        // was accepted or not.
        av_packet_unref(packet_.get());
        if (r < 0)
            return Result::Again;  // a damaged picture: wait for the next one
        r = avcodec_receive_frame(decoder_.get(), picture_.get());
        if (r == AVERROR(EAGAIN))
            return Result::Again;
    }
    if (r < 0) {
        error = "camera " + options_.device + ": decoding failed: " + AvErrorText(r);
        return Result::Error;
    }
    bool converted = converter_.Convert(*picture_, frame, error);
    av_frame_unref(picture_.get());
    if (!converted)
        return Result::Error;
    // With time 0 a picture is due at once. FramePump adds passStart, which stays 0 because a
    // camera never reports the end of a pass.
    frame.time = frame.end = 0;
    frame.index = pictures_++;
    return Result::Picture;
}

}  // namespace engine::video
