// Decides, frame by frame, whether the child in front of the camera has done the motor action
// asked for: it evaluates the current action's rule once per frame on the latest keypoints,
// counts repetitions and held seconds, and reports ready, success or fail exactly once per action,
// a running number and the switch of feet. One action at a time; afterwards it is idle (未选择).
//
// Time is real seconds since start (the frame loop's unscaled clock), so a paused game does not
// stop a hold. A keypoint array of fewer than 29 points is refused with a log line and changes
// nothing. Ratios whose denominator is zero (a knee at its ankle's height) never count as a step
// or a raised foot. A callback may start, stop or fail an action: the rule that called it stops
// there. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/Lifetime.h"
#include "src/pose/Poss.h"
#include "src/pose/PostureCameraFeed.h"
#include "src/pose/Vector3.h"

namespace sprout {

class PostureManager {
  public:
    enum class PossType {
        双脚交替跳 = 0,
        双脚并拢立定跳远 = 1,
        双脚交替上下楼 = 2,
        并足跳下站稳 = 3,
        足尖对足跟向前走 = 4,
        足尖对足跟倒退走 = 5,
        双脚跳障碍 = 6,
        听指令转方向前 = 7,
        听指令转方向后 = 8,
        听指令转方向左 = 9,
        听指令转方向右 = 10,
        听指令转方向相反前 = 11,
        听指令转方向相反后 = 12,
        听指令转方向相反左 = 13,
        听指令转方向相反右 = 14,
        跳绳 = 15,
        仰卧起坐 = 16,
        交替单脚站立 = 17,
        单脚站立 = 18,
        校准位置 = 19,
        未选择 = 20,
    };
    // The member's own name, as log lines write it.
    static std::string_view Name(PossType type);

    struct StartBodyRecognitionData {
        PossType possType = PossType::未选择;
        int possNum = 0;
        int possTime = 0;
        int possLimitTime = 0;
        std::function<void()> readyCallBack;
        std::function<void()> successCallBack;
        std::function<void()> failCallBack;
        std::function<void(int)> updateNumCallBack;
        std::function<void()> switchFeet;
    };

    // Registers the per-frame rule evaluation on `loop`; `camera` may be null (back camera).
    // Neither is owned; both must outlive this object.
    PostureManager(engine::FrameLoop& loop, const PostureCameraFeed* camera);

    void StartBodyRecognition(StartBodyRecognitionData data);
    void StartPlayerStandingPos(std::function<void()> action, std::function<void(float)> actionTime,
                                bool isStand);
    void StopRecognition();
    // Fails the running action (the level's visible timer ran out). Does nothing while idle or
    // calibrating, so an action still ends with exactly one success or fail.
    void Fail();

    void UpdatePoss(const std::vector<Vector3>& points);
    void UpdatePoss(std::vector<Poss> posses);
    void UpdatePossNum(int n);
    void SwitchFeet();
    void UpdateReadyPos(float time);
    void ReadyPos();

    PossType CurrentPossType() const { return _nowPossType; }
    const std::vector<Poss>& Posses() const { return _posses; }
    int Steps() const { return steps; }
    int Times() const { return times; }
    float CurrentPoseTime() const { return currentPoseTime; }
    int StandIn() const { return _standIn; }
    int LiftedFootDrops() const { return isLiftedHisFootNum; }
    const std::vector<float>& WaistPosyS() const { return waistPosyS; }

    // One evaluation, as the frame loop runs it.
    void Update();

  private:
    // Bumped by every start and stop: a rule that sees it change during a callback stops.
    using RequestId = std::uint64_t;

    bool Accepts(size_t size);  // logs a refusal
    void TakeTrackedPoints(const std::vector<Keypoints>& points);
    double Now() const { return loop_.RealtimeSinceStartup(); }
    float Elapsed() const { return static_cast<float>(Now() - t); }
    void RestartTimer();
    float Shin() const { return leftKneeOrigin.y - leftAnkleOrigin.y; }
    bool LeftFootUp() const;
    bool RightFootUp() const;
    bool IsBackCamera() const { return camera_ == nullptr || camera_->IsBackCamera(); }

    // Ready and Report return whether the calling rule may go on: the callback they ran left the
    // same request running.
    bool Ready();
    bool Report(int n);
    void End(bool succeeded);  // success or fail: log, idle, then the callback
    bool Current(RequestId request) const {
        return request_ == request && _nowPossType != PossType::未选择;
    }

    void RunHop();
    void RunLongJump();
    void RunStairs();
    void RunJumpDown();
    void RunHeelToToe(bool forward);
    void RunObstacle();
    void RunTurn();
    void RunRope();
    void RunSitUps();
    void RunOneLeg();
    void RunAlternateLegs();
    void RunCalibration();
    // The "no foot up" branch shared by both one-leg stands.
    void FootDown();

    engine::FrameLoop& loop_;
    const PostureCameraFeed* camera_;
    engine::Lifetime lifetime_;
    RequestId request_ = 0;
    std::optional<size_t> refusedSize_;  // the size last refused, so a bad feed logs once

    std::vector<Poss> _posses;
    PossType _nowPossType = PossType::未选择;
    int _possNum = 0;
    int _possTime = 0;
    int _possLimitTime = 0;
    // Shared so that a callback that starts the next request does not destroy itself mid-call.
    struct CallBacks {
        std::function<void()> _readyCallBack;
        std::function<void()> _successCallBack;
        std::function<void()> _failCallBack;
        std::function<void(int)> _updateNumCallBack;
        std::function<void()> _switchFeet;
    };
    struct ReadyPosCallBacks {
        std::function<void()> _readyPosCallBack;
        std::function<void(float)> _readyPosTimeCallBack;
    };
    std::shared_ptr<const CallBacks> callBacks_;
    std::shared_ptr<const ReadyPosCallBacks> readyPosCallBacks_;
    bool _readyPosIsStand = true;

    int steps = 1;
    int times = 0;
    bool jump = false;
    double t = 0;  // double: a float of seconds since start loses whole frames after a few hours
    float currentPoseTime = 0;
    bool needTimerRestart = true;
    bool isHoldingPose = false;
    bool isLiftedHisFoot = false;
    int isLiftedHisFootNum = 0;
    int _standIn = -1;
    std::string orientations;
    std::vector<float> waistPosyS;
    float waistNoseX = 0;

    Keypoints nosePoint, leftEye, leftEar, rightEar, shoulder, waist;
    Keypoints leftKnee, rightKnee, leftAnkle, rightAnkle;
    Keypoints nosePointOrigin, leftKneeOrigin, leftAnkleOrigin, rightKneeOrigin, rightAnkleOrigin,
        waistOrigin;
};

}  // namespace sprout
