// Feed messages for the receiver tests: a child facing the camera in a 1280 × 720 picture, in the
// feed's own units (picture pixels, y downward), with 33 landmarks in the pose model's order.
#pragma once

#include <array>
#include <string>

#include "src/pose/Poss.h"

namespace sprout::feedtest {

constexpr int kLeftEar = 7;
constexpr int kRightEar = 8;

// Ears level (a depth difference of 0) and the left ear on the picture's right: facing the camera,
// so no left or right turn holds.
inline Poss StandingFigure() {
    struct Landmark {
        const char* name;
        float x, y;
    };
    static constexpr std::array<Landmark, 33> kBody{{
        {"nose", 640, 150},
        {"left_eye_inner", 650, 140},
        {"left_eye", 656, 140},
        {"left_eye_outer", 662, 140},
        {"right_eye_inner", 630, 140},
        {"right_eye", 624, 140},
        {"right_eye_outer", 618, 140},
        {"left_ear", 672, 148},
        {"right_ear", 608, 148},
        {"mouth_left", 650, 170},
        {"mouth_right", 630, 170},
        {"left_shoulder", 700, 240},
        {"right_shoulder", 580, 240},
        {"left_elbow", 720, 330},
        {"right_elbow", 560, 330},
        {"left_wrist", 725, 410},
        {"right_wrist", 555, 410},
        {"left_pinky", 727, 425},
        {"right_pinky", 553, 425},
        {"left_index", 726, 428},
        {"right_index", 554, 428},
        {"left_thumb", 722, 420},
        {"right_thumb", 558, 420},
        {"left_hip", 670, 430},
        {"right_hip", 610, 430},
        {"left_knee", 672, 550},
        {"right_knee", 608, 550},
        {"left_ankle", 674, 660},
        {"right_ankle", 606, 660},
        {"left_heel", 676, 672},
        {"right_heel", 604, 672},
        {"left_foot_index", 684, 690},
        {"right_foot_index", 596, 690},
    }};
    Poss pose;
    for (const auto& l : kBody) {
        pose.keypoints.push_back({l.x, l.y, 0, 0.95f, l.name});
        // Body space: metres around the hips, y upward.
        pose.keypoints3D.push_back({(l.x - 640) / 400, (430 - l.y) / 400, 0, 0.95f, l.name});
    }
    return pose;
}

// The same child turned to its left: the left ear much nearer the camera than the right.
inline Poss TurnedLeftFigure() {
    Poss pose = StandingFigure();
    pose.keypoints[kLeftEar].z = -0.2f;
    pose.keypoints[kRightEar].z = 0.05f;
    return pose;
}

}  // namespace sprout::feedtest
