// Converts decoded pictures (any pixel format libswscale reads) to RGBA8 in a VideoFrame, then
// turns them upright (FrameOrientation). The scaler context is kept while the input format and
// size stay the same, so a steady stream converts without allocating; a picture that needs
// turning goes through one scratch buffer, also kept.
//
// One converter per producer thread. Errors: Convert returns false with `error` set.
#pragma once

#include <string>
#include <vector>

#include "engine/media/video/FfmpegHandles.h"
#include "engine/media/video/FrameOrientation.h"
#include "engine/media/video/VideoFrame.h"

namespace engine::video {

class RgbaConverter {
  public:
    explicit RgbaConverter(FrameOrientation orientation = {}) : orientation_(orientation) {}

    const FrameOrientation& Orientation() const { return orientation_; }
    bool Convert(const AVFrame& picture, VideoFrame& out, std::string& error);

  private:
    bool Prepare(const AVFrame& picture, std::string& error);

    FrameOrientation orientation_;
    SwsContextPtr scaler_;
    int width_ = 0, height_ = 0, format_ = -1, colorspace_ = -1, range_ = -1;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace engine::video
