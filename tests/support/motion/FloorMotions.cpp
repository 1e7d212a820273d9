// On the floor: sit-ups and the lying calibration. The child lies on its back across the picture,
// head to the left and its right side toward the camera; sit-ups start from the knees bent.
#include <memory>

#include "tests/support/motion/MotionCatalogue.h"
#include "tests/support/motion/MotionParts.h"

namespace sprout::motion {
namespace {

using PossType = PostureManager::PossType;

// Lying on the back (head toward `headLeft` ? picture left : right), raised `trunk` radians off
// the floor, knees bent by `hook` (0 straight, 1 hook lying).
BodyState OnTheFloor(const Proportions& p, double trunk, double hook, bool headLeft = true) {
    BodyState s;
    s.yaw = headLeft ? kPi / 2 : -kPi / 2;
    s.lie = kPi / 2;
    // The pelvis centre lies above the floor by body thickness, scaled with height: 0.09 m for a
    // child of 1.2 m.
    s.pelvis = {0, 0.09 * p.height / 1.2, 0};
    s.trunkFlex = trunk;
    // The nod follows the trunk but stops growing at 0.15 rad, once the trunk is 0.6 rad up.
    s.headFlex = 0.25 * std::min(trunk, 0.6);
    for (LegPose* leg : {&s.left, &s.right}) {
        // With hook 1 the hip is at 0.9 and the knee at 1.83, and the ankle term brings the foot's
        // pitch to -pi/2, which for a lying body is a sole facing the floor. With hook 0 the pitch
        // is 0, so the toes point to the sky.
        leg->hipFlex = 0.9 * hook;
        leg->kneeFlex = 1.8 * hook + 0.03;
        leg->ankleFlex = leg->hipFlex - leg->kneeFlex + kPi / 2 * hook;
    }
    // Arms crossed over the chest.
    s.leftArm = s.rightArm = {0.5, 0.1, 2.2};
    return s;
}

// The start is an absolute stream time; the three durations follow it end to end.
struct Rep {
    double start, up, top, down, height;  // up, held at the top, down (seconds); height (radians)
};

// The whole schedule is drawn up front, so the returned motion depends on time alone and can be
// sampled in any order. A rep with its pause takes at least 1.9 s, so a count of 40 never runs out
// before 62 s. With tiring 0.04 the twelfth rep has a tempo of 1.04^11, about 1.54.
Motion SitUps(const Proportions& p, Random& r, int count, double minHeight, double maxHeight,
              double tiring) {
    std::vector<Rep> reps;
    double t = r.Uniform(1.0, 2.0);
    double tempo = 1;
    for (int i = 0; i < count && t < 62; ++i, tempo *= 1 + tiring) {
        Rep rep{t, r.Uniform(0.8, 1.3) * tempo, r.Uniform(0.1, 0.3), r.Uniform(0.8, 1.2) * tempo,
                r.Uniform(minHeight, maxHeight)};
        reps.push_back(rep);
        t += rep.up + rep.top + rep.down + r.Uniform(0.2, 1.0) * tempo;
    }
    auto shared = std::make_shared<const std::vector<Rep>>(std::move(reps));
    const double breathe = r.Uniform(0.2, 0.4);
    return [=](double time) {
        double trunk = 0.02 * std::sin(2 * kPi * breathe * time);
        for (const Rep& rep : *shared) {
            const double topAt = rep.start + rep.up, downAt = topAt + rep.top;
            // Each rep adds its own rise and fall and nothing outside them. Start 2, up 1, top 0.2
            // and down 1 give a climb from 2 to 3 s, a hold until 3.2 and the floor again at 4.2.
            trunk +=
                rep.height * (Ramp(time, rep.start, topAt) - Ramp(time, downAt, downAt + rep.down));
        }
        // At rest the breathing sine dips below zero; the clamp keeps the trunk from sinking into
        // the floor.
        return OnTheFloor(p, std::max(trunk, 0.0), 1);
    };
}

Motion LyingDown(const Proportions& p, Random& r, bool fromSitting, bool headLeft) {
    const double start = r.Uniform(0.5, 1.5), duration = r.Uniform(1.5, 2.5);
    // Drawn even when fromSitting is false, so both cases take the same draws from the generator.
    const double sitting = r.Uniform(1.3, 1.5);
    const double rate = r.Uniform(0.2, 0.5);
    return [=](double t) {
        const double trunk = fromSitting ? sitting * (1 - Ramp(t, start, start + duration)) : 0;
        BodyState s = OnTheFloor(p, trunk, 0, headLeft);
        s.leftArm = s.rightArm = {0.2 + 0.1 * std::sin(2 * kPi * rate * t), 0.3, 0.3};
        return s;
    };
}

}  // namespace

ActionSpec SitUps() {
    ActionSpec a = MakeAction("sit-ups", PossType::仰卧起坐, 10, -1, 60);
    auto reps = [](int low, int high, double minHeight, double maxHeight, double tiring) {
        return [=](const Proportions& p, Random& r) {
            return SitUps(p, r, r.UniformInt(low, high), minHeight, maxHeight, tiring);
        };
    };
    // The wrong variants differ from steady in one thing each: crunch keeps the pace and lowers
    // the height, too-few keeps the height and stops at eight reps or fewer. A count of 0 leaves
    // only the breathing.
    a.variants = {
        {"steady", true,
         "sit-ups from hook lying up to 70-85 degrees, 2-4 s each, until the time is up", 62,
         Scene::Lying, false, reps(40, 40, 1.2, 1.45, 0)},
        {"steady-portrait", true, "as steady, filmed by an upright phone (3:4 picture)", 62,
         Scene::Lying, false, reps(40, 40, 1.2, 1.45, 0), true},
        {"tiring", true, "each sit-up 4 % slower than the last (12 in all)", 62, Scene::Lying,
         false, reps(12, 12, 1.1, 1.4, 0.04)},
        {"crunch", false, "lifts only the head and shoulders (17-26 degrees)", 62, Scene::Lying,
         false, reps(40, 40, 0.3, 0.45, 0)},
        {"too-few", false, "5-8 sit-ups, then lies still", 62, Scene::Lying, false,
         reps(5, 8, 1.2, 1.45, 0)},
        {"still", false, "lies still", 62, Scene::Lying, false, reps(0, 0, 0, 0, 0)},
        {"still-portrait", false, "lies still, upright phone", 62, Scene::Lying, false,
         reps(0, 0, 0, 0, 0), true},
    };
    return a;
}

ActionSpec LyingCalibration() {
    ActionSpec a = MakeAction("calibration-lying", PossType::校准位置);
    // This flag sends Play down its calibration branch.
    a.calibration = true;
    a.calibrationStand = false;
    a.variants = {
        {"lie-down", true, "sitting in place, lies back over 1.5-2.5 s and lies still", 8,
         Scene::Lying, false,
         [](const Proportions& p, Random& r) { return LyingDown(p, r, true, true); }},
        {"lying", true, "lies in the silhouette, moving the arms", 6, Scene::Lying, false,
         [](const Proportions& p, Random& r) { return LyingDown(p, r, false, true); }},
        {"reversed", false, "lies the other way round (head to the right)", 6, Scene::Lying, false,
         [](const Proportions& p, Random& r) { return LyingDown(p, r, false, false); }},
        {"sits", false, "stays sitting up", 6, Scene::Lying, false,
         [](const Proportions& p, Random& r) -> Motion {
             // Drawn outside the returned lambda, so the child holds one angle for the whole
             // stream.
             const double trunk = r.Uniform(1.3, 1.5);
             return [=](double) { return OnTheFloor(p, trunk, 0); };
         }},
    };
    return a;
}

}  // namespace sprout::motion
