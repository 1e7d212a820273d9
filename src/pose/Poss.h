// Body keypoints as the posture rules and the pose feed exchange them. In the rules' convention x
// and y are normalised to the picture (0..1, y upward) and z is the landmark depth (smaller is
// nearer the camera); the feed hands its own values over unchanged.
#pragma once

#include <string>
#include <vector>

namespace sprout {

struct Keypoints {
    float x = 0;
    float y = 0;
    float z = 0;
    float score = 0;
    std::string name;

    Keypoints Clone() const { return *this; }
};

struct Keypoints3D {
    float x = 0;
    float y = 0;
    float z = 0;
    float score = 0;
    std::string name;
};

struct Poss {
    std::vector<Keypoints> keypoints;
    std::vector<Keypoints3D> keypoints3D;
};

}  // namespace sprout
