/*
 * Finds body landmarks in a crop placed by an earlier pose. Each frame needs a pose from SetPose
 * first, since the default one has no keypoints and CalcCropMatrix throws. PreProcess turns the
 * pose into matrices and fills the input tensor, ReadOutputs copies the model's outputs into the
 * buffers, and UpdateResult maps them back and smooths them. The matrices and the texture size
 * pass from PreProcess to UpdateResult, so they must belong to the same frame as the outputs.
 * LandmarkToDetection turns a result into the next pose.
 */
#include "src/pose/PoseLandmarkDetect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "src/pose/RectTransformationCalculator.h"

namespace sprout {

namespace {
// The model gives 39 landmarks (33 plus 6 auxiliary ones for the crop); the first 33 are read.
constexpr int kModelLandmarks = 39;
// UpdateResult finds its stride by whole division by 33, so the total must stay below 33 * 6 =
// 198. 39 * 5 = 195 gives 5, while 40 landmarks would give 200 / 33 = 6.
constexpr int kValuesPerLandmark = 5;
constexpr int kWorldValuesPerLandmark = 3;
constexpr int kLandmarkOutput = 0;
constexpr int kScoreOutput = 1;
constexpr int kMaskOutput = 2;
constexpr int kWorldOutput = 4;
constexpr size_t kFilterWindow = 5;
constexpr float kFilterVelocityScale = 10;
}  // namespace

PoseLandmarkDetect::PoseLandmarkDetect(const Options& options, PoseRuntime runtime,
                                       const engine::Clock* clock)
    : InferenceTask(std::move(runtime)), options_(options), clock_(clock ? clock : &steadyClock_) {
    // Sized before the model loads, because InitializeInputsAndOutputs passes these sizes on as
    // the lengths to require.
    output0_.assign(kModelLandmarks * kValuesPerLandmark, 0.0f);
    output1_.assign(1, 0.0f);
    output4_.assign(kModelLandmarks * kWorldValuesPerLandmark, 0.0f);
    LoadModelFile(options_.modelPath);
    SetAspectMode(options_.AspectMode);

    result_.score = 0;
    if (options_.useWorldLandmarks)
        result_.worldLandmarks.emplace();
    if (options_.enableSegmentation)
        segmentation_ = std::make_unique<PoseSegmentation>(Interpreter().OutputShape(kMaskOutput),
                                                           options_.compute);

    filters_.reserve(LandmarkCount);
    for (int i = 0; i < LandmarkCount; ++i) {
        // The single scale given here is replaced at once by the per-axis one. The cached scale
        // stays as it came in options, so with its default zeros the first filtered UpdateResult
        // sets the scale again.
        filters_.emplace_back(kFilterWindow, kFilterVelocityScale,
                              RelativeVelocityFilter::DistanceEstimationMode::LegacyTransition);
        filters_.back().SetVelocityScale(options_.filterVelocityScale);
    }
    stopwatchStart_ = clock_->Now();
    inputTexture_ = engine::Texture(Width(), Height());
}

PoseLandmarkDetect::~PoseLandmarkDetect() {
    Dispose();
    if (segmentation_)
        segmentation_->Dispose();
}

void PoseLandmarkDetect::InitializeInputsAndOutputs() {
    RequireOutputLength(kLandmarkOutput, output0_.size(), "landmarks");
    RequireOutputLength(kScoreOutput, output1_.size(), "pose score");
    if (options_.enableSegmentation) {
        // PoseSegmentation accepts h * w * c values, so the leading dimension has to be 1 for
        // GetTexture to take this buffer.
        const std::vector<int> shape = Interpreter().OutputShape(kMaskOutput);
        size_t length = 1;
        for (int d : shape)
            length *= static_cast<size_t>(d);
        output2_.assign(length, 0.0f);
    }
    if (options_.useWorldLandmarks)
        RequireOutputLength(kWorldOutput, output4_.size(), "world landmarks");
}

std::unique_ptr<TextureToTensor> PoseLandmarkDetect::CreateTextureConverter() {
    return std::make_unique<TextureToTensor>(TextureToTensor::Options{.width = Width(),
                                                                      .height = Height(),
                                                                      .channels = Channels(),
                                                                      .valueMin = InputValueMin,
                                                                      .valueMax = InputValueMax});
}

// Builds a square centred on keypoint 0, with a side of twice the distance to keypoint 1. For k0
// (0.5, 0.6) and k1 (0.5, 0.3) the side is 0.6, the rectangle starts at (0.2, 0.3), the angle is
// 90 degrees and the rotation -180: an upright body gives a half turn, not zero.
Matrix4x4 PoseLandmarkDetect::CalcCropMatrix(const PoseDetect::Result& pose,
                                             const Options& options) {
    if (pose.keypointCount < 2)
        throw std::invalid_argument("PoseLandmarkDetect: the pose has no alignment keypoints");
    const Vector2 k0 = pose.keypoints[0];
    const Vector2 k1 = pose.keypoints[1];
    const float angle = std::atan2(k0.y - k1.y, k0.x - k1.x);
    const float size = 2.0f * std::sqrt((k1 - k0).SqrMagnitude());
    RectTransformationCalculator::Options crop;
    crop.rect = Rect{k0.x - size / 2, k0.y - size / 2, size, size};
    crop.rotationDegree =
        -(angle + std::numbers::pi_v<float> / 2) * 180.0f / std::numbers::pi_v<float>;
    crop.shift = options.poseShift;
    crop.scale = options.poseScale;
    crop.mirrorHorizontal = false;
    crop.mirrorVertical = false;
    return RectTransformationCalculator::CalcMatrix(crop);
}

// Flips y back, as CalcCropMatrix takes top-down keypoints. The second point lies 1.2 times as far
// from the hips as landmark 0: hips at (0.5, 0.4) and landmark 0 at (0.5, 0.8) give keypoints
// (0.5, 0.6) and (0.5, 0.12), so a side of 0.96 before poseScale.
PoseDetect::Result PoseLandmarkDetect::LandmarkToDetection(const Result& result) {
    const Vector4& l0 = result.viewportLandmarks[0];
    const Vector4& l23 = result.viewportLandmarks[23];
    const Vector4& l24 = result.viewportLandmarks[24];
    const Vector2 hip{(l23.x + l24.x) / 2, (l23.y + l24.y) / 2};
    PoseDetect::Result detection;
    detection.score = result.score;
    detection.keypointCount = 2;
    detection.keypoints[0] = {hip.x, 1 - hip.y};
    detection.keypoints[1] = {hip.x + 1.2f * (l0.x - hip.x), 1 - (hip.y + 1.2f * (l0.y - hip.y))};
    return detection;
}

// Updating the cached copy too keeps the next UpdateResult from setting the same scale again.
void PoseLandmarkDetect::UpdateFilterScale(Vector3 scale) {
    options_.filterVelocityScale = scale;
    options_.cachedFilterVelocityScale = scale;
    for (RelativeVelocityFilter3D& filter : filters_)
        filter.SetVelocityScale(scale);
}

void PoseLandmarkDetect::SetCrop(const Matrix4x4& cropMatrix, const Matrix4x4& cameraTrimMatrix,
                                 std::pair<int, int> textureSize) {
    cropMatrix_ = cropMatrix;
    cameraTrimMatrix_ = cameraTrimMatrix;
    inputTextureSize_ = textureSize;
}

void PoseLandmarkDetect::PreProcess(const engine::Texture& texture) {
    inputTextureSize_ = {texture.width, texture.height};
    cropMatrix_ = CalcCropMatrix(pose_, options_);
    cameraTrimMatrix_ = Converter().GetAspectScaledMatrix(texture, GetAspectMode());
    const std::optional<Matrix4x4> inverse = cropMatrix_.Inverse();
    if (!inverse)
        throw std::runtime_error("PoseLandmarkDetect: the crop is degenerate");
    std::span<float> input = InputTensor();
    Converter().Transform(texture, cameraTrimMatrix_ * *inverse, input);
    Converter().RenderToTexture(input, inputTexture_);
}

void PoseLandmarkDetect::ReadOutputs() {
    ReadOutput(kLandmarkOutput, output0_);
    ReadOutput(kScoreOutput, output1_);
    if (options_.enableSegmentation)
        ReadOutput(kMaskOutput, output2_);
    if (options_.useWorldLandmarks)
        ReadOutput(kWorldOutput, output4_);
}

// The viewport landmarks come first, because the filter works on them and the world landmarks
// borrow their visibility. A throw at the mask step leaves the landmarks already updated.
void PoseLandmarkDetect::UpdateResult() {
    const std::optional<Matrix4x4> inverse = cropMatrix_.Inverse();
    if (!inverse)
        throw std::runtime_error("PoseLandmarkDetect: the crop is degenerate");
    const Matrix4x4& m = *inverse;
    // |x of the matrix's scale|: the length of its x axis.
    const float s = std::sqrt(m(0, 0) * m(0, 0) + m(1, 0) * m(1, 0) + m(2, 0) * m(2, 0));

    result_.score = output1_[0];
    // 195 / 33 = 5 values a landmark (x, y, z, visibility, presence).
    const size_t stride = output0_.size() / LandmarkCount;
    float minX = std::numeric_limits<float>::max();
    float minY = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest();
    float maxY = std::numeric_limits<float>::lowest();
    for (int i = 0; i < LandmarkCount; ++i) {
        // Positions come in units of 1/255 of the crop with y downwards, so raw (127.5, 51)
        // becomes (0.5, 0.8). Depth is multiplied by s twice before the matrix is applied: at s =
        // 0.5 it is quartered first.
        const float* raw = output0_.data() + stride * i;
        const Vector3 p =
            m.MultiplyPoint({raw[0] / 255.0f, 1.0f - raw[1] / 255.0f, raw[2] * s * s / 255.0f});
        result_.viewportLandmarks[i] = Vector4(p, raw[3]);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }

    if (options_.useFilter) {
        // Compares the squared distance, so a change shorter than 1e-5 counts as none.
        if ((options_.filterVelocityScale - options_.cachedFilterVelocityScale).SqrMagnitude() >=
            1e-10f) {
            for (RelativeVelocityFilter3D& filter : filters_)
                filter.SetVelocityScale(options_.filterVelocityScale);
        }
        options_.cachedFilterVelocityScale = options_.filterVelocityScale;
        const double timestamp = ElapsedSeconds();
        // The inverse of the mean of the landmark box's width and height, measured before
        // smoothing: a box 0.3 wide and 0.7 high gives 1 / 0.5 = 2.
        const float valueScale = 1.0f / (((maxX - minX) + (maxY - minY)) / 2.0f);
        for (int i = 0; i < LandmarkCount; ++i) {
            Vector4& landmark = result_.viewportLandmarks[i];
            const Vector3 filtered = filters_[i].Apply(timestamp, valueScale, landmark.Xyz());
            landmark = Vector4(filtered, landmark.w);
        }
    }

    if (options_.useWorldLandmarks) {
        if (!result_.worldLandmarks)
            result_.worldLandmarks.emplace();
        // 117 / 33 = 3.
        const size_t worldStride = output4_.size() / LandmarkCount;
        for (int i = 0; i < LandmarkCount; ++i) {
            // World points skip the filter.
            const float* raw = output4_.data() + worldStride * i;
            (*result_.worldLandmarks)[i] =
                Vector4(raw[0], -raw[1], raw[2], result_.viewportLandmarks[i].w);
        }
    }

    if (options_.enableSegmentation && segmentation_) {
        // The inverse trim takes camera-frame positions to the aspect-scaled input, and the crop
        // matrix takes those into the crop, which is the direction PoseSegmentation samples in.
        const std::optional<Matrix4x4> trimInverse = cameraTrimMatrix_.Inverse();
        if (!trimInverse)
            throw std::runtime_error("PoseLandmarkDetect: the camera trim is degenerate");
        result_.SegmentationTexture = &segmentation_->GetTexture(
            inputTextureSize_, cropMatrix_ * *trimInverse, output2_, options_.segmentationSigma);
    }
}

}  // namespace sprout
