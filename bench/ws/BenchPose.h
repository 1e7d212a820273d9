// The feed message of the benchmarks: one pose with the 33 body landmarks (2D in picture pixels
// of a 1280 × 720 camera, 3D in metres), as a producer of the feed would send it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "src/pose/Poss.h"
#include "src/pose/PossJson.h"

namespace wsbench {

inline sprout::Poss BenchPose() {
    static constexpr std::array<const char*, 33> kNames = {
        "nose",        "left_eye_inner",  "left_eye",        "left_eye_outer", "right_eye_inner",
        "right_eye",   "right_eye_outer", "left_ear",        "right_ear",      "mouth_left",
        "mouth_right", "left_shoulder",   "right_shoulder",  "left_elbow",     "right_elbow",
        "left_wrist",  "right_wrist",     "left_pinky",      "right_pinky",    "left_index",
        "right_index", "left_thumb",      "right_thumb",     "left_hip",       "right_hip",
        "left_knee",   "right_knee",      "left_ankle",      "right_ankle",    "left_heel",
        "right_heel",  "left_foot_index", "right_foot_index"};
    sprout::Poss pose;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const float f = static_cast<float>(i);
        pose.keypoints.push_back({612.37f + 3.917f * f, 143.21f + 17.33f * f,
                                  -0.3127f + 0.0191f * f, 0.9871f - 0.0043f * f, kNames[i]});
        pose.keypoints3D.push_back({-0.1893f + 0.0117f * f, -0.6021f + 0.0413f * f,
                                    -0.0712f + 0.0057f * f, 0.9871f - 0.0043f * f, kNames[i]});
    }
    return pose;
}

inline std::string BenchPoseMessage() {
    return sprout::WritePossArray({BenchPose()});
}

}  // namespace wsbench
