/*
 * Judges motor actions from body keypoints. UpdatePoss stores the latest pose; Update, run by the
 * frame loop, copies the tracked points into members and hands over to the one Run method that
 * _nowPossType selects. A start request sets steps to 1, and Ready then saves the starting points
 * that later movement is measured against. Callbacks may start or stop requests from inside a
 * rule, so a rule goes on after Ready or Report only if they return true, and End is the last
 * thing a rule does.
 */
#include "src/pose/PostureManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Log.h"

namespace sprout {
namespace {

using PossType = PostureManager::PossType;

// The rules read landmarks 0 … 28.
constexpr size_t kLandmarksNeeded = 29;

constexpr std::string_view kFront = "向前";
constexpr std::string_view kBack = "向后";
constexpr std::string_view kLeft = "向左";
constexpr std::string_view kRight = "向右";

// A knee at its ankle's height gives no ratio at all: neither a step nor a raised foot.
std::optional<float> Ratio(float numerator, float denominator) {
    if (denominator == 0)
        return std::nullopt;
    const float r = numerator / denominator;
    // Catches overflow and NaN input, which the zero test lets through.
    if (!std::isfinite(r))
        return std::nullopt;
    return r;
}

// No ratio means false. A negative ratio, from an ankle above the knee it is measured against, is
// below a positive limit and so counts.
bool RatioBelow(float numerator, float denominator, float limit) {
    const auto r = Ratio(numerator, denominator);
    return r && *r < limit;
}

// Unlike RatioBelow this has a lower bound, so a foot raised almost to the other knee or beyond it
// does not count.
bool RatioStrictlyBetween(float numerator, float denominator, float low, float high) {
    const auto r = Ratio(numerator, denominator);
    return r && *r > low && *r < high;
}

// Both ends are inside the range; NaN fails both comparisons and is outside.
bool InUnitMargin(float v) {
    return v >= 0.1f && v <= 0.9f;
}

// Front and back pass through unchanged, since mirroring a picture only exchanges left and right.
std::string_view SwapLeftRight(std::string_view direction) {
    if (direction == kLeft)
        return kRight;
    if (direction == kRight)
        return kLeft;
    return direction;
}

std::string_view Opposite(std::string_view direction) {
    if (direction == kFront)
        return kBack;
    if (direction == kBack)
        return kFront;
    return SwapLeftRight(direction);
}

}  // namespace

// The switch has no default; the text after it serves values cast from outside the enum.
std::string_view PostureManager::Name(PossType type) {
    switch (type) {
        case PossType::双脚交替跳:
            return "双脚交替跳";
        case PossType::双脚并拢立定跳远:
            return "双脚并拢立定跳远";
        case PossType::双脚交替上下楼:
            return "双脚交替上下楼";
        case PossType::并足跳下站稳:
            return "并足跳下站稳";
        case PossType::足尖对足跟向前走:
            return "足尖对足跟向前走";
        case PossType::足尖对足跟倒退走:
            return "足尖对足跟倒退走";
        case PossType::双脚跳障碍:
            return "双脚跳障碍";
        case PossType::听指令转方向前:
            return "听指令转方向前";
        case PossType::听指令转方向后:
            return "听指令转方向后";
        case PossType::听指令转方向左:
            return "听指令转方向左";
        case PossType::听指令转方向右:
            return "听指令转方向右";
        case PossType::听指令转方向相反前:
            return "听指令转方向相反前";
        case PossType::听指令转方向相反后:
            return "听指令转方向相反后";
        case PossType::听指令转方向相反左:
            return "听指令转方向相反左";
        case PossType::听指令转方向相反右:
            return "听指令转方向相反右";
        case PossType::跳绳:
            return "跳绳";
        case PossType::仰卧起坐:
            return "仰卧起坐";
        case PossType::交替单脚站立:
            return "交替单脚站立";
        case PossType::单脚站立:
            return "单脚站立";
        case PossType::校准位置:
            return "校准位置";
        case PossType::未选择:
            return "未选择";
    }
    return "未知动作";
}

// Both callback sets start as empty objects, never null, because the methods that call them
// dereference the pointer without a check and test only the function inside.
PostureManager::PostureManager(engine::FrameLoop& loop, const PostureCameraFeed* camera)
    : loop_(loop),
      camera_(camera),
      callBacks_(std::make_shared<const CallBacks>()),
      readyPosCallBacks_(std::make_shared<const ReadyPosCallBacks>()) {
    loop_.OnUpdate(lifetime_, [this] { Update(); });
}

// Raising request_ first makes a rule that is waiting on a callback see that its request is gone.
// The callbacks go into a new object rather than over the old one, which may be executing right
// now. steps = 1 makes the rule run its ready phase on the next evaluation, and _standIn = -1
// means no foot chosen yet.
void PostureManager::StartBodyRecognition(StartBodyRecognitionData data) {
    ++request_;
    _nowPossType = data.possType;
    callBacks_ = std::make_shared<const CallBacks>(
        CallBacks{std::move(data.readyCallBack), std::move(data.successCallBack),
                  std::move(data.failCallBack), std::move(data.updateNumCallBack),
                  std::move(data.switchFeet)});
    _possNum = data.possNum;
    _possTime = data.possTime;
    _possLimitTime = data.possLimitTime;
    steps = 1;
    times = 0;
    needTimerRestart = true;
    isHoldingPose = false;
    jump = false;
    isLiftedHisFoot = false;
    isLiftedHisFootNum = 0;
    _standIn = -1;
}

// Calibration has its own callback set and leaves steps and the counters alone;
// StartBodyRecognition resets those for the next action. t starts the hold now, and RunCalibration
// moves it forward while the position is wrong.
void PostureManager::StartPlayerStandingPos(std::function<void()> action,
                                            std::function<void(float)> actionTime, bool isStand) {
    ++request_;
    readyPosCallBacks_ = std::make_shared<const ReadyPosCallBacks>(
        ReadyPosCallBacks{std::move(action), std::move(actionTime)});
    _readyPosIsStand = isStand;
    _nowPossType = PossType::校准位置;
    t = Now();
}

void PostureManager::StopRecognition() {
    ++request_;
    _nowPossType = PossType::未选择;
}

// This does not raise request_. A rule whose callback calls it still stops, because Current also
// tests for the idle type that End sets.
void PostureManager::Fail() {
    if (_nowPossType == PossType::未选择 || _nowPossType == PossType::校准位置)
        return;
    End(false);
}

bool PostureManager::Accepts(size_t size) {
    if (size >= kLandmarksNeeded) {
        refusedSize_.reset();
        return true;
    }
    // An empty refusedSize_ differs from any size, so the first refusal logs. Sizes 17, 17, 20
    // give two lines; an accepted pose clears the memory, so a later 17 logs again.
    if (refusedSize_ != size) {
        engine::log::Warning(
            "PostureManager: refused a pose of {} keypoints; the rules need at least {}", size,
            kLandmarksNeeded);
        refusedSize_ = size;
    }
    return false;
}

void PostureManager::UpdatePoss(const std::vector<Vector3>& points) {
    if (!Accepts(points.size()))
        return;
    // Reuses the storage of the last update: the camera feed calls this every frame.
    _posses.resize(1);
    Poss& pose = _posses[0];
    pose.keypoints.resize(points.size());
    pose.keypoints3D.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        Keypoints& k = pose.keypoints[i];
        k.x = points[i].x;
        k.y = points[i].y;
        k.z = points[i].z;
        k.score = 0;
        k.name.clear();
        Keypoints3D& k3 = pose.keypoints3D[i];
        // Only the depth is carried into the 3D record; x and y are cleared because the slot may
        // hold values from an earlier pose.
        k3.x = 0;
        k3.y = 0;
        k3.z = points[i].z;
        k3.score = 0;
        k3.name.clear();
    }
}

