// Walking: stairs with alternating feet and the heel-to-toe walk, facing the camera; forward is
// toward it.
#include "tests/support/motion/MotionCatalogue.h"
#include "tests/support/motion/MotionParts.h"

namespace sprout::motion {
namespace {

using PossType = PostureManager::PossType;

// Stairs toward the camera: stair k (1..) has its tread centre `tread` metres further on and
// `rise` higher (negative rise: going down).
struct Stairway {
    double first = 0.3;
    double tread = 0.28;
    double rise = 0.15;
    int count = 3;
    Vec3 Spot(const Proportions& p, int k, bool left) const {
        const double y = rise > 0 ? k * rise : (count - k) * -rise;
        return Beside(0, {0, y, k == 0 ? 0 : -(first + (k - 1) * tread)}, left ? -1 : 1,
                      0.8 * p.hipHalfWidth);
    }
};

// One foot per stair, alternating; with `stepTo`, the second foot joins the first on every stair
// (two steps per stair, the same foot leading).
Motion Climb(const Proportions& p, Random& r, bool down, bool stepTo) {
    Stairway stairs;
    stairs.tread = r.Uniform(0.25, 0.3);
    stairs.rise = r.Uniform(0.12, 0.17) * (down ? -1 : 1);
    stairs.count = down ? 2 : 3;  // a child on top of three would stand out of the picture
    const bool leftFirst = r.Chance(0.5);
    Footwork f(stairs.Spot(p, 0, true), stairs.Spot(p, 0, false));
    double t = r.Uniform(0.8, 2.0);
    const double every = r.Uniform(0.8, 1.2);
    const double lift = r.Uniform(0.04, 0.09);
    for (int k = 0; k <= stairs.count; ++k) {
        const bool left = (k % 2 == 0) == leftFirst;
        if (stepTo) {
            // Lead foot up a stair, the other foot beside it.
            const int stair = k / 2 + 1;
            f.Add({leftFirst == (k % 2 == 0), t, t + 0.6 * every,
                   stairs.Spot(p, stair, leftFirst == (k % 2 == 0)), lift});
        } else {
            const int stair = std::min(k + 1, stairs.count);
            f.Add({left, t, t + 0.6 * every, stairs.Spot(p, stair, left), lift});
        }
        t += every;
    }
    const Fidget fidget = Fidget::Draw(r, 0.5);
    return [=](double time) { return Walking(p, f, fidget, time); };
}

Motion MarchInPlace(const Proportions& p, Random& r) {
    Footwork f(Beside(0, {}, -1, 0.8 * p.hipHalfWidth), Beside(0, {}, 1, 0.8 * p.hipHalfWidth));
    const bool leftFirst = r.Chance(0.5);
    const double every = r.Uniform(0.6, 0.9), lift = r.Uniform(0.08, 0.15);
    double t = r.Uniform(0.8, 2.0);
    for (int k = 0; k < 6; ++k, t += every) {
        const bool left = (k % 2 == 0) == leftFirst;
        f.Add({left, t, t + 0.6 * every, Beside(0, {}, left ? -1 : 1, 0.8 * p.hipHalfWidth), lift});
    }
    const Fidget fidget = Fidget::Draw(r, 0.5);
    return [=](double time) { return Walking(p, f, fidget, time); };
}

// Heel to toe in a line: each step puts one foot a foot's length past the other (toward the
// camera when `towardCamera`), slowly, arms out for balance.
Motion Tandem(const Proportions& p, Random& r, bool towardCamera, double wobble) {
    const double length = p.FootLength() * r.Uniform(0.95, 1.1) * (towardCamera ? -1 : 1);
    const int steps = r.UniformInt(4, 6);
    const double every = r.Uniform(1.0, 1.6);
    const bool leftFirst = r.Chance(0.5);
    Footwork f(Beside(0, {}, -1, 0.7 * p.hipHalfWidth), Beside(0, {}, 1, 0.7 * p.hipHalfWidth));
    double front = 0;  // z of the leading foot
    double t = r.Uniform(0.8, 2.0);
    for (int k = 0; k < steps; ++k, t += every * r.Uniform(0.85, 1.2)) {
        const bool left = (k % 2 == 0) == leftFirst;
        front += length;
        f.Add({left, t, t + 0.55 * every, {r.Normal(0, 0.01), 0, front}, 0.03});
    }
    const Fidget fidget = Fidget::Draw(r, 0.5);
    const double armsOut = r.Uniform(0.7, 1.2);
    return [=](double time) { return Walking(p, f, fidget, time, armsOut, wobble); };
}

}  // namespace

ActionSpec Stairs() {
    ActionSpec a = MakeAction("stairs", PossType::双脚交替上下楼);
    a.variants = {
        {"up", true,
         "climbs three 12-17 cm stairs toward the camera, one foot per stair, a step every 0.8-1.2 "
         "s",
         7, Scene::Standing, false,
         [](const Proportions& p, Random& r) { return Climb(p, r, false, false); }},
        {"down", true, "walks down two stairs toward the camera, one foot per stair", 7,
         Scene::Standing, false,
         [](const Proportions& p, Random& r) { return Climb(p, r, true, false); }},
        {"step-to", false,
         "a younger child's pattern: both feet on every stair, the same foot leading", 7,
         Scene::Standing, false,
         [](const Proportions& p, Random& r) { return Climb(p, r, false, true); }},
        {"march-in-place", false, "lifts the knees in place instead of climbing", 7,
         Scene::Standing, false, MarchInPlace},
        {"still", false, "standing at the foot of the stairs", 7, Scene::Standing, false,
         [](const Proportions& p, Random& r) { return StandingStill(p, r); }},
    };
    return a;
}

ActionSpec HeelToToe(bool forward) {
    ActionSpec a = MakeAction(forward ? "heel-toe-forward" : "heel-toe-backward",
                              forward ? PossType::足尖对足跟向前走 : PossType::足尖对足跟倒退走);
    a.variants = {
        {"walk", true,
         forward ? "4-6 heel-to-toe steps toward the camera, one every 1-1.6 s, arms out"
                 : "4-6 toe-to-heel steps away from the camera, one every 1-1.6 s, arms out",
         11, Scene::Standing, false,
         [forward](const Proportions& p, Random& r) { return Tandem(p, r, forward, 0.02); }},
        {"wobbly", true, "the same walk with the trunk swaying for balance", 11, Scene::Standing,
         false, [forward](const Proportions& p, Random& r) { return Tandem(p, r, forward, 0.08); }},
        {"wrong-way", false,
         forward ? "walks heel-to-toe backward instead" : "walks heel-to-toe forward instead", 11,
         Scene::Standing, false,
         [forward](const Proportions& p, Random& r) { return Tandem(p, r, !forward, 0.02); }},
        {"still", false, "standing still", 8, Scene::Standing, false,
         [](const Proportions& p, Random& r) { return StandingStill(p, r); }},
    };
    return a;
}

}  // namespace sprout::motion
