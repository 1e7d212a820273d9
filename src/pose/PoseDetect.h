// The person detector: one SSD-style model over the whole frame (224 x 224 input, 2254 anchors),
// decoded into the best body box with its alignment keypoints.
//
// Main thread, except RunAsync's worker part (see InferenceTask). After warm-up a frame allocates
// nothing: the outputs, the candidate list and the suppression list are reserved once.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "src/pose/InferenceTask.h"
#include "src/pose/Matrix4x4.h"
#include "src/pose/Rect.h"
#include "src/pose/SsdAnchor.h"
#include "src/pose/Vector2.h"

namespace sprout {

class PoseDetect final : public InferenceTask {
  public:
    static constexpr int ANCHOR_LENGTH = 2254;
    static constexpr int MAX_POSE_NUM = 100;
    // Room for the alignment points of one result (the model gives 4).
    static constexpr int MAX_KEYPOINTS = 8;
    // The range the detector was trained on, measured on real photographs: with [-1, 1] its
    // mid-hip keypoint agrees with the tracked landmarks three times as closely as with [0, 1]
    // (tests/src/pose/PoseInputRangeTest.cpp).
    static constexpr float InputValueMin = -1.0f;
    static constexpr float InputValueMax = 1.0f;

    struct Options {
        std::string modelPath;
        AspectMode aspectMode = AspectMode::Fit;
        float scoreThreshold = 0.5f;
        bool useNonMaxSuppression = false;
        float iouThreshold = 0.3f;
    };

    // One detected person, normalised to the model input, y top-down.
    struct Result {
        // -1: nobody found.
        float score = -1;
        Rect rect;
        // [0] body centre (mid-hip); [1] gives size (distance) and rotation (direction).
        std::array<Vector2, MAX_KEYPOINTS> keypoints{};
        int keypointCount = 0;

        std::span<const Vector2> Keypoints() const {
            return {keypoints.data(), static_cast<size_t>(keypointCount)};
        }
        static Result NobodyFound() { return Result{}; }
    };

    // Loads options.modelPath through the runtime.
    PoseDetect(const Options& options, PoseRuntime runtime);
    ~PoseDetect() override;

    // Decodes the last run's outputs: the best candidate, or the nobody-found result.
    Result GetResults();

    // Walks `results` (highest score first) and keeps those whose IoU with every kept one is
    // below iouThreshold, at most MAX_POSE_NUM. Fills and returns the shared list.
    static const std::vector<Result>& NonMaxSuppression(std::span<const Result> results,
                                                        float iouThreshold);
    static float IntersectionOverUnion(const Rect& a, const Rect& b);

    const Options& GetOptions() const { return options_; }
    const std::vector<SsdAnchor>& Anchors() const { return anchors_; }
    int KeypointsCount() const { return keypointsCount_; }
    // The candidates of the last GetResults, highest score first (equal scores in anchor order).
    std::span<const Result> Results() const { return results_; }
    const Matrix4x4& InputTransformMatrix() const { return inputTransformMatrix_; }
    std::span<const float> Output0() const { return output0_; }
    std::span<const float> Output1() const { return output1_; }

    // The list NonMaxSuppression fills, shared by all detectors (main thread only).
    static std::vector<Result> nonMaxSupressionCache;

  private:
    void PreProcess(const engine::Texture& texture) override;
    void InitializeInputsAndOutputs() override;
    std::unique_ptr<TextureToTensor> CreateTextureConverter() override;
    void ReadOutputs() override;

    // Places `result` after every result with an equal or higher score.
    void AddResult(const Result& result);

    Options options_;
    std::vector<float> output0_;
    std::vector<float> output1_;
    std::vector<SsdAnchor> anchors_;
    int keypointsCount_ = 0;
    int regressorCount_ = 0;
    std::vector<Result> results_;
    Matrix4x4 inputTransformMatrix_;
};

}  // namespace sprout