// Only the first pose is checked, as it is the only one the rules read. An empty vector is stored,
// and Update then skips the rules, while time measured from t keeps running.
void PostureManager::UpdatePoss(std::vector<Poss> posses) {
    // No pose at all is not refused: it means nobody is in the picture.
    if (!posses.empty() && !Accepts(posses[0].keypoints.size()))
        return;
    _posses = std::move(posses);
}

// Only the four counting or holding actions pass a number on; for the others the call is dropped,
// so Report then just checks the request.
void PostureManager::UpdatePossNum(int n) {
    switch (_nowPossType) {
        case PossType::跳绳:
        case PossType::仰卧起坐:
        case PossType::交替单脚站立:
        case PossType::单脚站立:
            break;
        default:
            return;
    }
    const auto keep = callBacks_;
    if (keep->_updateNumCallBack)
        keep->_updateNumCallBack(n);
}

void PostureManager::SwitchFeet() {
    const auto keep = callBacks_;
    if (keep->_switchFeet)
        keep->_switchFeet();
}

void PostureManager::UpdateReadyPos(float time) {
    const auto keep = readyPosCallBacks_;
    if (keep->_readyPosTimeCallBack)
        keep->_readyPosTimeCallBack(time);
}

void PostureManager::ReadyPos() {
    const auto keep = readyPosCallBacks_;
    if (keep->_readyPosCallBack)
        keep->_readyPosCallBack();
}

