// A camera device as a FrameSource: V4L2 through libavdevice ("video4linux2" input format), read
// without blocking so the capture thread can stop at any moment. Pictures are due as they arrive
// (live). With no device named, the first capture device found is taken: V4L2 tells no facing,
// so on Linux every facing gets that one.
#pragma once

#include <filesystem>
#include <string>

#include "engine/media/video/FfmpegHandles.h"
#include "engine/media/video/FrameSource.h"
#include "engine/media/video/RgbaConverter.h"

namespace engine::video {

struct DeviceOptions {
    std::string device;  // a device path; empty: the first capture device in `folder`
    std::filesystem::path folder = "/dev";
    int width = 640;  // asked of the device; it may give the nearest size it has
    int height = 480;
    int frameRate = 30;
    FrameOrientation orientation;
};

class DeviceSource final : public FrameSource {
  public:
    explicit DeviceSource(DeviceOptions options);

    bool Open(std::string& error) override;
    SourceInfo Info() const override { return info_; }
    Result Next(VideoFrame& frame, std::string& error) override;
    bool Rewind(std::string& error) override {
        error = "a camera cannot start over";
        return false;
    }

    // The device in use (after Open).
    const std::string& Device() const { return options_.device; }

  private:
    DeviceOptions options_;
    SourceInfo info_;
    FormatContextPtr format_;
    CodecContextPtr decoder_;
    PacketPtr packet_;
    FramePtr picture_;
    RgbaConverter converter_;
    std::int64_t pictures_ = 0;
};

}  // namespace engine::video
