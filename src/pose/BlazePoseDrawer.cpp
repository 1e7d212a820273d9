/*
 * Draws the stages of a pose result over a texture: the detection box with its keypoints, the
 * crop, the landmark skeleton and an inset with the world landmarks. Scene::Of gathers what a
 * BlazePose currently holds, and Draw works out a Frame from the container and passes it to one
 * method per layer. Model-input positions go through Frame::InputToPixels, while viewport
 * landmarks, which BlazePose has already corrected, go through ViewportToPixels only.
 */
#include "src/pose/BlazePoseDrawer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sprout {

// The container in pixels and the size of one of its units.
struct BlazePoseDrawer::Frame {
    raster::PixelRect container;
    float unit = 0;
    AspectMode aspectMode = AspectMode::Fit;

    Vector2 ViewportToPixels(Vector2 v) const {
        // Viewport y points up and pixel rows run down, hence 1 - y: in a container at y 100 with
        // height 400, a v.y of 0.25 lands on row 400.
        return {container.x + v.x * container.width, container.y + (1 - v.y) * container.height};
    }
    // A model-input position (bottom-up) placed on the container as the pipeline places
    // landmarks.
    Vector2 InputToPixels(Vector2 input) const {
        std::array<Vector4, 1> point{Vector4{input.x, input.y, 0, 0}};
        // Takes the container as the screen, so boxes line up with the landmarks only if BlazePose
        // was given a screen of the same proportions and the same aspect mode.
        BlazePose::CorrectViewportLandmarks(point, aspectMode, container.width, container.height);
        return ViewportToPixels({point[0].x, point[0].y});
    }
    // The lower limit keeps lines from vanishing in a small container.
    float LinePixels(float units) const { return std::max(units * unit, kMinLinePixels); }
    float SquarePixels(float units) const { return std::max(units * unit, kMinSquarePixels); }
};

namespace {

void DrawQuad(engine::Texture& target, raster::PixelRect clip,
              const std::array<Vector2, 4>& corners, float width, raster::Colour colour) {
    // The modulo joins the last corner to the first, so corners must be listed in order around the
    // outline.
    for (size_t i = 0; i < corners.size(); ++i)
        raster::DrawLine(target, clip, corners[i], corners[(i + 1) % corners.size()], width,
                         colour);
}

}  // namespace

BlazePoseDrawer::Scene BlazePoseDrawer::Scene::Of(BlazePose& pose) {
    Scene scene;
    // Reads the detector's own candidates, not PoseResult(), which tracking replaces with a pose
    // derived from landmarks.
    const std::span<const PoseDetect::Result> candidates = pose.Detector().Results();
    if (!candidates.empty())
        scene.detection = candidates.front();
    // A pointer to the result that the landmark stage reuses every frame: draw the scene before
    // the next frame is processed and while `pose` is alive.
    scene.landmarks = pose.LandmarkResult();
    if (scene.landmarks)
        scene.cropMatrix = pose.CropMatrix();
    return scene;
}

void BlazePoseDrawer::Draw(engine::Texture& target, const Scene& scene) const {
    Draw(target, {0, 0, target.width, target.height}, scene);
}

void BlazePoseDrawer::Draw(engine::Texture& target, raster::PixelRect container,
                           const Scene& scene) const {
    // Also keeps zero sizes out of the divisions in CorrectViewportLandmarks.
    if (container.width <= 0 || container.height <= 0)
        return;
    Frame frame;
    frame.container = container;
    // Based on the shorter side, so a container turned from landscape to portrait keeps the same
    // line and point sizes.
    frame.unit = std::min(container.width, container.height) / kUnitsAcrossShorterSide;
    frame.aspectMode = options_.aspectMode;
    // Later layers cover earlier ones, so the landmarks lie over the boxes and the inset over
    // everything else.
    if (scene.detection)
        DrawDetection(target, frame, *scene.detection);
    if (scene.cropMatrix)
        DrawCrop(target, frame, *scene.cropMatrix);
    if (scene.landmarks) {
        DrawLandmarks(target, frame, *scene.landmarks);
        if (scene.landmarks->worldLandmarks)
            DrawWorldInset(target, frame, *scene.landmarks);
    }
}