// Runs on the stored pose even if no new one has arrived since the last frame, so held time
// advances with the frame loop and not with the feed.
void PostureManager::Update() {
    if (_posses.empty())
        return;
    const std::vector<Keypoints>& points = _posses[0].keypoints;
    if (points.size() < kLandmarksNeeded)
        return;  // never accepted; kept so that no path reads past the array
    TakeTrackedPoints(points);

    switch (_nowPossType) {
        case PossType::双脚交替跳:
            RunHop();
            break;
        case PossType::双脚并拢立定跳远:
            RunLongJump();
            break;
        case PossType::双脚交替上下楼:
            RunStairs();
            break;
        case PossType::并足跳下站稳:
            RunJumpDown();
            break;
        case PossType::足尖对足跟向前走:
            RunHeelToToe(true);
            break;
        case PossType::足尖对足跟倒退走:
            RunHeelToToe(false);
            break;
        case PossType::双脚跳障碍:
            RunObstacle();
            break;
        case PossType::听指令转方向前:
        case PossType::听指令转方向后:
        case PossType::听指令转方向左:
        case PossType::听指令转方向右:
        case PossType::听指令转方向相反前:
        case PossType::听指令转方向相反后:
        case PossType::听指令转方向相反左:
        case PossType::听指令转方向相反右:
            RunTurn();
            break;
        case PossType::跳绳:
            RunRope();
            break;
        case PossType::仰卧起坐:
            RunSitUps();
            break;
        case PossType::交替单脚站立:
            RunAlternateLegs();
            break;
        case PossType::单脚站立:
            RunOneLeg();
            break;
        case PossType::校准位置:
            RunCalibration();
            break;
        case PossType::未选择:
            break;
    }
}

// Copies rather than references, so a callback that replaces _posses cannot change the points
// under a running rule.
void PostureManager::TakeTrackedPoints(const std::vector<Keypoints>& points) {
    nosePoint = points[0];
    leftEye = points[2];
    leftEar = points[7];
    rightEar = points[8];
    shoulder = points[12];
    waist = points[24];
    leftKnee = points[25];
    rightKnee = points[26];
    leftAnkle = points[27];
    rightAnkle = points[28];
}

void PostureManager::RestartTimer() {
    currentPoseTime = 0;
    t = Now();
    needTimerRestart = false;
}

// Measures the left ankle against the standing right leg. With the right knee at 0.4 and right
// ankle at 0.1, a left ankle at 0.2 gives 0.2 / 0.3 = 0.67, below 0.8, so it is up; level ankles
// give 1.
bool PostureManager::LeftFootUp() const {
    return RatioBelow(rightKnee.y - leftAnkle.y, rightKnee.y - rightAnkle.y, 0.8f);
}

bool PostureManager::RightFootUp() const {
    return RatioBelow(leftKnee.y - rightAnkle.y, leftKnee.y - leftAnkle.y, 0.8f);
}

// The origins are saved before the callback runs. steps moves to 2 only if the same request is
// still running; otherwise it would overwrite the 1 that a new request has just set and skip its
// ready phase.
bool PostureManager::Ready() {
    const RequestId request = request_;
    nosePointOrigin = nosePoint.Clone();
    leftKneeOrigin = leftKnee.Clone();
    leftAnkleOrigin = leftAnkle.Clone();
    rightKneeOrigin = rightKnee.Clone();
    rightAnkleOrigin = rightAnkle.Clone();
    waistOrigin = waist.Clone();
    engine::log::Info("Ready {}", Name(_nowPossType));
    const auto keep = callBacks_;
    if (keep->_readyCallBack)
        keep->_readyCallBack();
    if (!Current(request))
        return false;
    steps = 2;
    return true;
}

