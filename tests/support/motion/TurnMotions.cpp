// Turning on command. "front" faces the camera, "back" turns the back to it, "left" and "right"
// are the child's own left and right turns from facing the camera.
//
// Each turn starts from where the level's sequence leaves the child (front, back, left, right,
// after a calibration that faces the camera), turns after a reaction time and stops within a few
// degrees of the target, swaying a little.
#include "tests/support/motion/MotionCatalogue.h"
#include "tests/support/motion/MotionParts.h"

namespace sprout::motion {
namespace {

using PossType = PostureManager::PossType;

// Yaw (left turn from facing the camera) of each commanded direction.
constexpr double kFront = 0, kBack = kPi, kLeft = kPi / 2, kRight = -kPi / 2;

// `share` of the way from `from` to `to`.
Motion Turning(const Proportions& p, Random& r, double from, double to, double share) {
    // The short way round; a half turn of 180 degrees goes either way.
    double delta = std::remainder(to - from, 2 * kPi);
    if (std::abs(std::abs(delta) - kPi) < 1e-9)
        delta = r.Chance(0.5) ? kPi : -kPi;
    const double start = r.Uniform(0.4, 1.2);
    const double duration = std::abs(delta) > 2 ? r.Uniform(1.0, 1.6) : r.Uniform(0.6, 1.1);
    const double miss = std::clamp(r.Normal(0, 5 * kPi / 180), -12 * kPi / 180, 12 * kPi / 180);
    const double target = from + delta * share + miss;
    const double swayRate = r.Uniform(0.2, 0.4), swayPhase = r.Uniform(0, 2 * kPi);
    const Fidget fidget = Fidget::Draw(r, 0.5);
    return [=](double t) {
        const double yaw = Lerp(from, target, Ramp(t, start, start + duration)) +
                           1.5 * kPi / 180 * std::sin(2 * kPi * swayRate * t + swayPhase);
        BodyState s = Upright(p, 0, 0, yaw);
        fidget.Apply(s, t);
        Ground(p, s, Foot::Lower);
        return s;
    };
}

struct TurnSetup {
    const char* name;
    PossType type;
    double from, to;
    bool reversed;
    double literal;  // the direction the command names
};

ActionSpec Turn(const TurnSetup& setup) {
    ActionSpec a = MakeAction(setup.name, setup.type);
    const double from = setup.from, to = setup.to;
    auto make = [from](double end, double share) {
        return [=](const Proportions& p, Random& r) { return Turning(p, r, from, end, share); };
    };
    const bool stays = std::abs(std::remainder(from - to, 2 * kPi)) < 1e-9;
    a.variants.push_back({"turn", true,
                          stays ? "already faces the target: stays, swaying"
                                : "turns to the target after 0.4-1.2 s, back camera",
                          5, Scene::Standing, false, make(to, 1)});
    a.variants.push_back({"turn-front-camera", true,
                          "the same turn filmed by the front camera (mirrored)", 5, Scene::Standing,
                          true, make(to, 1)});
    if (!stays) {
        a.variants.push_back(
            {"half", false, "stops halfway", 5, Scene::Standing, false, make(to, 0.5)});
        a.variants.push_back(
            {"still", false, "does not turn", 5, Scene::Standing, false, make(from, 1)});
    }
    // Wrong turns that differ from standing still.
    auto same = [](double a, double b) { return std::abs(std::remainder(a - b, 2 * kPi)) < 1e-9; };
    auto distinct = [&](double end) { return !same(end, to) && !same(end, from); };
    if (setup.reversed && distinct(setup.literal))
        a.variants.push_back({"literal", false,
                              "turns to the named direction instead of its opposite", 5,
                              Scene::Standing, false, make(setup.literal, 1)});
    if (!setup.reversed && distinct(to + kPi))
        a.variants.push_back({"other-way", false, "turns to the opposite direction", 5,
                              Scene::Standing, false, make(to + kPi, 1)});
    return a;
}

}  // namespace

std::vector<ActionSpec> Turns() {
    const TurnSetup setups[] = {
        {"turn-front", PossType::听指令转方向前, kFront, kFront, false, kFront},
        {"turn-back", PossType::听指令转方向后, kFront, kBack, false, kBack},
        {"turn-left", PossType::听指令转方向左, kBack, kLeft, false, kLeft},
        {"turn-right", PossType::听指令转方向右, kLeft, kRight, false, kRight},
        {"turn-reverse-front", PossType::听指令转方向相反前, kFront, kBack, true, kFront},
        {"turn-reverse-back", PossType::听指令转方向相反后, kBack, kFront, true, kBack},
        {"turn-reverse-left", PossType::听指令转方向相反左, kFront, kRight, true, kLeft},
        {"turn-reverse-right", PossType::听指令转方向相反右, kRight, kLeft, true, kRight},
    };
    std::vector<ActionSpec> out;
    for (const auto& s : setups)
        out.push_back(Turn(s));
    return out;
}

}  // namespace sprout::motion
