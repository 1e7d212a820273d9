// The camera that films the child: a pinhole at a height in front of the child, with the picture
// framed the way a child stands into the app's silhouette (the body about 0.7 of the picture).
// It turns world landmarks into the rules' picture units: x and y normalised (y up), z the depth
// relative to the hip midpoint in the units of x (smaller is nearer), as the pose model gives it.
#pragma once

#include <vector>

#include "src/pose/Poss.h"
#include "tests/support/motion/ChildFigure.h"
#include "tests/support/motion/Random.h"

namespace sprout::motion {

struct SceneCamera {
    double x = 0;  // camera position, world metres
    double height = 0.8;
    double distance = 2;  // from the camera to the child's starting spot (world z = 0)
    double tanLeft = -0.5, tanRight = 0.5, tanBottom = -0.5, tanTop = 0.5;
    // The front camera: the picture is mirrored (x runs the other way).
    bool mirrored = false;

    // The landmark number the pose stage gives the child's anatomical landmark `i` (the mapping is
    // its own inverse). The stage's landmark model sees the body mirrored (its crop flips the
    // picture), so its sides are swapped relative to the picture: in the back camera's picture
    // "left" is the child's right side; the front camera mirrors the picture once more, so there
    // the names are the child's own.
    int LabelOf(int i) const { return mirrored ? i : MirrorLandmark(i); }

    // Framing for the standing actions: the child of `body` standing at world z = 0 fills about
    // 0.72 of the picture's height with the feet near 0.12 (the child's placement varies a little).
    static SceneCamera Standing(const Proportions& body, Random& random, bool portrait = false);
    // Framing for lying on the floor across the picture (sit-ups, lying calibration), the head
    // toward the picture's left: the body fills about 0.7 of the width.
    static SceneCamera Lying(const Proportions& body, Random& random, bool portrait = false);

    // Picture width and height, in metres at the depth of the child's starting spot.
    double ViewWidth() const { return (tanRight - tanLeft) * distance; }
    double ViewHeight() const { return (tanTop - tanBottom) * distance; }

    // Picture coordinates of the landmarks, numbered and named as the pose stage labels them
    // (`LabelOf`), score 0.99 (0.5 when outside the picture). `jitterSigmaMetres` of Gaussian noise
    // per axis, drawn from `noise`.
    std::vector<Keypoints> Project(const Skeleton& skeleton, double jitterSigmaMetres,
                                   Random& noise) const;
};

}  // namespace sprout::motion