// The request number is read before the callback, so a restart of the same action type is noticed
// too.
bool PostureManager::Report(int n) {
    const RequestId request = request_;
    UpdatePossNum(n);
    return Current(request);
}

// Goes idle before the callback, so a request started inside it is not wiped afterwards. keep
// holds the callback that is running even if callBacks_ is replaced.
void PostureManager::End(bool succeeded) {
    engine::log::Info("{} {}", succeeded ? "Success" : "Fail", Name(_nowPossType));
    _nowPossType = PossType::未选择;
    const auto keep = callBacks_;
    const auto& callBack = succeeded ? keep->_successCallBack : keep->_failCallBack;
    if (callBack)
        callBack();
    else
        engine::log::Error("PostureManager: the request has no {} callback",
                           succeeded ? "success" : "fail");
}

// One count needs the left ankle to go behind the right in depth and come back in front. Left z
// minus right z of -0.1, 0.1, -0.1 counts one; equal depths change nothing.
void PostureManager::RunHop() {
    if (steps == 1 && !Ready())
        return;
    if (jump && leftAnkle.z < rightAnkle.z) {
        jump = false;
        ++times;
    }
    if (!jump && leftAnkle.z > rightAnkle.z)
        jump = true;
    if (times >= _possNum)
        End(true);
}

void PostureManager::RunLongJump() {
    if (steps == 1 && !Ready())
        return;
    if (needTimerRestart) {
        t = Now();
        needTimerRestart = false;
    }
    currentPoseTime = Elapsed();
    // The ankle must be lower in the picture than at the start by over half a shin. A knee at 0.4
    // and ankle at 0.2 give a shin of 0.2, so the ankle must be below 0.1, and at least 3 seconds
    // must have passed.
    if (leftAnkleOrigin.y - leftAnkle.y > 0.5f * Shin() && currentPoseTime >= 3)
        End(true);
}

void PostureManager::RunStairs() {
    if (steps == 1 && !Ready())
        return;
    // With the right knee at 0.4 and right ankle at 0.1, the left ankle must lie between 0.16 and
    // 0.34. The first step of either foot makes times positive and ends the action in the same
    // frame.
    if (!jump &&
        RatioStrictlyBetween(rightKnee.y - leftAnkle.y, rightKnee.y - rightAnkle.y, 0.2f, 0.8f)) {
        jump = true;
        ++times;
    }
    if (jump &&
        RatioStrictlyBetween(leftKnee.y - rightAnkle.y, leftKnee.y - leftAnkle.y, 0.2f, 0.8f)) {
        jump = false;
        ++times;
    }
    if (times > 0)
        End(true);
}

void PostureManager::RunJumpDown() {
    if (steps == 1) {
        if (!Ready())
            return;
        currentPoseTime = 0;
        t = Now();
        needTimerRestart = false;
    }
    // The time window is judged on the previous frame's timer, before it is updated.
    const bool landed =
        leftAnkleOrigin.y - leftAnkle.y > 0.5f * Shin() &&
        nosePoint.y - leftAnkle.y > 0.5f * (nosePointOrigin.y - leftAnkleOrigin.y) &&
        currentPoseTime > 2 && currentPoseTime <= 5;
    if (!needTimerRestart)
        currentPoseTime = Elapsed();
    if (landed) {
        // Reset before the callback, which may already start the next action.
        currentPoseTime = 0;
        needTimerRestart = true;
        End(true);
    } else if (currentPoseTime > 5) {
        End(false);
    }
}

void PostureManager::RunHeelToToe(bool forward) {
    if (steps == 1 && !Ready())
        return;
    // Walking forward lowers the ankle in the picture and walking backward raises it; the sign is
    // chosen so that progress is positive both ways.
    const float moved = forward ? leftAnkleOrigin.y - leftAnkle.y : leftAnkle.y - leftAnkleOrigin.y;
    if (moved > 0.3f * Shin())
        End(true);
}

