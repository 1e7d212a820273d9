// The 33 body landmarks in BlazePose order, with the names the pose feed uses.
#pragma once

#include <array>
#include <string_view>

namespace sprout::motion {

enum Landmark : int {
    kNose = 0,
    kLeftEyeInner,
    kLeftEye,
    kLeftEyeOuter,
    kRightEyeInner,
    kRightEye,
    kRightEyeOuter,
    kLeftEar,
    kRightEar,
    kMouthLeft,
    kMouthRight,
    kLeftShoulder,
    kRightShoulder,
    kLeftElbow,
    kRightElbow,
    kLeftWrist,
    kRightWrist,
    kLeftPinky,
    kRightPinky,
    kLeftIndex,
    kRightIndex,
    kLeftThumb,
    kRightThumb,
    kLeftHip,
    kRightHip,
    kLeftKnee,
    kRightKnee,
    kLeftAnkle,
    kRightAnkle,
    kLeftHeel,
    kRightHeel,
    kLeftFootIndex,
    kRightFootIndex,
    kLandmarkCount,
};

inline constexpr std::array<std::string_view, kLandmarkCount> kLandmarkNames = {
    "nose",        "left_eye_inner",  "left_eye",         "left_eye_outer", "right_eye_inner",
    "right_eye",   "right_eye_outer", "left_ear",         "right_ear",      "mouth_left",
    "mouth_right", "left_shoulder",   "right_shoulder",   "left_elbow",     "right_elbow",
    "left_wrist",  "right_wrist",     "left_pinky",       "right_pinky",    "left_index",
    "right_index", "left_thumb",      "right_thumb",      "left_hip",       "right_hip",
    "left_knee",   "right_knee",      "left_ankle",       "right_ankle",    "left_heel",
    "right_heel",  "left_foot_index", "right_foot_index",
};

// The landmark of the same part on the other side of the body (the nose is its own).
constexpr int MirrorLandmark(int i) {
    if (i == kNose)
        return i;
    if (i <= kRightEyeOuter)
        return i <= kLeftEyeOuter ? i + 3 : i - 3;
    return (i - kLeftEar) % 2 == 0 ? i + 1 : i - 1;
}

}  // namespace sprout::motion
