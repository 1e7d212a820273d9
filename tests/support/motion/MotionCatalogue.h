// The actions of the motor level as a child performs them: for every action a request (as the
// level makes it) and variants done right and done wrong. A variant draws its child and its
// timing from the stream's random source, so every seed is another child doing the same thing.
//
// Streams are open-loop: the figure does not hear the app's cues; a script that reacts to one
// (the switch of feet, a turn command) waits for it as a child would after the cue's due moment.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "src/pose/PostureManager.h"
#include "tests/support/motion/ChildFigure.h"
#include "tests/support/motion/Random.h"

namespace sprout::motion {

using Motion = std::function<BodyState(double t)>;

enum class Scene { Standing, Lying };

struct VariantSpec {
    using Maker = std::function<Motion(const Proportions&, Random&)>;

    VariantSpec(std::string name, bool right, std::string description, double duration, Scene scene,
                bool frontCamera, Maker make, bool portrait = false)
        : name(std::move(name)),
          right(right),
          description(std::move(description)),
          duration(duration),
          scene(scene),
          frontCamera(frontCamera),
          portrait(portrait),
          make(std::move(make)) {}

    std::string name;
    bool right = true;  // done the way the action asks
    std::string description;
    double duration = 10;  // seconds of stream
    Scene scene = Scene::Standing;
    bool frontCamera = false;  // mirrored picture
    bool portrait = false;     // the phone upright: a 3:4 picture instead of 4:3
    Maker make;
};

struct ActionSpec {
    std::string name;  // command-line name
    PostureManager::PossType type = PostureManager::PossType::未选择;
    int possNum = -1;
    int possTime = -1;
    int possLimitTime = -1;
    bool calibration = false;  // started with StartPlayerStandingPos
    bool calibrationStand = true;
    std::vector<VariantSpec> variants;

    const VariantSpec* Variant(std::string_view variant) const;
};

inline ActionSpec MakeAction(std::string name, PostureManager::PossType type, int possNum = -1,
                             int possTime = -1, int possLimitTime = -1) {
    ActionSpec a;
    a.name = std::move(name);
    a.type = type;
    a.possNum = possNum;
    a.possTime = possTime;
    a.possLimitTime = possLimitTime;
    return a;
}

const std::vector<ActionSpec>& Catalogue();
const ActionSpec* FindAction(std::string_view name);

// A child raising one knee in front and putting the foot down again, for scripted holds.
struct KneeLift {
    bool left = true;
    double up = 0, down = 0;  // the foot leaves the floor at `up` and is back at `down`
};
Motion KneeLifts(const Proportions& body, Random& random, std::vector<KneeLift> lifts);

// The actions, one builder each (in the files named after their kind of motion).
ActionSpec AlternateHops();
ActionSpec LongJump();
ActionSpec JumpDown();
ActionSpec ObstacleJump();
ActionSpec RopeSkipping();
ActionSpec Stairs();
ActionSpec HeelToToe(bool forward);
std::vector<ActionSpec> Turns();
ActionSpec OneLegStand();
ActionSpec AlternateStand();
ActionSpec StandingCalibration();
ActionSpec SitUps();
ActionSpec LyingCalibration();

}  // namespace sprout::motion
