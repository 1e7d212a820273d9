// Debug drawing of one pose frame onto an RGBA texture (a copy of the camera frame, or a blank
// one), for test scenes and tools: the detection box and its keypoints (green), the landmark
// crop (red quad), the viewport landmarks (blue squares where the visibility w is above the
// threshold) with the skeleton's connections where either end is visible, and the world
// landmarks in an inset at the top-right corner (cyan).
//
// The container is the rectangle of the texture that shows the camera frame (the whole texture
// unless given). Viewport positions are 0 ... 1 across it, y bottom-up, so the BlazePose's screen
// size must be the container's size. Detections are in model-input units, top-down, and are placed
// on the container with the aspect mode the pipeline used.
//
// Sizes are in container units: one unit is a tenth of the container's shorter side (a camera
// that shows ten units across), e.g. 48 px on a 640 x 480 frame: box and crop lines 0.02, detection
// keypoints 0.05, landmark squares 0.2, connections 0.05. The inset is three units wide and spans
// 2.2 m of the world landmarks' metric space, centred on the hips; its squares (0.02) and lines
// (0.005) are metres there. Lines are at least 1 px and squares at least 3 px wide, so small
// pictures stay legible. Everything is clipped to the container and the texture.
#pragma once

#include <optional>

#include "engine/core/Texture.h"
#include "src/pose/AspectMode.h"
#include "src/pose/BlazePose.h"
#include "src/pose/Matrix4x4.h"
#include "src/pose/PoseDetect.h"
#include "src/pose/PoseLandmarkDetect.h"
#include "src/pose/TextureRaster.h"

namespace sprout {

class BlazePoseDrawer {
  public:
    static constexpr raster::Colour kDetectionColour{0, 255, 0, 255};
    static constexpr raster::Colour kCropColour{255, 0, 0, 255};
    static constexpr raster::Colour kLandmarkColour{0, 0, 255, 255};
    static constexpr raster::Colour kConnectionColour{110, 160, 255, 255};
    static constexpr raster::Colour kWorldColour{0, 255, 255, 255};
    static constexpr raster::Colour kInsetBackdrop{0, 0, 0, 160};

    static constexpr float kUnitsAcrossShorterSide = 10;
    static constexpr float kBoxLineWidth = 0.02f;
    static constexpr float kKeypointSize = 0.05f;
    static constexpr float kLandmarkSize = 0.2f;
    static constexpr float kConnectionWidth = 0.05f;
    static constexpr float kInsetSize = 3;
    static constexpr float kInsetMargin = 0.2f;
    static constexpr float kInsetMetres = 2.2f;
    static constexpr float kWorldPointSize = 0.02f;
    static constexpr float kWorldLineWidth = 0.005f;
    static constexpr float kMinLinePixels = 1;
    static constexpr float kMinSquarePixels = 3;

    struct Options {
        // A landmark is drawn when its raw visibility w is above this.
        float visibilityThreshold = 0.5f;
        // How the model's square input lies on the container (the pipeline's detect.aspectMode).
        AspectMode aspectMode = AspectMode::Fit;
    };

    // What one frame shows; any part may be absent.
    struct Scene {
        // Model-input units, top-down; the box is drawn only when it has an area.
        std::optional<PoseDetect::Result> detection;
        // Maps model-input positions (bottom-up) into the crop's unit square.
        std::optional<Matrix4x4> cropMatrix;
        // Viewport landmarks mapped to the container; world landmarks when present.
        const PoseLandmarkDetect::Result* landmarks = nullptr;

        // The pipeline's last frame: the detector's best candidate of its last run (which may
        // be an earlier frame while tracking), the current crop and the landmark result.
        static Scene Of(BlazePose& pose);
    };

    BlazePoseDrawer() = default;
    explicit BlazePoseDrawer(Options options) : options_(options) {}

    void Draw(engine::Texture& target, const Scene& scene) const;
    void Draw(engine::Texture& target, raster::PixelRect container, const Scene& scene) const;

    bool IsVisible(const Vector4& landmark) const {
        return landmark.w > options_.visibilityThreshold;
    }

  private:
    struct Frame;

    void DrawDetection(engine::Texture& target, const Frame& frame,
                       const PoseDetect::Result& detection) const;
    void DrawCrop(engine::Texture& target, const Frame& frame, const Matrix4x4& cropMatrix) const;
    void DrawLandmarks(engine::Texture& target, const Frame& frame,
                       const PoseLandmarkDetect::Result& landmarks) const;
    void DrawWorldInset(engine::Texture& target, const Frame& frame,
                        const PoseLandmarkDetect::Result& landmarks) const;

    Options options_{};
};

}  // namespace sprout
