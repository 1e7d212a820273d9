/*
 * Turns joint angles into landmark positions by working outward from the pelvis: each joint is
 * found in the body's own axes, then rotated by BodyBasis and shifted to the pelvis. Arms and head
 * hang on a second frame that bends with the trunk, while the legs stay in the pelvis frame, so
 * bending forward leaves the feet where they are. ReachAnkle goes the other way, from a wanted
 * ankle position to leg angles, and Ground poses the whole figure to see how far the pelvis must
 * move. Nothing is kept between calls.
 */
#include "tests/support/motion/ChildFigure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sprout::motion {
namespace {

// The body's own axes in world space: right, up and forward after the lie and the yaw.
struct Basis {
    Vec3 right, up, forward;

    Vec3 operator()(double a, double b, double c) const { return right * a + up * b + forward * c; }
    Vec3 operator()(Vec3 local) const { return (*this)(local.x, local.y, local.z); }
};

// At yaw 0 the child's right is (-1, 0, 0), the picture's left, and its forward is (0, 0, -1),
// toward the camera. The lie turns about the right axis after the yaw, so r stays as it is. With
// yaw and lie both pi/2, up becomes (-1, 0, 0), which puts the head at the picture's left.
Basis BodyBasis(const BodyState& s) {
    const Vec3 r{-std::cos(s.yaw), 0, -std::sin(s.yaw)};
    const Vec3 f{std::sin(s.yaw), 0, -std::cos(s.yaw)};
    const Vec3 u{0, 1, 0};
    // Lying back turns the body's up toward its back and its forward toward the sky.
    const double cl = std::cos(s.lie), sl = std::sin(s.lie);
    return {r, u * cl - f * sl, u * sl + f * cl};
}

// A direction in a body-side plane: pitch forward from straight down, then turned outward by
// `outward` (side: +1 right, -1 left) about the forward axis. Local (right, up, forward).
Vec3 Limb(double pitch, double outward, double side) {
    // Pitch 0 gives straight down and pi/2 straight forward. The outward turn acts on b alone, so
    // the result keeps unit length and a limb pointing straight forward is not moved sideways by
    // it.
    const double b = -std::cos(pitch), c = std::sin(pitch);
    const double angle = side * outward;
    return {-b * std::sin(angle), b * std::cos(angle), c};
}

}  // namespace

Proportions Proportions::Child(double h) {
    Proportions p;
    p.height = h;
    p.ankleHeight = 0.04 * h;
    p.shin = 0.215 * h;
    p.thigh = 0.225 * h;
    p.hipHalfWidth = 0.065 * h;
    p.trunk = 0.30 * h;
    p.shoulderHalfWidth = 0.105 * h;
    p.neck = 0.035 * h;
    p.headHeight = 0.185 * h;
    p.upperArm = 0.165 * h;
    p.forearm = 0.14 * h;
    p.hand = 0.075 * h;
    p.heelBack = 0.035 * h;
    p.toeForward = 0.115 * h;
    return p;
}

Vec3 HipJoint(const Proportions& body, const BodyState& state, bool leftLeg) {
    return state.pelvis + BodyBasis(state)((leftLeg ? -1 : 1) * body.hipHalfWidth, 0, 0);
}

