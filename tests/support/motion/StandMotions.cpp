// Standing on one leg (knee raised in front), the alternate stand, and the standing calibration.
#include <memory>

#include "tests/support/motion/MotionCatalogue.h"
#include "tests/support/motion/MotionParts.h"

namespace sprout::motion {
namespace {

using PossType = PostureManager::PossType;

// Amounts OneLeg adds at full raise, with angles in radians. Each is scaled by how far the knee is
// up, so none of them shows while both feet are down.
struct OneLegStyle {
    double hipFlex = 1.2, kneeFlex = 1.5;
    double sag = 0.2;  // the knee sinks this much (radians) over a long hold
    double wobble = 0.03;
    double armsOut = 0.9;
};

// Every field takes one draw in either mode, so a wobbly and a steady style leave the random
// source at the same place. The hip ranges meet at 1.0 and do not overlap: a wobbly knee is never
// higher than a steady one.
OneLegStyle DrawStyle(Random& r, bool wobbly) {
    OneLegStyle s;
    s.hipFlex = wobbly ? r.Uniform(0.75, 1.0) : r.Uniform(1.0, 1.5);
    s.kneeFlex = wobbly ? r.Uniform(1.1, 1.5) : r.Uniform(1.3, 1.8);
    s.sag = r.Uniform(0.05, 0.25);
    s.wobble = wobbly ? r.Uniform(0.06, 0.1) : r.Uniform(0.015, 0.035);
    s.armsOut = r.Uniform(0.4, 1.3);
    return s;
}

// Turns a list of lifts into a pose for each time t. What is random here is drawn before the
// lambda is built; inside it, the pose is worked out from t and the captured values.
Motion OneLeg(const Proportions& p, Random& r, std::vector<KneeLift> lifts, OneLegStyle style) {
    const Fidget fidget = Fidget::Draw(r, 0.5);
    const double rate = r.Uniform(0.6, 1.2), phase = r.Uniform(0, 2 * kPi);
    // The closure captures by value, so its copies share this one constant list through the
    // pointer instead of each copying the vector.
    auto shared = std::make_shared<const std::vector<KneeLift>>(std::move(lifts));
    return [=](double t) {
        BodyState s = Upright(p);
        fidget.Apply(s, t);
        double raise = 0;
        bool left = true;
        double held = 0;
        for (const KneeLift& l : *shared) {
            // A rising ramp times a falling one. With up = 1 and down = 8 the knee rises from 0.85
            // to 1.35 s and lowers from 7.7 to 8 s, so the foot is back by `down`.
            const double amount =
                Ramp(t, l.up - 0.15, l.up + 0.35) * (1 - Ramp(t, l.down - 0.3, l.down));
            // The strongest lift wins, so only one leg is raised at a time. Between lifts raise
            // stays 0 and left stays true: the terms scaled by raise vanish and the body rests on
            // the right foot.
            if (amount > raise) {
                raise = amount;
                left = l.left;
                // The rise begins 0.15 s before `up`, where the difference would be negative and
                // turn the sag into extra height.
                held = std::max(0.0, t - l.up);
            }
        }
        const double side = left ? -1 : 1;  // the raised leg's side
        LegPose& leg = left ? s.left : s.right;
        // Grows linearly and is complete after 20 s: 8 s into a hold with style.sag 0.2 the hip
        // has lost 0.08 rad.
        const double sag = style.sag * std::min(1.0, held / 20);
        leg.hipFlex += raise * (style.hipFlex - sag);
        leg.kneeFlex += raise * style.kneeFlex;
        // Assigned, not added, from the hip and knee sums just made, so it must follow both. A hip
        // at 1.2 and a knee at 1.5 give 0 at full raise.
        leg.ankleFlex = leg.hipFlex - leg.kneeFlex + 0.3 * raise;
        // Balance: the pelvis over the standing foot, trunk and arms working against the sway.
        const double sway = std::sin(2 * kPi * rate * t + phase);
        // Minus side is the standing leg's side. The shift is 70% of half the hip width at full
        // raise.
        s.pelvis = Beside(s.yaw, s.pelvis, -side, raise * 0.7 * p.hipHalfWidth);
        s.trunkSide += raise * (-side * 0.04 + style.wobble * sway);
        // The sway has opposite signs on the two arms, so one rises as the other falls. A wobble
        // of 0.05 swings each by 0.3 rad, 0.1 by 0.6 rad.
        s.leftArm.abduct += raise * (style.armsOut + 0.3 * style.wobble / 0.05 * sway);
        s.rightArm.abduct += raise * (style.armsOut - 0.3 * style.wobble / 0.05 * sway);
        // Comes after the pelvis and leg changes, and names the foot opposite the raised one as
        // the support.
        Ground(p, s, left ? Foot::Right : Foot::Left);
        return s;
    };
}

}  // namespace

// For callers that set their own lift times; the style is always drawn from the steady ranges.
Motion KneeLifts(const Proportions& body, Random& random, std::vector<KneeLift> lifts) {
    return OneLeg(body, random, std::move(lifts), DrawStyle(random, false));
}

namespace {

// The moment the first foot is seen up, about a fifth of a second into its lift.
constexpr double kSeenUp = 0.2;

}  // namespace

ActionSpec OneLegStand() {
    ActionSpec a = MakeAction("one-leg-stand", PossType::单脚站立, -1, 5);
    // Builds a maker for one hold. Even the shortest, 6.5 s, keeps the knee fully up for 5.85 s
    // once both ramps are taken off, longer than the 5 given to MakeAction.
    auto hold = [](bool wobbly) {
        return [=](const Proportions& p, Random& r) {
            const double up = r.Uniform(0.8, 2.0);
            return OneLeg(p, r, {{r.Chance(0.5), up, up + r.Uniform(6.5, 9.0)}},
                          DrawStyle(r, wobbly));
        };
    };
    // The same foot goes up each time, and no lift lasts more than 3.5 s, so none reaches 5 s.
    auto drops = [](const Proportions& p, Random& r) {
        std::vector<KneeLift> lifts;
        const bool left = r.Chance(0.5);
        double t = r.Uniform(0.8, 2.0);
        for (int i = 0; i < 3; ++i) {
            const double down = t + r.Uniform(1.0, 3.5);
            lifts.push_back({left, t, down});
            // The next rise starts 0.15 s before its `up`, which leaves at least 0.45 s with both
            // feet down.
            t = down + r.Uniform(0.6, 1.2);
        }
        return OneLeg(p, r, std::move(lifts), DrawStyle(r, true));
    };
    a.variants = {
        {"steady", true, "raises one knee in front at 0.8-2 s and holds it 6.5-9 s", 12,
         Scene::Standing, false, hold(false)},
        {"wobbly", true,
         "a lower knee (hip 45-57 degrees), swaying and waving the arms for balance", 12,
         Scene::Standing, false, hold(true)},
        {"drops", false, "puts the foot down three times, after 1-3.5 s each", 14, Scene::Standing,
         false, drops},
        {"never-lifts", false, "stands on both feet", 10, Scene::Standing, false,
         [](const Proportions& p, Random& r) { return StandingStill(p, r); }},
    };
    return a;
}

ActionSpec AlternateStand() {
    ActionSpec a = MakeAction("alternate-stand", PossType::交替单脚站立, -1, 5);
    // The cue to switch comes possTime after the first foot is seen up; the child reacts.
    auto alternate = [](bool switchFoot, bool holdThrough, int secondDrops) {
        // With holdThrough the maker returns early, so switchFoot and secondDrops have no effect
        // then.
        return [=](const Proportions& p, Random& r) {
            const bool first = r.Chance(0.5);
            const double up = r.Uniform(0.8, 2.0);
            // The 5 matches the last argument of MakeAction above; change them together. With up =
            // 1 the cue falls at 6.2 s.
            const double cue = up + kSeenUp + 5;
            std::vector<KneeLift> lifts;
            if (holdThrough) {
                // One 15 s lift runs 9.8 s past the cue.
                lifts.push_back({first, up, up + 15});
                return OneLeg(p, r, std::move(lifts), DrawStyle(r, false));
            }
            const double down = cue + r.Uniform(0.6, 1.5);
            lifts.push_back({first, up, down});
            const bool second = switchFoot ? !first : first;
            // At least 0.3 s after the first foot lands, so even with the 0.15 s early rise the
            // two lifts never overlap.
            double t = down + r.Uniform(0.3, 0.8);
            if (secondDrops == 0) {
                lifts.push_back({second, t, t + r.Uniform(6.5, 9.0)});
            } else {
                for (int i = 0; i < secondDrops; ++i) {
                    const double d = t + r.Uniform(1.0, 3.5);
                    lifts.push_back({second, t, d});
                    t = d + r.Uniform(0.6, 1.2);
                }
            }
            return OneLeg(p, r, std::move(lifts), DrawStyle(r, false));
        };
    };
    a.variants = {
        {"switch", true,
         "holds one knee up, switches 0.6-1.5 s after the cue and holds the other 6.5-9 s", 20,
         Scene::Standing, false, alternate(true, false, 0)},
        {"same-foot", false, "after the cue lifts the same foot again", 20, Scene::Standing, false,
         alternate(false, false, 0)},
        {"no-switch", false, "keeps the first foot up through the cue", 20, Scene::Standing, false,
         alternate(true, true, 0)},
        {"drops-second", false, "puts the second foot down three times", 22, Scene::Standing, false,
         alternate(true, false, 3)},
    };
    return a;
}

ActionSpec StandingCalibration() {
    ActionSpec a = MakeAction("calibration-stand", PossType::校准位置);
    a.calibration = true;
    a.calibrationStand = true;
    // Side steps into the silhouette from outside the picture, then standing.
    auto walkIn = [](const Proportions& p, Random& r) -> Motion {
        // A signed start, 1.3-1.6 m to either side of the spot.
        const double from = (r.Chance(0.5) ? 1 : -1) * r.Uniform(1.3, 1.6);
        const double start = r.Uniform(0.2, 0.8), every = r.Uniform(0.45, 0.6);
        const int pairs = 4;
        // Four equal strides end at x = 0: from 1.4 the centres are 1.05, 0.7, 0.35 and 0.
        const double stride = -from / pairs;
        // The foot on the side of travel leads and the other closes up to it, so the feet do not
        // cross.
        const bool leadLeft = stride > 0;  // the child's left is the picture's right
        Footwork f(Beside(0, {from, 0, 0}, -1, 0.8 * p.hipHalfWidth),
                   Beside(0, {from, 0, 0}, 1, 0.8 * p.hipHalfWidth));
        for (int k = 0; k < pairs; ++k) {
            const Vec3 centre{from + stride * (k + 1), 0, 0};
            const double t = start + k * every;
            // The lead foot moves in the first 45% of the beat and the other from 50% to 95%, so
            // one foot is always planted.
            f.Add({leadLeft, t, t + 0.45 * every,
                   Beside(0, centre, leadLeft ? -1 : 1, 0.8 * p.hipHalfWidth), 0.04});
            f.Add({!leadLeft, t + 0.5 * every, t + 0.95 * every,
                   Beside(0, centre, leadLeft ? 1 : -1, 0.8 * p.hipHalfWidth), 0.04});
        }
        const Fidget fidget = Fidget::Draw(r, 0.6);
        return [=](double t) {
            BodyState s = Upright(p);
            fidget.Apply(s, t);
            const Vec3 c = f.Centre(t, 0.2);
            s.pelvis.x = c.x;
            s.pelvis.z = c.z;
            StandOn(p, s, f.Sole(true, t), f.Sole(false, t), 0.01);
            return s;
        };
    };
    // The x bounds are magnitudes, since the side is drawn separately. Negative z is nearer the
    // camera: -0.5 with the camera 2 m away leaves 1.5 m.
    auto placed = [](double minZ, double maxZ, double minX, double maxX, double fidgeting) {
        return [=](const Proportions& p, Random& r) -> Motion {
            const double x = (r.Chance(0.5) ? 1 : -1) * r.Uniform(minX, maxX);
            const double z = r.Uniform(minZ, maxZ);
            const Fidget fidget = Fidget::Draw(r, fidgeting);
            return [=](double t) {
                BodyState s = Upright(p, x, z);
                fidget.Apply(s, t);
                Ground(p, s, Foot::Lower);
                return s;
            };
        };
    };
    auto stepsOut = [](const Proportions& p, Random& r) -> Motion {
        const double side = r.Chance(0.5) ? 1 : -1;
        const double inside = r.Uniform(1.5, 2.5), outside = r.Uniform(0.8, 1.4);
        const double far = r.Uniform(0.8, 1.1);
        const Fidget fidget = Fidget::Draw(r, 0.6);
        return [=](double t) {
            // Repeats without a jump, because `away` is 0 at both ends of a cycle. With inside 2
            // and outside 1 the child leaves from 1.7 to 2 s and returns from 2.7 to 3 s.
            const double cycle = std::fmod(t, inside + outside);
            const double away = Ramp(cycle, inside - 0.3, inside) *
                                (1 - Ramp(cycle, inside + outside - 0.3, inside + outside));
            BodyState s = Upright(p, side * far * away, 0);
            fidget.Apply(s, t);
            Ground(p, s, Foot::Lower);
            return s;
        };
    };
    a.variants = {
        {"walk-in", true, "side-steps in from outside the picture (1-2 s), then stands", 8,
         Scene::Standing, false, walkIn},
        {"fidgety", true, "stands in the silhouette, shifting and moving the arms", 6,
         Scene::Standing, false, placed(-0.1, 0.1, 0, 0.1, 2.0)},
        {"too-close", false, "stands 0.5-0.8 m nearer than the silhouette asks", 6, Scene::Standing,
         false, placed(-0.8, -0.5, 0, 0.1, 1)},
        {"off-centre", false, "stands at the picture's edge (0.85-1.1 m off centre)", 6,
         Scene::Standing, false, placed(-0.1, 0.1, 0.85, 1.1, 1)},
        {"steps-out", false, "keeps stepping out of the picture every 1.5-2.5 s", 8,
         Scene::Standing, false, stepsOut},
    };
    return a;
}

}  // namespace sprout::motion