void PostureManager::RunObstacle() {
    // The ready moment copies the origins (a second copy of the same points adds nothing).
    if (steps == 1 && !Ready())
        return;
    if (leftAnkle.y - leftAnkleOrigin.y > 0.5f * Shin())
        End(true);
}

void PostureManager::RunTurn() {
    const PossType type = _nowPossType;
    if (steps == 1) {
        steps = 2;
        if (!Ready())
            return;
        switch (type) {
            case PossType::听指令转方向前:
            case PossType::听指令转方向相反前:
                orientations = kFront;
                break;
            case PossType::听指令转方向后:
            case PossType::听指令转方向相反后:
                orientations = kBack;
                break;
            case PossType::听指令转方向左:
            case PossType::听指令转方向相反左:
                orientations = kLeft;
                break;
            default:
                orientations = kRight;
                break;
        }
    }
    std::string_view target = orientations;
    // This range test relies on the four opposite actions being consecutive in the enum. For
    // opposite-left on the front camera the target goes left, right, then left again through the
    // mirror swap.
    if (type >= PossType::听指令转方向相反前 && type <= PossType::听指令转方向相反右)
        target = Opposite(target);
    // The front camera's picture is mirrored.
    if (!IsBackCamera())
        target = SwapLeftRight(target);

    // A side turn needs an ear depth gap above 0.03, front and back a gap below 0.005. Gaps
    // between these match no direction, and the order of the ears in x tells front from back.
    const float d = std::fabs(leftEar.z - rightEar.z);
    bool turned = false;
    if (target == kLeft)
        turned = d > 0.03f && rightEar.z > leftEar.z;
    else if (target == kRight)
        turned = d > 0.03f && leftEar.z > rightEar.z;
    else if (target == kFront)
        turned = d < 0.005f && leftEar.x < rightEar.x;
    else if (target == kBack)
        turned = d < 0.005f && rightEar.x < leftEar.x;
    if (turned)
        End(true);
}

void PostureManager::RunRope() {
    if (steps == 1) {
        if (!Ready())
            return;
        currentPoseTime = 0;
        t = Now();
    }
    currentPoseTime = Elapsed();

    // Keeps the last six waist heights. The rise is newest minus oldest and is compared with a
    // tenth of the shoulder-to-waist height: 0.7 and 0.4 give a threshold of 0.03. A jump counts
    // once the rise has gone above that and fallen back below it.
    waistPosyS.push_back(waist.y);
    if (waistPosyS.size() > 6)
        waistPosyS.erase(waistPosyS.begin());
    if (waistPosyS.size() >= 6) {
        const float rise = waistPosyS.back() - waistPosyS.front();
        const float threshold = 0.1f * std::fabs(shoulder.y - waist.y);
        if (!jump && rise > threshold)
            jump = true;
        if (jump && rise < threshold) {
            ++times;
            if (!Report(times))
                return;
            jump = false;
        }
    }

    // The limit is tested first, so a count reached after the time is up still fails.
    if (currentPoseTime > static_cast<float>(_possLimitTime))
        End(false);
    else if (times >= _possNum)
        End(true);
}

void PostureManager::RunSitUps() {
    if (steps == 1) {
        steps = 2;
        t = Now();
    }
    // Waits until the nose-to-waist line is flat enough, then saves its horizontal length as the
    // scale for later rises. Ready sets steps to 2, so 3 must be set after it.
    if (steps == 2) {
        const float across = std::fabs(nosePoint.x - waist.x);
        if (std::fabs(nosePoint.y - waist.y) < 0.6f * across) {
            if (!Ready())
                return;
            waistNoseX = across;
            steps = 3;
        }
    }
    currentPoseTime = Elapsed();

    if (steps >= 3) {
        const float a = std::fabs(nosePoint.y - waist.y);
        // A horizontal length of 0.5 gives a threshold of 0.15: a rise counts when the nose is
        // further than that from waist height, and the next one only after it has come back within
        // it.
        const float b = 0.3f * waistNoseX;
        if (jump && a < b) {
            engine::log::Info("躺下");
            jump = false;
        }
        if (!jump && a > b) {
            engine::log::Info("抬起");
            // The first rise restarts the clock, so the time limit covers the exercise and not the
            // wait before it.
            if (steps == 3) {
                currentPoseTime = 0;
                t = Now();
                steps = 4;
            }
            ++times;
            if (!Report(times))
                return;
            jump = true;
        }
    }

    // The time is up and the count stands: sit-ups never fail.
    if (currentPoseTime > static_cast<float>(_possLimitTime))
        End(true);
    else if (times >= _possNum)
        End(true);
}

