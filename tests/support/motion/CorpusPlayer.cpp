/*
 * Connects a recogniser's callbacks to a record, feeds it frames one by one and judges the
 * finished record. Play starts calibration or body recognition before the first frame, then for
 * each frame hands over the keypoints, sets the time used for stamping and steps the loop. The
 * callbacks write straight into Play's local variables.
 */
#include "tests/support/motion/CorpusPlayer.h"

#include "engine/core/TestLoop.h"
#include "src/pose/PostureManager.h"

namespace sprout::motion {
namespace {}  // namespace

PlayRecord Play(const ActionSpec& action, const FrameSource& next, PlayOptions options) {
    engine::TestLoop loop(1);
    PostureManager manager(loop.loop, options.camera);
    PlayRecord record;
    double now = 0;  // stream time of the frame being evaluated
    bool ended = false;
    auto end = [&](PlayRecord::Verdict verdict) {
        // A later ending still raises the counter but leaves the first verdict and its time alone.
        ++record.endings;
        if (record.verdict == PlayRecord::Verdict::None) {
            record.verdict = verdict;
            record.verdictTime = now;
        }
        ended = true;
    };
    if (action.calibration) {
        // No fail callback is passed here, so a calibration record ends as Success or None.
        manager.StartPlayerStandingPos([&] { end(PlayRecord::Verdict::Success); },
                                       [&](float t) { record.readyPosTimes.emplace_back(now, t); },
                                       action.calibrationStand);
    } else {
        PostureManager::StartBodyRecognitionData data;
        data.possType = action.type;
        data.possNum = action.possNum;
        data.possTime = action.possTime;
        data.possLimitTime = action.possLimitTime;
        data.readyCallBack = [&] { record.readyTimes.push_back(now); };
        data.successCallBack = [&] { end(PlayRecord::Verdict::Success); };
        data.failCallBack = [&] { end(PlayRecord::Verdict::Fail); };
        data.updateNumCallBack = [&](int n) { record.numbers.emplace_back(now, n); };
        data.switchFeet = [&] { record.switchFeetTimes.push_back(now); };
        manager.StartBodyRecognition(std::move(data));
    }
    for (size_t i = 0;; ++i) {
        if (ended && options.stopAtVerdict)
            break;
        std::optional<PossFrame> frame = next(i);
        if (!frame)
            break;
        // Without a body the camera feed hands nothing over and the rules go on with the last
        // keypoints.
        if (!frame->poss.empty())
            manager.UpdatePoss(std::move(frame->poss));
        // Callbacks fired inside the step are stamped with now, so it has to be set first.
        // Stepping by the difference to the loop's clock keeps rounding from adding up.
        now = frame->t;
        loop.Step(frame->t - loop.loop.RealtimeSinceStartup());
        ++record.framesPlayed;
    }
    record.times = manager.Times();
    return record;
}

PlayRecord Play(const ActionSpec& action, const std::vector<PossFrame>& frames,
                PlayOptions options) {
    // Each frame is copied, because the player moves the poses out of what it receives.
    return Play(
        action,
        [&](size_t i) { return i < frames.size() ? std::optional(frames[i]) : std::nullopt; },
        options);
}

bool VerdictIsCorrect(const ActionSpec& action, const VariantSpec& variant,
                      const PlayRecord& record) {
    const bool succeeded = record.verdict == PlayRecord::Verdict::Success;
    if (!variant.right)
        return !succeeded;
    if (!succeeded)
        return false;
    const bool counted = action.type == PostureManager::PossType::仰卧起坐 ||
                         action.type == PostureManager::PossType::跳绳;
    // Success alone is not enough for a counted action: with possNum 28, a last number of 27 is
    // judged incorrect.
    return !counted || record.LastNumber() >= action.possNum;
}

}  // namespace sprout::motion
