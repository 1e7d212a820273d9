// The two-stage pose controller, the one class the rest of the module calls: the person detector
// finds the body while none is tracked; the landmark stage then follows it from frame to frame,
// each frame's landmarks placing the next frame's crop.
//
// States: searching (no stored detection, or its score < 0.5): the detector runs first; tracking
// (score >= 0.5): only the landmark stage runs. A landmark score below 0.3 only lowers the stored
// score (the next frame searches); nobody found clears both results.
//
// Threads: main thread. InvokeAsync runs the interpreters on a worker and completes on the main
// thread; one call may be in flight at a time (a second one fails with std::logic_error). The
// caller passes a token that is cancelled when its owner is destroyed. An error ends the task
// with that error and keeps the state set before it.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "engine/core/Clock.h"
#include "engine/core/Task.h"
#include "engine/core/Texture.h"
#include "src/pose/AspectMode.h"
#include "src/pose/CancellationToken.h"
#include "src/pose/Matrix4x4.h"
#include "src/pose/PoseDetect.h"
#include "src/pose/PoseLandmarkDetect.h"
#include "src/pose/PoseRuntime.h"
#include "src/pose/Vector4.h"

namespace sprout {

class BlazePose {
  public:
    static constexpr float kTrackingScore = 0.5f;
    static constexpr float kLostScore = 0.3f;

    struct Options {
        PoseDetect::Options detect;
        // Its AspectMode is replaced by detect.aspectMode.
        PoseLandmarkDetect::Options landmark;
    };

    // `clock` times the landmark filters (null: a steady clock).
    BlazePose(Options options, PoseRuntime runtime, const engine::Clock* clock = nullptr);
    ~BlazePose();
    BlazePose(const BlazePose&) = delete;
    BlazePose& operator=(const BlazePose&) = delete;

    // One frame. Null when nobody was found; otherwise the landmark stage's result (reused every
    // frame) with its viewport landmarks mapped to the screen.
    const PoseLandmarkDetect::Result* Invoke(const engine::Texture& texture);
    // The same with the interpreters on a worker. `texture` must stay alive until the task ends.
    engine::Task<const PoseLandmarkDetect::Result*> InvokeAsync(const engine::Texture& texture,
                                                                CancellationToken cancellation);
    void Dispose();

    // The screen that viewport landmarks are mapped to (pixels); 1920 x 1080 until set.
    void SetScreenSize(int width, int height);

    // Places the model's unit square on a screen of screenWidth x screenHeight pixels, centred,
    // with the longer side (Fit) or the shorter one (Fill); None leaves the landmarks. Another
    // mode throws std::out_of_range naming "aspectMode".
    static void CorrectViewportLandmarks(std::span<Vector4> landmarks, AspectMode aspectMode,
                                         int screenWidth, int screenHeight);

    const std::optional<PoseDetect::Result>& PoseResult() const { return poseResult_; }
    const PoseLandmarkDetect::Result* LandmarkResult() const { return landmarkResult_; }
    const Matrix4x4& CropMatrix() const { return poseLandmark_->CropMatrix(); }
    const engine::Texture& LandmarkInputTexture() const { return poseLandmark_->InputTexture(); }
    bool NeedsDetectionUpdate() const {
        return !poseResult_ || poseResult_->score < kTrackingScore;
    }
    const Options& GetOptions() const { return options_; }
    PoseDetect& Detector() { return *poseDetect_; }
    PoseLandmarkDetect& Landmark() { return *poseLandmark_; }

  private:
    // Steps 2 and 4-5 of a frame, after the detector has (or has not) run.
    bool AfterDetection();
    const PoseLandmarkDetect::Result* AfterLandmarks();

    Options options_;
    std::unique_ptr<PoseDetect> poseDetect_;
    std::unique_ptr<PoseLandmarkDetect> poseLandmark_;
    std::optional<PoseDetect::Result> poseResult_;
    const PoseLandmarkDetect::Result* landmarkResult_ = nullptr;
    int screenWidth_ = 1920;
    int screenHeight_ = 1080;
    // Shared with a running InvokeAsync, which may outlive this object's owner.
    std::shared_ptr<bool> inFlight_ = std::make_shared<bool>(false);
};

}  // namespace sprout