Skeleton PoseOf(const Proportions& p, const BodyState& s) {
    const Basis world = BodyBasis(s);
    const double h = p.height;
    Skeleton out{};

    auto leg = [&](const LegPose& leg, double side, int hip, int knee, int ankle, int heel,
                   int toe) {
        const Vec3 hipAt{side * p.hipHalfWidth, 0, 0};
        const Vec3 kneeAt = hipAt + Limb(leg.hipFlex, leg.hipAbduct, side) * p.thigh;
        // Knee flexion swings the shin back from the thigh: hipFlex 0.9 with kneeFlex 1.8 gives a
        // shin pitch of -0.9.
        const double shinPitch = leg.hipFlex - leg.kneeFlex;
        const Vec3 ankleAt = kneeAt + Limb(shinPitch, leg.hipAbduct, side) * p.shin;
        // The foot turns with the shin; its forward and its down are the shin's pitch turned on
        // by a quarter turn.
        const double footPitch = shinPitch - leg.ankleFlex;
        // At footPitch 0 the sole is level in the body's axes, which needs ankleFlex equal to
        // hipFlex - kneeFlex. A larger ankleFlex makes the pitch negative and lowers the toes.
        const Vec3 down = Limb(footPitch, leg.hipAbduct, side);
        const Vec3 fwd = Limb(footPitch + std::numbers::pi / 2, leg.hipAbduct, side);
        const Vec3 sole = ankleAt + down * p.ankleHeight;
        out[hip] = s.pelvis + world(hipAt);
        out[knee] = s.pelvis + world(kneeAt);
        out[ankle] = s.pelvis + world(ankleAt);
        out[heel] = s.pelvis + world(sole - fwd * p.heelBack);
        out[toe] = s.pelvis + world(sole + fwd * p.toeForward);
    };
    leg(s.left, -1, kLeftHip, kLeftKnee, kLeftAnkle, kLeftHeel, kLeftFootIndex);
    leg(s.right, 1, kRightHip, kRightKnee, kRightAnkle, kRightHeel, kRightFootIndex);

    // Trunk frame: bent forward, then leaning sideways.
    const Vec3 bentUp{0, std::cos(s.trunkFlex), std::sin(s.trunkFlex)};
    const Vec3 fwd{0, -std::sin(s.trunkFlex), std::cos(s.trunkFlex)};
    // Up and right turn together about fwd, so the axes stay perpendicular and a lean to the right
    // also lowers the right shoulder.
    const Vec3 up = bentUp * std::cos(s.trunkSide) + Vec3{1, 0, 0} * std::sin(s.trunkSide);
    const Vec3 right = Vec3{1, 0, 0} * std::cos(s.trunkSide) - bentUp * std::sin(s.trunkSide);
    const Basis trunk{right, up, fwd};
    const Vec3 shoulders = up * p.trunk;

    auto arm = [&](const ArmPose& a, double side, int shoulder, int elbow, int wrist, int pinky,
                   int index, int thumb) {
        const Vec3 shoulderAt = shoulders + right * (side * p.shoulderHalfWidth);
        const Vec3 upperDir = trunk(Limb(a.flex, a.abduct, side));
        const Vec3 foreDir = trunk(Limb(a.flex + a.elbowFlex, a.abduct, side));
        const Vec3 elbowAt = shoulderAt + upperDir * p.upperArm;
        const Vec3 wristAt = elbowAt + foreDir * p.forearm;
        out[shoulder] = s.pelvis + world(shoulderAt);
        out[elbow] = s.pelvis + world(elbowAt);
        out[wrist] = s.pelvis + world(wristAt);
        out[pinky] =
            s.pelvis + world(wristAt + foreDir * (0.85 * p.hand) + right * (side * 0.018 * h));
        out[index] = s.pelvis + world(wristAt + foreDir * p.hand + right * (side * 0.004 * h));
        out[thumb] = s.pelvis + world(wristAt + foreDir * (0.5 * p.hand) -
                                      right * (side * 0.018 * h) + fwd * (0.01 * h));
    };
    arm(s.leftArm, -1, kLeftShoulder, kLeftElbow, kLeftWrist, kLeftPinky, kLeftIndex, kLeftThumb);
    arm(s.rightArm, 1, kRightShoulder, kRightElbow, kRightWrist, kRightPinky, kRightIndex,
        kRightThumb);

    // Head: nodded forward on top of the neck; face points in fractions of the height.
    const Vec3 headUp = up * std::cos(s.headFlex) + fwd * std::sin(s.headFlex);
    const Vec3 headFwd = fwd * std::cos(s.headFlex) - up * std::sin(s.headFlex);
    const Basis head{right, headUp, headFwd};
    const Vec3 centre = shoulders + up * p.neck + headUp * (0.45 * p.headHeight);
    auto face = [&](int i, double side, double upward, double forward) {
        out[i] = s.pelvis + world(centre + head(side * h, upward * h, forward * h));
    };
    face(kNose, 0, -0.012, 0.082);
    for (double side : {-1.0, 1.0}) {
        const bool l = side < 0;
        face(l ? kLeftEyeInner : kRightEyeInner, side * 0.014, 0.018, 0.070);
        face(l ? kLeftEye : kRightEye, side * 0.026, 0.020, 0.066);
        face(l ? kLeftEyeOuter : kRightEyeOuter, side * 0.038, 0.019, 0.058);
        face(l ? kLeftEar : kRightEar, side * 0.060, 0.008, -0.006);
        face(l ? kMouthLeft : kMouthRight, side * 0.018, -0.040, 0.070);
    }
    return out;
}

double SoleHeight(const Skeleton& s, Foot foot) {
    const double left = std::min(s[kLeftHeel].y, s[kLeftFootIndex].y);
    const double right = std::min(s[kRightHeel].y, s[kRightFootIndex].y);
    switch (foot) {
        case Foot::Left:
            return left;
        case Foot::Right:
            return right;
        case Foot::Lower:
            break;
    }
    return std::min(left, right);
}

void Ground(const Proportions& body, BodyState& state, Foot foot, double supportHeight) {
    // The pelvis is added to each landmark, so the sole moves with it one for one and a single
    // correction is enough: a sole at 0.03 with support 0 lowers the pelvis by 0.03. Joint angles
    // changed after this call can take the sole off its support.
    state.pelvis.y += supportHeight - SoleHeight(PoseOf(body, state), foot);
}

LegPose ReachAnkle(const Proportions& body, const BodyState& state, bool leftLeg, Vec3 ankle) {
    const double side = leftLeg ? -1 : 1;
    const Basis world = BodyBasis(state);
    const Vec3 v = ankle - HipJoint(body, state, leftLeg);
    const double a = Dot(v, world.right), b = Dot(v, world.up), c = Dot(v, world.forward);
    const double t = body.thigh, s = body.shin;
    const double sagittal = std::sqrt(b * b + c * c);
    // The upper limit leaves about 0.2 rad of knee bend, so the knee never locks straight, and an
    // ankle farther away is not reached. The lower limit keeps reach above zero for the divisions
    // below.
    const double reach = std::clamp(sagittal, 0.2 * (t + s), 0.995 * (t + s));
    const double toward = std::atan2(c, -b);
    const double atHip =
        std::acos(std::clamp((t * t + reach * reach - s * s) / (2 * t * reach), -1.0, 1.0));
    const double atAnkle =
        std::acos(std::clamp((s * s + reach * reach - t * t) / (2 * s * reach), -1.0, 1.0));
    LegPose leg;
    // The law of cosines gives the triangle's angles at hip and ankle. For thigh 0.27, shin 0.258
    // and an ankle 0.5 straight below the hip, toward is 0, atHip about 0.32 and atAnkle about
    // 0.33, so the thigh goes 0.32 forward and the knee bends about 0.65. ankleFlex stays 0 for
    // the caller to set.
    leg.hipFlex = toward + atHip;
    leg.kneeFlex = atHip + atAnkle;
    leg.hipAbduct = std::asin(std::clamp(side * a / std::max(Length(v), 1e-6), -0.6, 0.6));
    return leg;
}

}  // namespace sprout::motion
