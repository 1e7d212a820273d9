/*
 * Turns a time into a whole body pose. Upright gives the base pose, Fidget adds small offsets, and
 * StandOn then sets the pelvis height and solves the legs for two sole points. Footwork supplies
 * those points from its list of steps, and Walking runs the chain for one moment. Chance enters
 * only when a Fidget is drawn, so after that a pose depends on its inputs and the time alone.
 */
#include "tests/support/motion/MotionParts.h"

namespace sprout::motion {

// Each draw advances the shared random source, so adding or reordering draws changes everything a
// seed yields afterwards.
Fidget Fidget::Draw(Random& random, double amount) {
    Fidget f;
    f.rate1 = random.Uniform(0.15, 0.4);
    f.rate2 = random.Uniform(0.5, 1.1);
    f.phase1 = random.Uniform(0, 2 * kPi);
    f.phase2 = random.Uniform(0, 2 * kPi);
    f.amount = amount;
    return f;
}

// Adds to the angles already in the state, so the base pose must be set first; applying it twice
// doubles the sway.
void Fidget::Apply(BodyState& s, double t) const {
    const double slow = std::sin(2 * kPi * rate1 * t + phase1);
    const double quick = std::sin(2 * kPi * rate2 * t + phase2);
    s.trunkSide += amount * 0.03 * slow;
    s.trunkFlex += amount * 0.02 * quick;
    s.headFlex += amount * 0.06 * quick;
    s.leftArm.flex += amount * 0.1 * quick;
    s.rightArm.flex -= amount * 0.08 * slow;
    s.leftArm.elbowFlex += amount * 0.1 * slow;
}

BodyState Upright(const Proportions& body, double x, double z, double yaw) {
    BodyState s;
    s.yaw = yaw;
    s.pelvis = {x, body.ankleHeight + body.shin + body.thigh, z};
    s.leftArm = {0.05, 0.15, 0.25};
    s.rightArm = {0.05, 0.15, 0.25};
    s.left.kneeFlex = s.right.kneeFlex = 0.03;
    s.left.hipFlex = s.right.hipFlex = 0.015;
    s.left.ankleFlex = s.right.ankleFlex = -0.015;
    Ground(body, s, Foot::Lower);
    return s;
}

std::function<BodyState(double)> StandingStill(const Proportions& body, Random& random,
                                               double support) {
    const Fidget fidget = Fidget::Draw(random);
    // Captures body and fidget by value, so the returned function can outlive the arguments.
    return [=](double t) {
        BodyState s = Upright(body);
        fidget.Apply(s, t);
        Ground(body, s, Foot::Lower, support);
        return s;
    };
}

Vec3 Beside(double yaw, Vec3 centre, double side, double lateral, double forward) {
    // At yaw 0 the child faces -z with its right towards -x: side 1, lateral 0.1, forward 0.2 from
    // the origin gives (-0.1, 0, -0.2).
    const Vec3 right{-std::cos(yaw), 0, -std::sin(yaw)};
    const Vec3 fwd{std::sin(yaw), 0, -std::cos(yaw)};
    return centre + right * (side * lateral) + fwd * forward;
}

void StandOn(const Proportions& body, BodyState& s, Vec3 leftSole, Vec3 rightSole, double crouch,
             double leftToeDown, double rightToeDown) {
    const Vec3 up{0, body.ankleHeight, 0};
    const Vec3 leftAnkle = leftSole + up, rightAnkle = rightSole + up;
    // Slightly less than the full leg length, so a leg at this reach still keeps a small bend in
    // the knee.
    const double leg = 0.985 * (body.thigh + body.shin);
    // The highest pelvis at which both ankles are still within reach.
    double top = 1e9;
    for (bool left : {true, false}) {
        // With the pelvis at height zero, hip.y is just the hip's offset from it, so the sum below
        // is a pelvis height. The trunk and the pelvis's x and z must be final by now.
        s.pelvis.y = 0;
        const Vec3 hip = HipJoint(body, s, left);
        const Vec3 a = left ? leftAnkle : rightAnkle;
        const double dx = a.x - hip.x, dz = a.z - hip.z;
        // The cap keeps the square root real when a foot is too far away. For leg 0.5 and flat 0.3
        // the hip may stand 0.4 above the ankle.
        const double flat = std::min(std::sqrt(dx * dx + dz * dz), 0.95 * leg);
        top = std::min(top, a.y - hip.y + std::sqrt(leg * leg - flat * flat));
    }
    s.pelvis.y = top - crouch;
    s.left = ReachAnkle(body, s, true, leftAnkle);
    s.right = ReachAnkle(body, s, false, rightAnkle);
    // Cancels the tilt of thigh and shin to keep the sole level: hip 0.015 and knee 0.03 give
    // -0.015, as in Upright.
    s.left.ankleFlex = s.left.hipFlex - s.left.kneeFlex + leftToeDown;
    s.right.ankleFlex = s.right.hipFlex - s.right.kneeFlex + rightToeDown;
}

}  // namespace sprout::motion

