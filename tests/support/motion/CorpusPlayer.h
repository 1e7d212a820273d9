// Plays a keypoint stream through the real PostureManager on a manual clock: for every frame the
// frame's poses go in with UpdatePoss, then the loop steps to the frame's time, so the rules see
// the stream's own seconds. A frame without poses (nobody in the picture) is not handed over, as
// the camera feed does not; the rules go on with the last keypoints. Records every callback with
// the stream time of the frame.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "src/pose/PossJson.h"
#include "tests/support/motion/MotionCatalogue.h"

namespace sprout::motion {

struct PlayRecord {
    enum class Verdict { None, Success, Fail };
    Verdict verdict = Verdict::None;
    double verdictTime = -1;
    std::vector<double> readyTimes;
    std::vector<std::pair<double, int>> numbers;  // updateNumCallBack: (time, n)
    std::vector<double> switchFeetTimes;
    std::vector<std::pair<double, float>> readyPosTimes;  // calibration's time callback
    int endings = 0;                                      // success and fail callbacks: one at most
    int framesPlayed = 0;
    int times = 0;  // the recogniser's repetition count when the stream ended

    // The count the action ended with: the last number reported (0 without one).
    int LastNumber() const { return numbers.empty() ? 0 : numbers.back().second; }
};

struct PlayOptions {
    const PostureCameraFeed* camera = nullptr;  // none: the back camera
    bool stopAtVerdict = true;                  // stop feeding frames once the action has ended
};

// Frames in order: `next(i)` gives frame i, or nothing after the last.
using FrameSource = std::function<std::optional<PossFrame>(size_t index)>;

PlayRecord Play(const ActionSpec& action, const FrameSource& next, PlayOptions options = {});
PlayRecord Play(const ActionSpec& action, const std::vector<PossFrame>& frames,
                PlayOptions options = {});

// Whether a record is the verdict a variant should get: a right variant succeeds (for counted
// actions with the count reached); a wrong one fails or has not succeeded by the stream's end.
bool VerdictIsCorrect(const ActionSpec& action, const VariantSpec& variant,
                      const PlayRecord& record);

}  // namespace sprout::motion
