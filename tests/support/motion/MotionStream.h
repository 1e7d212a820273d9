// Keypoint streams of the corpus: one variant of an action, played by the child a seed draws,
// filmed at a frame rate, with Gaussian jitter on every landmark.
//
// A take is the noise-free motion (the child, the camera, one skeleton per frame); filming a
// take at a jitter gives the frames the pose feed would deliver. The same seed gives the same
// take at every jitter; only the noise differs.
#pragma once

#include <cstdint>
#include <vector>

#include "src/pose/PossJson.h"
#include "tests/support/motion/ChildFigure.h"
#include "tests/support/motion/MotionCatalogue.h"
#include "tests/support/motion/SceneCamera.h"

namespace sprout::motion {

struct StreamOptions {
    std::uint64_t seed = 1;
    double jitter = 0.01;  // sigma of the noise, as a fraction of the child's height
    double fps = 30;
};

struct MotionTake {
    Proportions body;
    SceneCamera camera;
    double fps = 30;
    std::vector<Skeleton> skeletons;  // world metres, one per frame
};

MotionTake Perform(const VariantSpec& variant, std::uint64_t seed, double fps);

// Films a take's frames in order, one at a time.
class Filming {
  public:
    Filming(const MotionTake& take, std::uint64_t seed, double jitter);
    // Frame `index` (frames must be asked for in ascending order; the noise is drawn in order).
    // A frame in which most of the body is outside the picture has no pose, as the model finds
    // nobody then.
    PossFrame Frame(size_t index);
    size_t size() const { return take_.skeletons.size(); }

  private:
    const MotionTake& take_;
    Random noise_;
    double sigma_;
};

struct MotionStream {
    MotionTake take;
    std::vector<PossFrame> frames;
};

MotionStream Generate(const VariantSpec& variant, const StreamOptions& options);

}  // namespace sprout::motion