namespace sprout::motion {

// A step starts where the same foot's last added step ended, or at its initial spot, hence the
// need for time order.
void Footwork::Add(const Step& step) {
    Vec3 from = step.left ? left_ : right_;
    for (const auto& p : steps_) {
        if (p.step.left == step.left)
            from = p.step.to;
    }
    steps_.push_back({step, from});
}

Vec3 Footwork::Sole(bool left, double t) const {
    Vec3 at = left ? left_ : right_;
    for (const auto& p : steps_) {
        if (p.step.left != left || t < p.step.start)
            continue;
        if (t >= p.step.end) {
            at = p.step.to;
            continue;
        }
        // Only reached with start <= t < end, so the divisor is positive; a step of no duration
        // simply jumps to its target.
        const double u = (t - p.step.start) / (p.step.end - p.step.start);
        at = Lerp(p.from, p.step.to, Smooth(u));
        // Lifts the path so that halfway it is `lift` above the higher end: from 0 to 0.2 with
        // lift 0.04, 0.1 + (0.2 - 0.1 + 0.04) = 0.24.
        at.y += (std::max(p.from.y, p.step.to.y) - Lerp(p.from.y, p.step.to.y, Smooth(u)) +
                 p.step.lift) *
                Arc(u, 0, 1);
    }
    return at;
}

int Footwork::Swinging(double t) const {
    for (const auto& p : steps_) {
        if (t >= p.step.start && t < p.step.end)
            return p.step.left ? 0 : 1;
    }
    return -1;
}

Vec3 Footwork::Centre(double t, double shift) const {
    const Vec3 l = Sole(true, t), r = Sole(false, t);
    Vec3 c = (l + r) * 0.5;
    for (const auto& p : steps_) {
        if (t >= p.step.start && t < p.step.end) {
            const Vec3 stance = p.step.left ? r : l;
            const double u = (t - p.step.start) / (p.step.end - p.step.start);
            // The sine is zero at lift-off and landing, so the weight shift brings no jump; it
            // peaks at `shift` in mid-swing.
            c = Lerp(c, stance, shift * std::sin(kPi * u));
        }
    }
    c.y = 0;
    return c;
}

}  // namespace sprout::motion

namespace sprout::motion {

BodyState Walking(const Proportions& body, const Footwork& f, const Fidget& fidget, double t,
                  double armsOut, double wobble) {
    BodyState s = Upright(body);
    fidget.Apply(s, t);
    const Vec3 c = f.Centre(t);
    s.pelvis.x = c.x;
    s.pelvis.z = c.z;
    const int swinging = f.Swinging(t);
    s.leftArm.abduct += armsOut;
    s.rightArm.abduct += armsOut;
    s.leftArm.flex += swinging == 1 ? 0.25 : 0;
    s.rightArm.flex += swinging == 0 ? 0.25 : 0;
    s.trunkSide += wobble * std::sin(2.7 * t);
    // Comes last because it solves the legs from the pelvis and trunk set above, replacing
    // Upright's leg angles.
    StandOn(body, s, f.Sole(true, t), f.Sole(false, t), 0.015);
    return s;
}

}  // namespace sprout::motion
