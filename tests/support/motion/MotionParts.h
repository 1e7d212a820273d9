// Building blocks of the action scripts: easing, a standing child's idle motion, feet placed on
// supports with the legs solved to reach them, and ballistic hops.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "tests/support/motion/ChildFigure.h"
#include "tests/support/motion/Random.h"

namespace sprout::motion {

inline constexpr double kPi = std::numbers::pi;

inline double Clamp01(double u) {
    return std::clamp(u, 0.0, 1.0);
}
inline double Smooth(double u) {
    u = Clamp01(u);
    return u * u * (3 - 2 * u);
}
// 0 before t0, 1 after t1, a smooth step between.
inline double Ramp(double t, double t0, double t1) {
    return t1 <= t0 ? (t >= t0 ? 1.0 : 0.0) : Smooth((t - t0) / (t1 - t0));
}
inline double Lerp(double a, double b, double u) {
    return a + (b - a) * u;
}
inline Vec3 Lerp(Vec3 a, Vec3 b, double u) {
    return a + (b - a) * u;
}
// Up and down once over [t0, t0 + duration]: 0 at both ends, 1 in the middle (a parabola).
inline double Arc(double t, double t0, double duration) {
    const double u = (t - t0) / duration;
    return u <= 0 || u >= 1 ? 0.0 : 4 * u * (1 - u);
}

// The small motion of a child who stands and waits: weight shifts, swaying, arm and head moves.
struct Fidget {
    double rate1 = 0.3, rate2 = 0.7, phase1 = 0, phase2 = 0, amount = 1;

    static Fidget Draw(Random& random, double amount = 1);
    void Apply(BodyState& state, double t) const;
};

// A child standing straight with the arms hanging, facing `yaw`, the pelvis above world (x, z).
BodyState Upright(const Proportions& body, double x = 0, double z = 0, double yaw = 0);

// A child standing and waiting on both feet, the soles at `support` metres.
std::function<BodyState(double)> StandingStill(const Proportions& body, Random& random,
                                               double support = 0);

// A point on the floor (or a support) beside a body centre: `side` -1 the child's left, +1 its
// right, `forward` along the child's facing. World metres, y = the support's height.
Vec3 Beside(double yaw, Vec3 centre, double side, double lateral, double forward = 0);

// Puts the ankles above the given sole points (each raised by the ankle's height), the pelvis as
// high as the legs allow minus `crouch` metres, and solves both legs; feet stay level unless
// `toeDown` turns them (radians). The pelvis's x and z are the caller's.
void StandOn(const Proportions& body, BodyState& state, Vec3 leftSole, Vec3 rightSole,
             double crouch = 0, double leftToeDown = 0, double rightToeDown = 0);

}  // namespace sprout::motion

namespace sprout::motion {

// Where the feet go over time: steps, each moving one sole to a new spot in an arc.
struct Step {
    bool left = true;
    double start = 0, end = 0;
    Vec3 to;             // the sole's new spot (y = the support's height)
    double lift = 0.04;  // extra height above the higher end of the arc
};

class Footwork {
  public:
    Footwork(Vec3 leftSole, Vec3 rightSole) : left_(leftSole), right_(rightSole) {}
    // Steps must be added in time order per foot.
    void Add(const Step& step);
    Vec3 Sole(bool left, double t) const;
    // The foot in the air at `t`: -1 none, 0 left, 1 right.
    int Swinging(double t) const;
    // A pelvis spot between the feet, shifted over the standing foot while the other swings.
    Vec3 Centre(double t, double shift = 0.35) const;

  private:
    struct Placed {
        Step step;
        Vec3 from;
    };
    Vec3 left_, right_;
    std::vector<Placed> steps_;
};

// The body of a child walking the footwork: the pelvis between the feet, the arms swinging
// against the legs (held out by `armsOut` for balance), the trunk swaying by `wobble`.
BodyState Walking(const Proportions& body, const Footwork& footwork, const Fidget& fidget, double t,
                  double armsOut = 0, double wobble = 0);

}  // namespace sprout::motion
