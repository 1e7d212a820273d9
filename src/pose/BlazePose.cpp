/*
 * Runs one camera frame through detection and landmarks, either blocking (Invoke) or as a
 * coroutine (InvokeAsync). Both take the same path: the detector runs if NeedsDetectionUpdate says
 * so, AfterDetection hands the stored pose to the landmark stage, that stage runs, and
 * AfterLandmarks stores the pose for the next frame and maps the landmarks to the screen.
 * poseResult_ is the state that links one frame to the next.
 */
#include "src/pose/BlazePose.h"

#include <stdexcept>
#include <string>

namespace sprout {

BlazePose::BlazePose(Options options, PoseRuntime runtime, const engine::Clock* clock)
    : options_(std::move(options)) {
    // Has to come before the landmark stage is built from these options. AfterLandmarks reads the
    // same field to map the landmarks back.
    options_.landmark.AspectMode = options_.detect.aspectMode;
    poseDetect_ = std::make_unique<PoseDetect>(options_.detect, runtime);
    poseLandmark_ = std::make_unique<PoseLandmarkDetect>(options_.landmark, runtime, clock);
}

BlazePose::~BlazePose() {
    Dispose();
}

// Keeps the stage objects, so after an explicit call the destructor calls Dispose on each of them
// again.
void BlazePose::Dispose() {
    if (poseDetect_)
        poseDetect_->Dispose();
    if (poseLandmark_)
        poseLandmark_->Dispose();
}

void BlazePose::SetScreenSize(int width, int height) {
    // CorrectViewportLandmarks divides by these sizes, so zero must not get in; on a throw the
    // previous size stays.
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("BlazePose: the screen size must be positive");
    screenWidth_ = width;
    screenHeight_ = height;
}

// Needs a value in poseResult_: both callers run the detector first when it is empty. A negative
// score means that nobody was found.
bool BlazePose::AfterDetection() {
    if (poseResult_->score < 0) {
        poseResult_.reset();
        landmarkResult_ = nullptr;
        return false;
    }
    poseLandmark_->SetPose(*poseResult_);
    return true;
}

const PoseLandmarkDetect::Result* BlazePose::AfterLandmarks() {
    landmarkResult_ = &poseLandmark_->GetResult();
    // A landmark score of 0.2 keeps the old pose but gives it that score, which is below
    // kTrackingScore, so the next frame runs the detector. Otherwise the pose is rebuilt from the
    // landmarks, before the correction below rewrites them in place.
    if (landmarkResult_->score < kLostScore)
        poseResult_->score = landmarkResult_->score;
    else
        poseResult_ = PoseLandmarkDetect::LandmarkToDetection(*landmarkResult_);
    CorrectViewportLandmarks(poseLandmark_->MutableResult().viewportLandmarks,
                             options_.landmark.AspectMode, screenWidth_, screenHeight_);
    return landmarkResult_;
}

const PoseLandmarkDetect::Result* BlazePose::Invoke(const engine::Texture& texture) {
    if (*inFlight_)
        throw std::logic_error("BlazePose: Invoke while an InvokeAsync call is in flight");
    if (NeedsDetectionUpdate()) {
        poseDetect_->Run(texture);
        poseResult_ = poseDetect_->GetResults();
    }
    if (!AfterDetection())
        return nullptr;
    poseLandmark_->Run(texture);
    return AfterLandmarks();
}

engine::Task<const PoseLandmarkDetect::Result*> BlazePose::InvokeAsync(
    const engine::Texture& texture, CancellationToken cancellation) {
    // The coroutine holds its own reference, so Release can still clear the flag if this object is
    // gone by then. Release is set up after the check, so a rejected call leaves the running
    // call's flag alone; a cancellation or error further down clears it.
    std::shared_ptr<bool> inFlight = inFlight_;
    if (*inFlight)
        throw std::logic_error("BlazePose: InvokeAsync while another call is in flight");
    *inFlight = true;
    struct Release {
        std::shared_ptr<bool> flag;
        ~Release() { *flag = false; }
    } release{inFlight};

    cancellation.ThrowIfCancellationRequested();
    if (NeedsDetectionUpdate()) {
        co_await poseDetect_->RunAsync(texture, cancellation);
        poseResult_ = poseDetect_->GetResults();
    }
    if (!AfterDetection())
        co_return nullptr;
    co_await poseLandmark_->RunAsync(texture, cancellation);
    co_return AfterLandmarks();
}

void BlazePose::CorrectViewportLandmarks(std::span<Vector4> landmarks, AspectMode aspectMode,
                                         int screenWidth, int screenHeight) {
    const float w = static_cast<float>(screenWidth);
    const float h = static_cast<float>(screenHeight);
    float minX = 0, maxX = 1, minY = 0, maxY = 1;
    // The input square spans the longer screen side (Fit) or the shorter one (Fill).
    const auto spanX = [&] {
        // For 1920 x 1080 (Fill) this gives 0.21875 to 0.78125: the square is 1080 pixels wide and
        // centred.
        minX = (w - h) / (2 * w);
        maxX = (w + h) / (2 * w);
    };
    const auto spanY = [&] {
        // For 1920 x 1080 (Fit) this gives about -0.389 to 1.389, so landmarks in the borders fall
        // outside 0 to 1.
        minY = (h - w) / (2 * h);
        maxY = (h + w) / (2 * h);
    };
    switch (aspectMode) {
        case AspectMode::None:
            return;
        case AspectMode::Fit:
            // On a square screen either branch gives 0 to 1, so equality needs no case of its own.
            if (w > h)
                spanY();
            else
                spanX();
            break;
        case AspectMode::Fill:
            if (w > h)
                spanX();
            else
                spanY();
            break;
        default:
            throw std::out_of_range("aspectMode: unknown aspect mode " +
                                    std::to_string(static_cast<int>(aspectMode)));
    }
    for (Vector4& landmark : landmarks) {
        landmark.x = minX + (maxX - minX) * landmark.x;
        landmark.y = minY + (maxY - minY) * landmark.y;
    }
}

}  // namespace sprout
