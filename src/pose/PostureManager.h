// Decides, frame by frame, whether the child in front of the camera has done the motor action
// asked for: it evaluates the current action's rule once per frame on the latest keypoints,
// counts repetitions and held seconds, and reports ready, success or fail exactly once per action,
// a running number and the switch of feet. One action at a time; afterwards it is idle (未选择).
//
// Time is real seconds since start (the frame loop's unscaled clock), so a paused game does not
// stop a hold. A keypoint array of fewer than 29 points is refused with a log line and changes
// nothing. Main thread only.
#pragma once

#include <functional>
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
    PostureManager(engine::FrameLoop& loop, const PostureCameraFeed* camera);

    void StartBodyRecognition(StartBodyRecognitionData data);
    void StartPlayerStandingPos(std::function<void()> action, std::function<void(float)> actionTime,
                                bool isStand);
    void StopRecognition();

    void UpdatePoss(const std::vector<Vector3>& points);
    void UpdatePoss(std::vector<Poss> posses);
    void UpdatePossNum(int n);
    void SwitchFeet();
    void UpdateReadyPos(float time);
    void ReadyPos();

    PossType CurrentPossType() const { return _nowPossType; }

    // One evaluation, as the frame loop runs it.
    void Update();

  private:
    // Implementation state: see the .cpp.
    engine::FrameLoop& loop_;
    const PostureCameraFeed* camera_;
    engine::Lifetime lifetime_;
    std::vector<Poss> _posses;
    PossType _nowPossType = PossType::未选择;
};

}  // namespace sprout
