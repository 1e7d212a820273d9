// The landmark stage: 33 BlazePose landmarks (with visibility), optional world landmarks and an
// optional person mask, from a rotated square crop of the frame around the body that the last
// detection (or the last frame's landmarks) placed.
//
// The crop: CalcCropMatrix maps frame positions (bottom-up) into the crop's unit square; the input
// is sampled through cameraTrimMatrix * cropMatrix^-1 and the landmarks come back through
// cropMatrix^-1, so viewport landmarks are normalised to the aspect-scaled input, y bottom-up.
// Note that the crop's determinant is negative: the model sees the body mirrored, as a selfie
// camera shows it.
//
// Main thread, except RunAsync's worker part (see InferenceTask). The result, its landmark arrays,
// the filters and all buffers are allocated once; a frame allocates nothing.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Clock.h"
#include "src/pose/AspectMode.h"
#include "src/pose/InferenceTask.h"
#include "src/pose/Matrix4x4.h"
#include "src/pose/PoseDetect.h"
#include "src/pose/PoseSegmentation.h"
#include "src/pose/RelativeVelocityFilter3D.h"
#include "src/pose/Vector2.h"
#include "src/pose/Vector3.h"
#include "src/pose/Vector4.h"

namespace sprout {

class PoseLandmarkDetect final : public InferenceTask {
  public:
    static constexpr int LandmarkCount = 33;
    // The range the landmark model was trained on, measured on real photographs: [0, 1] gives
    // the higher pose score on the same crops (mean 0.985 against 0.933 with [-1, 1];
    // tests/src/pose/PoseInputRangeTest.cpp).
    static constexpr float InputValueMin = 0.0f;
    static constexpr float InputValueMax = 1.0f;

    struct Options {
        std::string modelPath;
        bool useWorldLandmarks = true;
        bool useFilter = true;
        Vector3 filterVelocityScale{10, 10, 2};
        Vector2 poseShift{0, 0};
        Vector2 poseScale{1.5f, 1.5f};
        bool enableSegmentation = false;
        // Names the GPU compute program of the mask kernels; ignored on the CPU.
        std::string compute;
        float segmentationSigma = 1.0f;
        sprout::AspectMode AspectMode = sprout::AspectMode::Fit;
        // Internal: the scale the filters were last set to.
        Vector3 cachedFilterVelocityScale{0, 0, 0};
    };

    struct Result {
        // Presence score as the model gives it.
        float score = 0;
        // x, y normalised and bottom-up, z relative depth, w the model's raw visibility.
        std::array<Vector4, LandmarkCount> viewportLandmarks{};
        // Metric body space, y up; w = the viewport landmark's visibility. None when disabled.
        std::optional<std::array<Vector4, LandmarkCount>> worldLandmarks;
        // The person mask at camera-frame size; null without segmentation. Owned by the stage.
        const engine::Texture* SegmentationTexture = nullptr;
    };

    // The 35 landmark pairs of the skeleton drawing.
    static constexpr std::array<std::pair<int, int>, 35> Connections{{
        {0, 1},   {1, 2},   {2, 3},   {3, 7},   {0, 4},   {4, 5},   {5, 6},   {6, 8},   {9, 10},
        {11, 12}, {11, 13}, {13, 15}, {15, 17}, {15, 19}, {15, 21}, {17, 19}, {12, 14}, {14, 16},
        {16, 18}, {16, 20}, {16, 22}, {18, 20}, {11, 23}, {12, 24}, {23, 24}, {24, 26}, {26, 28},
        {28, 32}, {32, 30}, {30, 28}, {23, 25}, {25, 27}, {27, 31}, {31, 29}, {29, 27},
    }};

    // `clock` times the filters (a stopwatch started here); null uses a steady clock.
    PoseLandmarkDetect(const Options& options, PoseRuntime runtime,
                       const engine::Clock* clock = nullptr);
    ~PoseLandmarkDetect() override;

    // The crop around `pose` (keypoints 0 and 1, top-down) as the rectangle transformation with
    // the options' shift and scale.
    static Matrix4x4 CalcCropMatrix(const PoseDetect::Result& pose, const Options& options);
    // The detection that places the next frame's crop: centre at mid-hip, size and rotation
    // towards the nose, top-down; score = the landmark score; no box.
    static PoseDetect::Result LandmarkToDetection(const Result& result);

    const Result& GetResult() const { return result_; }
    Result& MutableResult() { return result_; }
    void SetPose(const PoseDetect::Result& pose) { pose_ = pose; }
    const PoseDetect::Result& Pose() const { return pose_; }
    // Sets the filters' velocity scales (x, y, z axes).
    void UpdateFilterScale(Vector3 scale);

    const Options& GetOptions() const { return options_; }
    const Matrix4x4& CropMatrix() const { return cropMatrix_; }
    const Matrix4x4& CameraTrimMatrix() const { return cameraTrimMatrix_; }
    std::pair<int, int> InputTextureSize() const { return inputTextureSize_; }
    // The model input of the last frame as a picture (debug view).
    const engine::Texture& InputTexture() const { return inputTexture_; }
    const std::vector<RelativeVelocityFilter3D>& Filters() const { return filters_; }
    double ElapsedSeconds() const { return clock_->Now() - stopwatchStart_; }

    // Decodes output0, output1 (and output2, output4) into the result; exposed for tests that
    // fill the buffers themselves.
    void UpdateResult();
    std::span<float> Output0() { return output0_; }
    std::span<float> Output1() { return output1_; }
    std::span<float> Output2() { return output2_; }
    std::span<float> Output4() { return output4_; }
    // For tests that fill the outputs: the crop of a given pose, without sampling a frame.
    void SetCrop(const Matrix4x4& cropMatrix, const Matrix4x4& cameraTrimMatrix,
                 std::pair<int, int> textureSize);

  private:
    void PreProcess(const engine::Texture& texture) override;
    void InitializeInputsAndOutputs() override;
    std::unique_ptr<TextureToTensor> CreateTextureConverter() override;
    void ReadOutputs() override;
    void UpdateOutputs() override { UpdateResult(); }

    Options options_;
    std::vector<float> output0_;
    std::vector<float> output1_;
    std::vector<float> output2_;
    std::vector<float> output4_;
    Result result_;
    std::vector<RelativeVelocityFilter3D> filters_;
    engine::SteadyClock steadyClock_;
    const engine::Clock* clock_;
    double stopwatchStart_ = 0;
    std::unique_ptr<PoseSegmentation> segmentation_;
    Matrix4x4 cropMatrix_;
    Matrix4x4 cameraTrimMatrix_;
    std::pair<int, int> inputTextureSize_{0, 0};
    PoseDetect::Result pose_;
    engine::Texture inputTexture_;
};

}  // namespace sprout