void BlazePoseDrawer::DrawDetection(engine::Texture& target, const Frame& frame,
                                    const PoseDetect::Result& detection) const {
    // Top-down model input to bottom-up.
    auto place = [&](float x, float y) { return frame.InputToPixels({x, 1 - y}); };
    const Rect& r = detection.rect;
    // An empty box is skipped, but its keypoints are still drawn.
    if (r.width > 0 && r.height > 0) {
        DrawQuad(target, frame.container,
                 {place(r.x, r.y), place(r.x + r.width, r.y), place(r.x + r.width, r.y + r.height),
                  place(r.x, r.y + r.height)},
                 frame.LinePixels(kBoxLineWidth), kDetectionColour);
    }
    for (const Vector2& k : detection.Keypoints())
        raster::FillSquare(target, frame.container, place(k.x, k.y),
                           frame.SquarePixels(kKeypointSize), kDetectionColour);
}

void BlazePoseDrawer::DrawCrop(engine::Texture& target, const Frame& frame,
                               const Matrix4x4& cropMatrix) const {
    // The matrix takes input positions to the crop's unit square, so its inverse takes the
    // square's corners back to the input. A matrix without an inverse draws nothing.
    const std::optional<Matrix4x4> toInput = cropMatrix.Inverse();
    if (!toInput)
        return;
    std::array<Vector2, 4> corners;
    const std::array<Vector2, 4> unit{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    for (size_t i = 0; i < unit.size(); ++i) {
        const Vector3 p = toInput->MultiplyPoint({unit[i].x, unit[i].y, 0});
        corners[i] = frame.InputToPixels({p.x, p.y});
    }
    DrawQuad(target, frame.container, corners, frame.LinePixels(kBoxLineWidth), kCropColour);
}

void BlazePoseDrawer::DrawLandmarks(engine::Texture& target, const Frame& frame,
                                    const PoseLandmarkDetect::Result& landmarks) const {
    const auto& l = landmarks.viewportLandmarks;
    // No InputToPixels here: it would apply the aspect correction a second time.
    auto at = [&](int i) { return frame.ViewportToPixels({l[i].x, l[i].y}); };
    for (const auto& [a, b] : PoseLandmarkDetect::Connections) {
        // One visible end is enough, so a line may run to a landmark that gets no square below.
        if (IsVisible(l[a]) || IsVisible(l[b]))
            raster::DrawLine(target, frame.container, at(a), at(b),
                             frame.LinePixels(kConnectionWidth), kConnectionColour);
    }
    // A second loop, so that the squares lie on top of all the lines.
    for (int i = 0; i < PoseLandmarkDetect::LandmarkCount; ++i) {
        if (IsVisible(l[i]))
            raster::FillSquare(target, frame.container, at(i), frame.SquarePixels(kLandmarkSize),
                               kLandmarkColour);
    }
}

void BlazePoseDrawer::DrawWorldInset(engine::Texture& target, const Frame& frame,
                                     const PoseLandmarkDetect::Result& landmarks) const {
    const raster::PixelRect& c = frame.container;
    const int side = static_cast<int>(kInsetSize * frame.unit);
    const int margin = static_cast<int>(kInsetMargin * frame.unit);
    // Top right corner, since rows run down: with a container 1000 wide at x 0, a margin of 20 and
    // a side of 200, the inset starts at x 780.
    const raster::PixelRect inset{c.x + c.width - margin - side, c.y + margin, side, side};
    // The cast to int truncates, so a very small container gives a side of 0 and gets no inset.
    if (side <= 0)
        return;
    raster::Shade(target, inset, kInsetBackdrop);
    // Metric space, y up, the hips at the centre.
    const float perMetre = side / kInsetMetres;
    const Vector2 centre{inset.x + side / 2.0f, inset.y + side / 2.0f};
    const auto& w = *landmarks.worldLandmarks;
    auto at = [&](int i) {
        // A front view: z is dropped, and y is subtracted because up means a smaller row. At 100
        // pixels per metre, a point 0.5 above the hips lies 50 rows above the centre.
        return Vector2{centre.x + w[i].x * perMetre, centre.y - w[i].y * perMetre};
    };
    // These sizes are in metres, unlike the unit-based ones of the other layers, so they scale
    // with the inset's figure down to the pixel minimum.
    const float line = std::max(kWorldLineWidth * perMetre, kMinLinePixels);
    const float point = std::max(kWorldPointSize * perMetre, kMinSquarePixels);
    for (const auto& [a, b] : PoseLandmarkDetect::Connections) {
        if (IsVisible(w[a]) || IsVisible(w[b]))
            raster::DrawLine(target, inset, at(a), at(b), line, kWorldColour);
    }
    for (int i = 0; i < PoseLandmarkDetect::LandmarkCount; ++i) {
        if (IsVisible(w[i]))
            raster::FillSquare(target, inset, at(i), point, kWorldColour);
    }
}

}  // namespace sprout