void PostureManager::RunOneLeg() {
    if (steps == 1 && !Ready())
        return;
    const bool up = LeftFootUp() || RightFootUp();
    isHoldingPose = up;
    if (!up) {
        FootDown();
        return;
    }
    isLiftedHisFoot = true;
    if (needTimerRestart) {
        RestartTimer();
        if (!Report(0))
            return;
    }
    currentPoseTime = Elapsed();
    // The cast drops the fraction, so 2.9 held seconds are reported as 2.
    if (!Report(static_cast<int>(currentPoseTime)))
        return;
    if (currentPoseTime >= static_cast<float>(_possTime))
        End(true);
}

void PostureManager::RunAlternateLegs() {
    if (steps == 1 && !Ready())
        return;
    // The foot is chosen only during the first hold: 1 is the left foot raised, 2 the right. From
    // step 3 on the choice is fixed, so raising the wrong foot counts as no foot up.
    if (steps == 2)
        _standIn = LeftFootUp() ? 1 : RightFootUp() ? 2 : -1;
    const bool up = _standIn == 1 ? LeftFootUp() : _standIn == 2 ? RightFootUp() : false;
    isHoldingPose = up;
    if (!up) {
        FootDown();
        return;
    }
    isLiftedHisFoot = true;
    if (needTimerRestart)
        RestartTimer();
    currentPoseTime = Elapsed();
    if (!Report(static_cast<int>(currentPoseTime)))
        return;
    if (currentPoseTime < static_cast<float>(_possTime))
        return;
    needTimerRestart = true;
    isHoldingPose = false;
    ++steps;
    if (steps == 3) {
        const RequestId request = request_;
        SwitchFeet();
        if (!Current(request))
            return;
        // Clears the drops of the first hold. With isLiftedHisFoot false, the time before the
        // second foot is raised costs no drop.
        isLiftedHisFoot = false;
        isLiftedHisFootNum = 0;
        _standIn = _standIn == 1 ? 2 : 1;
    }
    if (steps >= 4)
        End(true);
}

// Reports 0 on each frame without the required foot up, but counts a drop only on the first frame
// after a lift. The third drop fails the action.
void PostureManager::FootDown() {
    needTimerRestart = true;
    if (!Report(0))
        return;
    if (!isLiftedHisFoot)
        return;
    isLiftedHisFoot = false;
    ++isLiftedHisFootNum;
    if (isLiftedHisFootNum >= 3)
        End(false);
}

void PostureManager::RunCalibration() {
    const std::vector<Keypoints>& points = _posses[0].keypoints;
    bool inPosition;
    // Standing is judged along y and the other pose along x, with the nose near one end and the
    // ankles towards the other. All points must also keep a margin of 0.1 to the picture edge on
    // that axis.
    if (_readyPosIsStand) {
        inPosition = nosePoint.y > 0.7f && rightAnkle.y < 0.3f && leftAnkle.y < 0.3f &&
                     std::all_of(points.begin(), points.end(),
                                 [](const Keypoints& k) { return InUnitMargin(k.y); });
    } else {
        inPosition = nosePoint.x < 0.3f && rightAnkle.x > 0.6f && leftAnkle.x > 0.6f &&
                     std::all_of(points.begin(), points.end(),
                                 [](const Keypoints& k) { return InUnitMargin(k.x); });
    }
    isHoldingPose = inPosition;

    const RequestId request = request_;
    if (!inPosition) {
        // Moving the start forward makes the 3 seconds an unbroken hold; one bad frame begins it
        // again.
        t = Now();
        UpdateReadyPos(0);
        return;
    }
    currentPoseTime = Elapsed();
    UpdateReadyPos(currentPoseTime);
    if (!Current(request))
        return;
    if (currentPoseTime >= 3) {
        // Idle is set before the callback, so an action started inside it stays selected.
        _nowPossType = PossType::未选择;
        ReadyPos();
    }
}

}  // namespace sprout
