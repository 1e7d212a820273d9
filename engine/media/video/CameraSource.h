// A camera texture source: captures from one camera and shows each new frame, upright (rotation,
// the front camera's mirror and an optional crop already applied), in one Texture that is
// updated in place, with a frame counter and a new-frame event, all on the main thread.
//
// Where the frames come from (CameraOptions::source): a V4L2 device through libavdevice, read on
// a capture thread of its own; or, standing in for a camera, a video file (looping, at its own
// frame rate) or a folder of pictures (looping, at pictureRate), decoded on the loop's worker
// pool and delivered on real (unscaled) time. Each frame is converted once, off the main
// thread; the main thread only swaps buffers.
//
// Facing: Android and iOS tell which camera faces where; V4L2 does not, so on Linux both facings
// take the first capture device. No camera (or a source that cannot be opened) is not an
// exception: State() becomes Failed, Error() says why, one error line is logged, and nothing
// waits for it.
//
//   CameraSource back(CameraOptions::FromSettings(settings, CameraFacing::Back));
//   back.NewFrame().Add(owner, [&](const Texture& frame) { RunPose(frame); });
//   back.Enable();
//
// Main thread only; the FrameLoop must outlive the source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/FrameLoop.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Texture.h"
#include "engine/media/video/CameraOptions.h"
#include "engine/media/video/FramePump.h"
#include "engine/media/video/FrameScheduler.h"
#include "engine/ui/ListenerList.h"

namespace engine::video {

enum class CameraState { Off, Opening, Running, Failed };

class CameraSource {
  public:
    // Frames converted ahead of the shown one.
    static constexpr size_t kQueueSlots = 3;

    explicit CameraSource(CameraOptions options, FrameLoop& loop = FrameLoop::Require());
    ~CameraSource();
    CameraSource(const CameraSource&) = delete;
    CameraSource& operator=(const CameraSource&) = delete;

    // Starts capturing (the device or file is opened off the main thread); no effect while
    // enabled. After a failure, Enable tries again.
    void Enable();
    // Stops capturing; the last frame stays in the texture.
    void Disable();
    bool Enabled() const { return pump_ != nullptr; }

    CameraState State() const { return state_; }
    // False once the source has failed (no camera, unreadable stand-in).
    bool Available() const { return state_ != CameraState::Failed; }
    const std::string& Error() const { return error_; }

    // The shown frame: one object for the source's life.
    std::shared_ptr<const Texture> GetTexture() const { return texture_; }
    // New frames delivered since the source was made.
    std::uint64_t FrameCount() const { return frameCount_; }
    // Whether a new frame came in the loop's current frame.
    bool HasNewFrame() const { return frameCount_ > 0 && newFrameAt_ == loop_.FrameCount(); }
    // Seconds of the stand-in's own timeline shown so far (its pictures' times; 0 for a device).
    double Time() const { return scheduler_.Clock(); }
    // Size and rate of the source, known once Running.
    const SourceInfo& Info() const { return info_; }
    const CameraOptions& Options() const { return options_; }

    // Called with the texture on every new frame, after FrameCount has counted it.
    ui::ListenerList<const Texture&>& NewFrame() { return newFrame_; }

  private:
    void Update();
    void Fail(std::string error);
    std::unique_ptr<FrameSource> MakeSource(bool& live) const;

    CameraOptions options_;
    FrameLoop& loop_;
    std::unique_ptr<FramePump> pump_;
    FrameScheduler scheduler_;
    SourceInfo info_;
    CameraState state_ = CameraState::Off;
    std::string error_;
    std::shared_ptr<Texture> texture_ = std::make_shared<Texture>();
    std::uint64_t frameCount_ = 0;
    std::int64_t newFrameAt_ = -1;
    ui::ListenerList<const Texture&> newFrame_;
    Lifetime lifetime_;  // last: the per-frame callback ends before the members above go
};

}  // namespace engine::video
