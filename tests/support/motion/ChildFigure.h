// A kinematic stick figure of a child: segment lengths in child proportions (large head, short
// legs), a body state of joint angles, and the 33 landmark positions in BlazePose order.
//
// World frame (metres), as the camera sees it: x to the picture's right, y up (floor at 0), z away
// from the camera. Yaw is the child's own left turn from facing the camera: at yaw 0 the child
// faces the camera and its left side is on the picture's right. Sides here and in the scripts are
// the child's own; `SceneCamera` gives the landmarks the pose stage's side names.
#pragma once

#include <array>

#include "tests/support/motion/Landmarks.h"
#include "tests/support/motion/Vec3.h"

namespace sprout::motion {

struct Proportions {
    double height = 0;
    double ankleHeight = 0;  // sole to ankle joint
    double shin = 0;         // knee to ankle
    double thigh = 0;        // hip joint to knee
    double hipHalfWidth = 0;
    double trunk = 0;  // hip joints' line to shoulders' line
    double shoulderHalfWidth = 0;
    double neck = 0;
    double headHeight = 0;  // chin to crown
    double upperArm = 0;
    double forearm = 0;
    double hand = 0;
    double heelBack = 0;    // ankle to the back of the heel
    double toeForward = 0;  // ankle to the tip of the foot

    // Proportions of a child of about five to eight years (head about a fifth of the height).
    static Proportions Child(double height);
    double FootLength() const { return heelBack + toeForward; }
};

struct LegPose {
    double hipFlex = 0;    // thigh forward from hanging straight down, radians
    double hipAbduct = 0;  // thigh outward
    double kneeFlex = 0;   // shin backward from the thigh's line
    double ankleFlex = 0;  // toes down
};

struct ArmPose {
    double flex = 0;  // upper arm forward from hanging down
    double abduct = 0.15;
    double elbowFlex = 0.25;  // forearm forward from the upper arm's line
};

struct BodyState {
    Vec3 pelvis;           // centre between the hip joints, world metres
    double yaw = 0;        // left turn from facing the camera
    double lie = 0;        // backward tilt of the whole body: pi/2 lies on the back
    double trunkFlex = 0;  // trunk forward from the pelvis
    double trunkSide = 0;  // trunk leaning to the child's right
    double headFlex = 0;   // nod forward
    LegPose left, right;
    ArmPose leftArm, rightArm;
};

using Skeleton = std::array<Vec3, kLandmarkCount>;

// Landmark positions of a body state, world metres.
Skeleton PoseOf(const Proportions& body, const BodyState& state);

enum class Foot { Left, Right, Lower };
// Height of a foot's sole (the lower of heel and toe tip) in a skeleton; Lower takes both feet.
double SoleHeight(const Skeleton& s, Foot foot);
// Moves the pelvis up or down so that `foot`'s sole rests at `supportHeight`.
void Ground(const Proportions& body, BodyState& state, Foot foot, double supportHeight = 0);

// Angles that put a leg's ankle at `ankle` (world) for an upright body (no lie, no trunk effect):
// a two-link solution with the knee in front, the reach clamped to 99.5 % of the leg.
LegPose ReachAnkle(const Proportions& body, const BodyState& state, bool leftLeg, Vec3 ankle);
// The world position of a leg's hip joint.
Vec3 HipJoint(const Proportions& body, const BodyState& state, bool leftLeg);

}  // namespace sprout::motion
