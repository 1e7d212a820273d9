// Hopping in place, rope skipping and the jumps with both feet (long jump, jumping down from a
// step, jumping an obstacle). The child faces the camera; forward jumps go toward it.
#include <memory>

#include "tests/support/motion/Hops.h"
#include "tests/support/motion/MotionCatalogue.h"
#include "tests/support/motion/MotionParts.h"

namespace sprout::motion {
namespace {

using PossType = PostureManager::PossType;

// How a child hops in place.
struct HopStyle {
    // A hop's phase runs from 0 to 1 over one period, with the airborne part first. At a period of
    // 0.5 s, 0.45 means 0.225 s in the air and 0.275 s on the ground.
    double flight = 0.45;    // share of a hop in the air
    double height = 0.05;    // soles' height at the top of a hop, metres
    double dipKnee = 0.3;    // knee bend at the middle of a landing
    bool alternate = false;  // the free foot kicks back, left and right in turn
    // Extra knee and hip bend of the free leg at full kick, in radians. A negative kickHip takes
    // the thigh backward.
    double kickKnee = 1.3;
    double kickHip = 0.1;
    bool rope = false;  // hands turn a rope at the sides
};

// The kick of hop i's free leg at time t (0 down .. 1 kicked back).
double Kick(const Hops& hops, int i, double t, double flight) {
    if (i < 0)
        return 0;
    const double u = (t - hops.starts[i]) / hops.period;
    // The foot is fully back by the end of the flight and is held there through the landing.
    const double rise = Ramp(u, 0, flight);
    // The kick lasts until the next take-off; without one, the foot comes down after landing.
    const bool followed = i + 1 < static_cast<int>(hops.starts.size()) &&
                          hops.starts[i + 1] - hops.starts[i] < 1.01 * hops.period;
    // With flight 0.45, a followed kick is up by phase 0.45, stays up to 1 and is down at 1.45,
    // while the next hop is in the air. The last kick before a pause takes half a period to come
    // down instead. The 1.01 in the test above absorbs rounding in the start times.
    if (followed)
        return u < 1 ? rise : 1 - Ramp(u, 1, 1 + flight);
    return rise * (1 - Ramp(u, 1, 1.5));
}

// Builds each pose from the hop schedule and the time alone: the phase gives air and landing dip,
// these bend the legs, then kicks and arms are laid over them, and the figure is grounded last.
// The schedule is shared, so copies of the motion do not copy the list of starts.
Motion Hopping(const Proportions& p, Random& r, Hops hops, HopStyle style) {
    const Fidget fidget = Fidget::Draw(r, 0.5);
    auto shared = std::make_shared<const Hops>(std::move(hops));
    return [=](double t) {
        BodyState s = Upright(p);
        fidget.Apply(s, t);
        const Hops& h = *shared;
        const int i = h.Before(t);
        double air = 0, dip = 0;
        // Before the first hop i is -1 and must not index starts. After the last hop, or in a
        // pause, the phase passes 1 and both air and dip stay 0, so the child simply stands.
        if (i >= 0) {
            const double u = (t - h.starts[i]) / h.period;
            if (u < style.flight) {
                air = Arc(u, 0, style.flight);
            } else if (u < 1) {
                // Zero at touchdown and again at take-off, so the knees join the flight without a
                // jerk; with flight 0.45 the deepest bend comes at phase 0.725.
                dip = std::sin(kPi * (u - style.flight) / (1 - style.flight));
            }
        }
        for (LegPose* leg : {&s.left, &s.right}) {
            leg->kneeFlex += style.dipKnee * dip;
            leg->hipFlex += 0.5 * style.dipKnee * dip;
            // Hip minus knee cancels the leg's bend and keeps the sole level; the air term then
            // points the toes. This is an assignment, so it must follow the changes to hip and
            // knee.
            leg->ankleFlex = leg->hipFlex - leg->kneeFlex + 0.5 * air;
        }
        if (style.alternate) {
            // Hop i lands on one foot while the other stays kicked back: left free on even hops.
            double kickLeft = 0, kickRight = 0;
            // A kick can outlast its own hop by up to half a period, so the previous hop counts
            // too. Neighbouring hops have opposite parity and therefore fill different legs.
            for (int j : {i - 1, i}) {
                if (j < 0)
                    continue;
                (j % 2 == 0 ? kickLeft : kickRight) += Kick(h, j, t, style.flight);
            }
            for (auto [leg, kick] :
                 {std::pair{&s.left, kickLeft}, std::pair{&s.right, kickRight}}) {
                kick = Clamp01(kick);
                leg->kneeFlex += style.kickKnee * kick;
                leg->hipFlex += style.kickHip * kick;
                // Worked out again because the kick has changed hip and knee; the value set in the
                // loop above no longer fits.
                leg->ankleFlex = leg->hipFlex - leg->kneeFlex + 0.4 * kick;
            }
            // Each arm goes forward with the kick of its own side and back with the other's. A
            // rope style would overwrite these arms below.
            s.leftArm = {0.3 * (kickLeft - kickRight), 0.2, 1.2};
            s.rightArm = {0.3 * (kickRight - kickLeft), 0.2, 1.2};
        }
        if (style.rope) {
            double u = 0;
            if (i >= 0)
                u = (t - h.starts[i]) / h.period;
            // The hands make one full swing per hop and rest at the middle position between hops,
            // so a pause in the schedule also stops the rope.
            const double turn = i >= 0 && u < 1 ? std::sin(2 * kPi * u) : 0;
            s.leftArm = {0.35 + 0.2 * turn, 0.45, 1.3};
            s.rightArm = {0.35 + 0.2 * turn, 0.45, 1.3};
        }
        // Grounding puts the lower sole at 0 whatever the leg angles are, so the flight height has
        // to be added afterwards or it would be cancelled. With alternating kicks the lower sole
        // is the landing foot's.
        Ground(p, s, Foot::Lower);
        s.pelvis.y += style.height * air;
        return s;
    };
}

// A jump with the feet together: crouch and arm swing, flight, landing crouch, standing up.
struct FeetJump {
    // Seconds of stream time; the other phases of the jump are placed relative to this and to the
    // landing at takeoff + flight.
    double takeoff = 1;
    double flight = 0.35;
    double distance = 0.6;   // toward the camera
    // Added on top of the straight line between startHeight and landHeight, so it is a clearance
    // and not an absolute height.
    double lift = 0.15;      // soles' extra height at the top
    double startHeight = 0;  // the support under the feet before and after
    double landHeight = 0;
    double prepCrouch = 0.12;  // metres
    double landCrouch = 0.12;
    // Crouch added during the flight only, in metres like the two above.
    double tuck = 0.06;
    double recover = 0.6;  // seconds to stand up after landing
};

BodyState Jumping(const Proportions& p, const FeetJump& j, const Fidget& fidget, double t) {
    BodyState s = Upright(p);
    fidget.Apply(s, t);
    const double to = j.takeoff, land = j.takeoff + j.flight;
    // The crouch builds from 0.9 to 0.3 s before take-off and is released by take-off. A take-off
    // at 1 s therefore starts bending at 0.1 s and is deepest at 0.7 s.
    const double prep = j.prepCrouch * (Ramp(t, to - 0.9, to - 0.3) - Ramp(t, to - 0.3, to));
    // Full depth comes 0.12 s after touchdown and holds until 0.3 s. Landing at 1.35 s with
    // recover 0.6 means deepest at 1.47, rising from 1.65 and upright at 2.25.
    const double landing =
        j.landCrouch * (Ramp(t, land, land + 0.12) - Ramp(t, land + 0.3, land + 0.3 + j.recover));
    // Clamped, so the feet stay at the start before take-off and at the landing spot afterwards;
    // one formula covers the whole stream.
    const double u = Clamp01((t - to) / j.flight);
    const double crouch = prep + landing + j.tuck * Arc(t, to, j.flight);
    const Vec3 centre{0, 0, -j.distance * u};
    // For a jump from 0.25 down to 0, the straight part is 0.125 halfway through, and the lift is
    // added to that.
    const double soleY = Lerp(j.startHeight, j.landHeight, u) + j.lift * Arc(t, to, j.flight);
    s.pelvis.x = centre.x;
    s.pelvis.z = centre.z + 0.35 * crouch;  // sitting back over the heels
    // Trunk, head and seat all follow the one crouch value, so they move in step: a crouch of 0.12
    // gives a trunk bend of 0.4 rad and a head raised by 0.06 to keep looking ahead.
    s.trunkFlex = 0.1 + 2.5 * crouch;
    s.headFlex = -0.5 * crouch;
    // Arms back in the crouch, forward and up at take-off, forward on landing, then down.
    const double swing = -0.7 * Ramp(t, to - 0.9, to - 0.3) + 2.3 * Ramp(t, to - 0.3, to + 0.1) -
                         0.6 * Ramp(t, to + 0.1, land) - 0.95 * Ramp(t, land + 0.2, land + 1.0);
    // The ramps add up in turn: -0.65 at the bottom of the crouch, 1.65 just after take-off, 1.05
    // at landing and 0.1 once the child has stood for a second. Changing one factor shifts each
    // later value too.
    s.leftArm.flex = s.rightArm.flex = 0.05 + swing;
    const Vec3 left = Beside(0, centre, -1, 0.8 * p.hipHalfWidth) + Vec3{0, soleY, 0};
    const Vec3 right = Beside(0, centre, 1, 0.8 * p.hipHalfWidth) + Vec3{0, soleY, 0};
    // Pointed toes hang below the sole (less in a small hop); the feet's lowest point is what
    // clears the ground.
    const double toes = std::min(0.5, 3 * j.lift) * Arc(t, to, j.flight);
    // Raises both foot targets by as much as the toe tips drop, so soleY stays the height of the
    // lowest point. With lift 0.15 the toes point 0.45 rad, and a foot reaching 0.138 m forward
    // needs about 0.06 m.
    const Vec3 hang{0, p.toeForward * std::sin(toes), 0};
    // The pelvis x and z and the trunk are set before this call, which receives the summed crouch
    // and the toe angle of both feet.
    StandOn(p, s, left + hang, right + hang, crouch, toes, toes);
    return s;
}

// Steps from the feet's spot at `start`, `count` steps of `length` toward the camera (negative:
// away), one every `every` seconds, left foot first when `leftFirst`; `tandem` puts the feet in
// one line, heel to toe.
Footwork Walk(const Proportions& p, Vec3 start, double t0, int count, double length, double every,
              bool leftFirst, double lift) {
    Footwork f(Beside(0, start, -1, 0.8 * p.hipHalfWidth),
               Beside(0, start, 1, 0.8 * p.hipHalfWidth));
    for (int k = 0; k < count; ++k) {
        const bool left = (k % 2 == 0) == leftFirst;
        // The last step covers half a length, so the walk spans (count - 0.5) lengths. Three steps
        // of 0.25 m land at 0.25, 0.5 and 0.625 m.
        const double forward = length * (k + 1) - (k + 1 == count ? length / 2 : 0);
        const Vec3 centre = start + Vec3{0, 0, -forward};
        // The foot swings for 60 % of the interval and both feet rest for the remainder, so steps
        // never overlap: with 0.5 s per step, 0.3 s swinging and 0.2 s standing.
        f.Add({left, t0 + k * every, t0 + k * every + 0.6 * every,
               Beside(0, centre, left ? -1 : 1, 0.8 * p.hipHalfWidth), lift});
    }
    return f;
}

}  // namespace

ActionSpec AlternateHops() {
    ActionSpec a = MakeAction("alternate-hops", PossType::双脚交替跳, 2);
    // The kick sizes are drawn even without alternation, so the feet-together variant uses the
    // generator in the same way as the others.
    auto hopping = [](int low, int high, double minRate, double maxRate, bool alternate) {
        return [=](const Proportions& p, Random& r) {
            HopStyle style;
            style.alternate = alternate;
            style.height = r.Uniform(0.03, 0.07);
            style.kickKnee = r.Uniform(1.0, 1.6);
            style.kickHip = r.Uniform(-0.1, 0.35);
            const int count = r.UniformInt(low, high);
            return Hopping(p, r,
                           Hops::Even(r.Uniform(0.4, 1.2), count, 1 / r.Uniform(minRate, maxRate)),
                           style);
        };
    };
    // The lengths leave room for the slowest draw: ten hops at 1.2 per second from 1.2 s end at
    // about 9.5 s of the 10. The feet-together variant makes eight hops, so it is not short of
    // hops, only of alternation.
    a.variants = {
        {"steady", true,
         "6-12 hops in place at 2-3 hops/s, landing on one foot while the other kicks back, in "
         "turn",
         8, Scene::Standing, false, hopping(6, 12, 2.0, 3.0, true)},
        {"slow", true, "6-10 alternating hops at 1.2-2 hops/s", 10, Scene::Standing, false,
         hopping(6, 10, 1.2, 2.0, true)},
        {"too-few", false, "two alternating hops, then standing", 6, Scene::Standing, false,
         hopping(2, 2, 2.0, 3.0, true)},
        {"two-feet", false, "8 hops with the feet together (no alternation)", 6, Scene::Standing,
         false, hopping(8, 8, 2.0, 3.0, false)},
        {"still", false, "standing still", 6, Scene::Standing, false,
         [](const Proportions& p, Random& r) { return StandingStill(p, r); }},
    };
    return a;
}

ActionSpec LongJump() {
    ActionSpec a = MakeAction("long-jump", PossType::双脚并拢立定跳远);
    auto jump = [](double minDistance, double maxDistance, double minTakeoff, double maxTakeoff,
                   bool goBack) {
        return [=](const Proportions& p, Random& r) -> Motion {
            FeetJump j;
            j.takeoff = r.Uniform(minTakeoff, maxTakeoff);
            j.distance = r.Uniform(minDistance, maxDistance);
            j.flight = r.Uniform(0.3, 0.4);
            j.lift = r.Uniform(0.1, 0.2);
            j.prepCrouch = r.Uniform(0.08, 0.16);
            j.landCrouch = r.Uniform(0.08, 0.18);
            const Fidget fidget = Fidget::Draw(r, 0.5);
            // The walk back begins 0.6 to 1.2 s after the landing.
            const double back = j.takeoff + j.flight + r.Uniform(0.6, 1.2);
            const bool leftFirst = r.Chance(0.5);
            // Negative lengths walk away from the camera. Three steps span 2.5 lengths, so
            // dividing the distance by 2.5 brings the last foot back to the start line. The walk
            // is built even when goBack is false and is then left unused.
            const Footwork walk =
                Walk(p, {0, 0, -j.distance}, back, 3, -j.distance / 2.5, 0.5, leftFirst, 0.05);
            return [=](double t) {
                // From this moment the pose comes from the footwork alone, which starts at the
                // landing spot where the jump left the feet.
                if (goBack && t >= back)
                    return Walking(p, walk, fidget, t);
                return Jumping(p, j, fidget, t);
            };
        };
    };
    auto walkForward = [](const Proportions& p, Random& r) -> Motion {
        const Fidget fidget = Fidget::Draw(r, 0.5);
        // The 2.5 lengths covered by three steps give 0.5 to 0.75 m, about as far as a real jump
        // here.
        const Footwork walk =
            Walk(p, {}, r.Uniform(1, 3), 3, r.Uniform(0.2, 0.3), 0.55, r.Chance(0.5), 0.05);
        return [=](double t) { return Walking(p, walk, fidget, t); };
    };
    // hop-in-place keeps the flight, lift and crouch of a true jump and changes only the distance.
    // The early take-off of jump-and-return leaves time for the walk: even the latest draws finish
    // it by about 4.4 s.
    a.variants = {
        {"jump", true,
         "arm swing and crouch, jumps 0.5-0.9 m toward the camera at 1-3.5 s, lands and stays", 7,
         Scene::Standing, false, jump(0.5, 0.9, 1.0, 3.5, false)},
        {"short-jump", true, "a small child's jump of 0.3-0.5 m at 1-3.5 s", 7, Scene::Standing,
         false, jump(0.3, 0.5, 1.0, 3.5, false)},
        {"jump-and-return", true,
         "jumps 0.5-0.9 m early (0.8-1.5 s), then walks back to the start line", 7, Scene::Standing,
         false, jump(0.5, 0.9, 0.8, 1.5, true)},
        {"hop-in-place", false,
         "jumps up with the feet together but lands where it took off (0-0.08 m)", 7,
         Scene::Standing, false, jump(0, 0.08, 1.0, 3.5, false)},
        {"walks-forward", false, "steps forward 0.5-0.75 m instead of jumping", 7, Scene::Standing,
         false, walkForward},
        {"still", false, "standing still", 7, Scene::Standing, false,
         [](const Proportions& p, Random& r) { return StandingStill(p, r); }},
    };
    return a;
}

ActionSpec JumpDown() {
    ActionSpec a = MakeAction("jump-down", PossType::并足跳下站稳);
    auto jump = [](double minTakeoff, double maxTakeoff, double minCrouch, double maxCrouch,
                   bool falls) {
        return [=](const Proportions& p, Random& r) -> Motion {
            FeetJump j;
            // landHeight keeps its default of 0, so the feet come down from the step to the floor.
            j.startHeight = r.Uniform(0.2, 0.3);
            j.takeoff = r.Uniform(minTakeoff, maxTakeoff);
            j.distance = r.Uniform(0.3, 0.5);
            j.flight = r.Uniform(0.3, 0.4);
            j.lift = r.Uniform(0.05, 0.12);
            j.prepCrouch = r.Uniform(0.05, 0.12);
            j.landCrouch = r.Uniform(minCrouch, maxCrouch);
            j.recover = r.Uniform(0.5, 1.2);
            const Fidget fidget = Fidget::Draw(r, 0.5);
            const double land = j.takeoff + j.flight;
            return [=](double t) {
                BodyState s = Jumping(p, j, fidget, t);
                // The normal landing is computed first and then overridden, and only after
                // touchdown, so the flight of a falling child is the same as that of one who lands
                // well.
                if (falls && t > land) {
                    // Tips forward onto the hands and stays down.
                    const double down = Ramp(t, land + 0.05, land + 0.5);
                    const Vec3 centre{0, 0, -j.distance};
                    // Blending from the landing pose avoids a jump in the trunk: from 0.4 rad,
                    // halfway down gives 0.875. The blend never runs back, so the child stays
                    // down.
                    s.trunkFlex = Lerp(s.trunkFlex, 1.35, down);
                    s.headFlex = -0.4 * down;
                    s.leftArm = s.rightArm = {Lerp(s.leftArm.flex, 1.6, down), 0.2, 0.1};
                    s.pelvis.z = centre.z + 0.05;
                    // The legs have to be solved again because trunk and pelvis have moved since
                    // Jumping placed them. The crouch deepens from 0.1 to 0.42 m over the fall.
                    StandOn(p, s, Beside(0, centre, -1, 0.8 * p.hipHalfWidth),
                            Beside(0, centre, 1, 0.8 * p.hipHalfWidth), Lerp(0.1, 0.42, down));
                }
                return s;
            };
        };
    };
    // The child who does not jump stands at 0.2 to 0.3 m, the same range as the step of the
    // jumping variants, so the starting height gives nothing away.
    a.variants = {
        {"steady", true,
         "stands on a 0.2-0.3 m step, jumps down toward the camera at 0.8-4 s, lands with bent "
         "knees and stands",
         7, Scene::Standing, false, jump(0.8, 4.0, 0.08, 0.18, false)},
        {"deep-landing", true, "as steady, landing in a deep squat (0.2-0.3 m) before standing up",
         7, Scene::Standing, false, jump(0.8, 3.5, 0.2, 0.3, false)},
        {"falls", false, "jumps at 0.8-3.5 s and tips forward onto the hands", 7, Scene::Standing,
         false, jump(0.8, 3.5, 0.1, 0.15, true)},
        {"no-jump", false, "stays on the step", 7, Scene::Standing, false,
         [](const Proportions& p, Random& r) { return StandingStill(p, r, r.Uniform(0.2, 0.3)); }},
    };
    return a;
}

ActionSpec ObstacleJump() {
    ActionSpec a = MakeAction("obstacle", PossType::双脚跳障碍);
    auto jump = [](double minClear, double maxClear) {
        return [=](const Proportions& p, Random& r) -> Motion {
            FeetJump j;
            const double obstacle = r.Uniform(0.08, 0.15);
            j.takeoff = r.Uniform(1.0, 3.0);
            j.distance = r.Uniform(0.45, 0.7);
            j.flight = r.Uniform(0.32, 0.42);
            // The obstacle is not part of the pose; its height acts only through the lift. An
            // obstacle of 0.1 m with 0.05 m of clearance gives a lift of 0.15, and because Jumping
            // allows for hanging toes, this holds for the lowest point of the feet.
            j.lift = obstacle + r.Uniform(minClear, maxClear);
            j.tuck = r.Uniform(0.05, 0.12);
            const Fidget fidget = Fidget::Draw(r, 0.5);
            return [=](double t) { return Jumping(p, j, fidget, t); };
        };
    };
    auto low = [](const Proportions& p, Random& r) -> Motion {
        FeetJump j;
        j.takeoff = r.Uniform(1.0, 3.0);
        j.distance = r.Uniform(0.1, 0.2);
        // Below 0.08 m, the lowest obstacle the other variants draw. The crouches keep their
        // defaults, so the child still prepares as for a proper jump.
        j.lift = r.Uniform(0.02, 0.05);
        j.flight = 0.25;
        const Fidget fidget = Fidget::Draw(r, 0.5);
        return [=](double t) { return Jumping(p, j, fidget, t); };
    };
    auto stepOver = [](const Proportions& p, Random& r) -> Motion {
        const Fidget fidget = Fidget::Draw(r, 0.5);
        const double obstacle = r.Uniform(0.08, 0.15);
        // Two steps span 1.5 lengths, 0.525 to 0.675 m, which lies within the range of the real
        // jumps. The feet clear the same obstacle heights but one after the other, each swinging
        // for 0.54 s.
        const Footwork walk = Walk(p, {}, r.Uniform(1, 3), 2, r.Uniform(0.35, 0.45), 0.9,
                                   r.Chance(0.5), obstacle + r.Uniform(0.03, 0.08));
        return [=](double t) { return Walking(p, walk, fidget, t); };
    };
    a.variants = {
        {"jump", true,
         "jumps with the feet together over a 0.08-0.15 m obstacle toward the camera, clearing it "
         "by 3-10 cm",
         6, Scene::Standing, false, jump(0.03, 0.1)},
        {"high-jump", true, "as jump, clearing the obstacle by 10-20 cm", 6, Scene::Standing, false,
         jump(0.1, 0.2)},
        {"steps-over", false, "steps over the obstacle one foot after the other", 6,
         Scene::Standing, false, stepOver},
        {"low", false, "a hop of 2-5 cm that would knock the obstacle over", 6, Scene::Standing,
         false, low},
        {"still", false, "standing still", 6, Scene::Standing, false,
         [](const Proportions& p, Random& r) { return StandingStill(p, r); }},
    };
    return a;
}

ActionSpec RopeSkipping() {
    ActionSpec a = MakeAction("rope", PossType::跳绳, 28, -1, 60);
    // Hops at a rate; every `tripsEvery` (+0..spread) hops the rope catches and the child starts
    // again after a pause; a child who gives up stops after stopLow..stopHigh hops.
    auto skipping = [](double minRate, double maxRate, int tripsEvery, int spread, double minPause,
                       double maxPause, int stopLow = -1, int stopHigh = -1) {
        return [=](const Proportions& p, Random& r) {
            HopStyle style;
            style.rope = true;
            style.height = r.Uniform(0.04, 0.08);
            style.dipKnee = r.Uniform(0.25, 0.4);
            const double period = 1 / r.Uniform(minRate, maxRate);
            // A negative stopHigh means no limit, and then no number is drawn.
            const int stopAfter = stopHigh < 0 ? -1 : r.UniformInt(stopLow, stopHigh);
            Hops hops;
            hops.period = period;
            double t = r.Uniform(0.5, 1.5);
            // Without trips this gives -1, which the growing count of hops can never equal. With
            // tripsEvery 6 and spread 4, a trip comes after 6 to 10 hops.
            auto drawTrip = [&] {
                return tripsEvery > 0 ? r.UniformInt(tripsEvery, tripsEvery + spread) : -1;
            };
            int sinceTrip = 0, nextTrip = drawTrip();
            while (t < 62 && (stopAfter < 0 || static_cast<int>(hops.starts.size()) < stopAfter)) {
                // Time only moves forward in this loop, which keeps starts ascending as the binary
                // search in Hops::Before requires.
                hops.starts.push_back(t);
                t += period;
                if (++sinceTrip == nextTrip) {
                    // The pause comes on top of the period already added: a period of 0.6 s and a
                    // pause of 2 s put the next hop 2.6 s after this one. Hopping then shows the
                    // child standing once the hop's own period is over.
                    t += r.Uniform(minPause, maxPause);
                    sinceTrip = 0;
                    nextTrip = drawTrip();
                }
            }
            return Hopping(p, r, std::move(hops), style);
        };
    };
    // beginner trips after every single hop, so its rate comes mostly from the pauses. gives-up
    // ends at 22 hops at most, short of the 28 passed to MakeAction above.
    a.variants = {
        {"steady", true, "skips on both feet at 1.5-2.5 hops/s", 62, Scene::Standing, false,
         skipping(1.5, 2.5, 0, 0, 0, 0)},
        {"trips", true,
         "1.5-2.5 hops/s, the rope catching every 6-10 hops (1.5-3 s to start again)", 62,
         Scene::Standing, false, skipping(1.5, 2.5, 6, 4, 1.5, 3.0)},
        {"beginner", false, "single hops with the rope swung over by hand: one every 2.2-3.4 s", 62,
         Scene::Standing, false, skipping(1.5, 2.0, 1, 0, 1.6, 2.8)},
        {"gives-up", false, "12-22 hops at 2 hops/s, then stands with the rope", 62,
         Scene::Standing, false, skipping(1.8, 2.2, 0, 0, 0, 0, 12, 22)},
        {"still", false, "stands holding the rope", 62, Scene::Standing, false,
         [](const Proportions& p, Random& r) { return StandingStill(p, r); }},
    };
    return a;
}

}  // namespace sprout::motion
