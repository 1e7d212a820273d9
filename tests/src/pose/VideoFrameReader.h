// Test helper: decodes a video file frame by frame into RGBA8 textures (FFmpeg: libavformat,
// libavcodec, libswscale). The texture passed to Next is reused, so a run of frames allocates once.
#pragma once

#include <filesystem>

#include "engine/core/Texture.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace sprout::testing {

class VideoFrameReader {
  public:
    // Throws std::runtime_error when the file cannot be opened or has no video stream.
    explicit VideoFrameReader(const std::filesystem::path& path);
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader&) = delete;
    VideoFrameReader& operator=(const VideoFrameReader&) = delete;

    // The next frame into `frame`; false at the end of the video.
    bool Next(engine::Texture& frame);

  private:
    bool Convert(engine::Texture& frame);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* decoded_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int stream_ = -1;
    bool draining_ = false;
};

}  // namespace sprout::testing
