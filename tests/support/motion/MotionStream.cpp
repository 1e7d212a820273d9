/*
 * Plays a variant into a noise-free take, then films that take into pose frames. Perform draws the
 * child, the camera and the script from one random source and samples the motion at the frame
 * rate. Filming projects each skeleton with noise from a second source, and Generate runs both in
 * order.
 */
#include "tests/support/motion/MotionStream.h"

#include <cmath>

namespace sprout::motion {

MotionTake Perform(const VariantSpec& variant, std::uint64_t seed, double fps) {
    Random child(seed * 0x9E3779B97F4A7C15ull + 1);
    MotionTake take;
    take.fps = fps;
    // The draws run in a fixed order: height, camera, then script. Changing it gives every seed a
    // different take.
    take.body = Proportions::Child(child.Uniform(1.1, 1.3));
    take.camera = variant.scene == Scene::Lying
                      ? SceneCamera::Lying(take.body, child, variant.portrait)
                      : SceneCamera::Standing(take.body, child, variant.portrait);
    take.camera.mirrored = variant.frontCamera;
    const Motion motion = variant.make(take.body, child);
    // The end moment is left out: 10 seconds at 30 fps give 300 frames, the last at 299/30.
    const auto count = static_cast<size_t>(std::floor(variant.duration * fps));
    take.skeletons.reserve(count);
    for (size_t i = 0; i < count; ++i)
        take.skeletons.push_back(PoseOf(take.body, motion(static_cast<double>(i) / fps)));
    return take;
}

// Keeps a reference to the take, which must outlive this object. Sigma grows with the child:
// jitter 0.01 at height 1.2 gives 0.012.
Filming::Filming(const MotionTake& take, std::uint64_t seed, double jitter)
    : take_(take), noise_(seed * 0xD1B54A32D192ED03ull + 7), sigma_(jitter * take.body.height) {}

PossFrame Filming::Frame(size_t index) {
    const Skeleton& skeleton = take_.skeletons[index];
    const SceneCamera& camera = take_.camera;
    PossFrame frame;
    frame.t = static_cast<double>(index) / take_.fps;
    Poss pose;
    pose.keypoints = camera.Project(skeleton, sigma_, noise_);
    // The pose model finds nobody when most of the body is outside the picture.
    int outside = 0;
    for (const Keypoints& k : pose.keypoints)
        outside += k.x < 0 || k.x > 1 || k.y < 0 || k.y > 1 ? 1 : 0;
    // Of 33 landmarks, 17 outside empty the frame and 16 do not; an empty frame still carries its
    // time.
    if (2 * outside > kLandmarkCount)
        return frame;
    // World landmarks: metres about the hip midpoint, in the picture's axes (y up), labelled as
    // the picture's landmarks.
    const Vec3 hips = (skeleton[kLeftHip] + skeleton[kRightHip]) * 0.5;
    pose.keypoints3D.resize(kLandmarkCount);
    for (int j = 0; j < kLandmarkCount; ++j) {
        const Keypoints& k = pose.keypoints[j];
        // Taken from the skeleton itself, so these positions carry no jitter; only score and name
        // come from the picture's keypoint. A mirrored picture swaps the labels through LabelOf
        // and flips x to match.
        const Vec3 w = skeleton[camera.LabelOf(j)] - hips;
        pose.keypoints3D[j] = {static_cast<float>(camera.mirrored ? -w.x : w.x),
                               static_cast<float>(w.y), static_cast<float>(w.z), k.score, k.name};
    }
    frame.poss.push_back(std::move(pose));
    return frame;
}

MotionStream Generate(const VariantSpec& variant, const StreamOptions& options) {
    MotionStream out{Perform(variant, options.seed, options.fps), {}};
    Filming filming(out.take, options.seed, options.jitter);
    out.frames.reserve(filming.size());
    for (size_t i = 0; i < filming.size(); ++i)
        out.frames.push_back(filming.Frame(i));
    return out;
}

}  // namespace sprout::motion
