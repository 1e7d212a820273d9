/*
 * Finds the best pose candidate in an image from the model's per-anchor boxes and scores.
 * Construction loads the model, then generates the anchors for its input size, one for each output
 * row. A run converts the texture, and ReadOutputs copies both tensors into member buffers.
 * GetResults decodes those buffers, so it gives the current frame only after a run has finished;
 * it keeps candidates sorted by score and returns one of them.
 */
#include "src/pose/PoseDetect.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "src/pose/SsdAnchorsCalculator.h"

namespace sprout {

// Shared by all instances and reused between calls, so suppression need not allocate a list each
// time.
std::vector<PoseDetect::Result> PoseDetect::nonMaxSupressionCache = [] {
    std::vector<Result> list;
    list.reserve(MAX_POSE_NUM);
    return list;
}();

PoseDetect::PoseDetect(const Options& options, PoseRuntime runtime)
    : InferenceTask(std::move(runtime)), options_(options) {
    results_.reserve(ANCHOR_LENGTH);
    // Must come before the anchors, since it sets Width() and Height(). The load already reaches
    // this class's overrides, because the base is complete and this constructor body is running.
    LoadModelFile(options_.modelPath);
    SetAspectMode(options_.aspectMode);

    SsdAnchorsCalculator::Options anchorOptions;
    anchorOptions.inputSizeWidth = Width();
    anchorOptions.inputSizeHeight = Height();
    anchorOptions.minScale = 0.1484375f;
    anchorOptions.maxScale = 0.75f;
    anchorOptions.anchorOffsetX = 0.5f;
    anchorOptions.anchorOffsetY = 0.5f;
    anchorOptions.numLayers = 5;
    anchorOptions.strides = {8, 16, 32, 32, 32};
    anchorOptions.aspectRatios = {1.0f};
    anchorOptions.reduceBoxesInLowestLayer = false;
    anchorOptions.interpolatedScaleAspectRatio = 1.0f;
    anchorOptions.fixedAnchorSize = true;
    anchors_ = SsdAnchorsCalculator::Generate(anchorOptions);
    // Anchor i is paired with output row i by index, so a different count would mismatch boxes or
    // read out of range.
    if (anchors_.size() != static_cast<size_t>(ANCHOR_LENGTH))
        throw std::runtime_error("PoseDetect: " + std::to_string(anchors_.size()) +
                                 " anchors for the model input, expected " +
                                 std::to_string(ANCHOR_LENGTH));
}

PoseDetect::~PoseDetect() {
    Dispose();
}

void PoseDetect::InitializeInputsAndOutputs() {
    PoseInterpreter& interpreter = Interpreter();
    if (interpreter.OutputCount() < 2)
        throw std::runtime_error("PoseDetect: the model needs two outputs");
    const std::vector<int> shape = interpreter.OutputShape(0);
    if (shape.empty())
        throw std::runtime_error("PoseDetect: output 0 has no shape");
    regressorCount_ = shape.back();
    // Each row holds four box values followed by x, y pairs: 12 values give (12 - 4) / 2 = 4
    // keypoints. The upper bound protects the fixed keypoint storage in Result.
    keypointsCount_ = (regressorCount_ - 4) / 2;
    if (keypointsCount_ < 2 || keypointsCount_ > MAX_KEYPOINTS)
        throw std::runtime_error("PoseDetect: output 0 gives " + std::to_string(keypointsCount_) +
                                 " keypoints per anchor");
    RequireOutputLength(0, static_cast<size_t>(ANCHOR_LENGTH) * regressorCount_, "regressors");
    RequireOutputLength(1, ANCHOR_LENGTH, "scores");
    // Sized once here, so ReadOutputs copies into existing storage on the worker without
    // allocating.
    output0_.assign(static_cast<size_t>(ANCHOR_LENGTH) * regressorCount_, 0.0f);
    output1_.assign(ANCHOR_LENGTH, 0.0f);
}

std::unique_ptr<TextureToTensor> PoseDetect::CreateTextureConverter() {
    return std::make_unique<TextureToTensor>(TextureToTensor::Options{.width = Width(),
                                                                      .height = Height(),
                                                                      .channels = Channels(),
                                                                      .valueMin = InputValueMin,
                                                                      .valueMax = InputValueMax});
}

void PoseDetect::PreProcess(const engine::Texture& texture) {
    // The mode is read on every run, so a change made with SetAspectMode takes effect at the next
    // one.
    inputTransformMatrix_ = Converter().GetAspectScaledMatrix(texture, GetAspectMode());
    Converter().Transform(texture, inputTransformMatrix_, InputTensor());
}

void PoseDetect::ReadOutputs() {
    ReadOutput(0, output0_);
    ReadOutput(1, output1_);
}

void PoseDetect::AddResult(const Result& result) {
    // Keeps the list in descending score order; a candidate with an equal score goes after those
    // already there, so the lower anchor index wins a tie.
    auto at = std::upper_bound(results_.begin(), results_.end(), result,
                               [](const Result& a, const Result& b) { return a.score > b.score; });
    results_.insert(at, result);
}

PoseDetect::Result PoseDetect::GetResults() {
    results_.clear();
    const float w = static_cast<float>(Width());
    const float h = static_cast<float>(Height());
    for (int i = 0; i < ANCHOR_LENGTH; ++i) {
        // The sigmoid turns a raw score into 0 ... 1; a raw 0 gives 0.5.
        const float score = 1.0f / (1.0f + std::exp(-output1_[i]));
        if (score < options_.scoreThreshold)
            continue;
        const SsdAnchor& anchor = anchors_[i];
        const float* r = output0_.data() + static_cast<size_t>(i) * regressorCount_;
        // Offsets are in input pixels and anchors in fractions of the input. With w = 200, r[0] =
        // 20 and anchor.x = 0.5 the centre is 0.6; r[2] = 100 gives a width of 0.5, so the left
        // edge is 0.35.
        const float cx = r[0] / w + anchor.x;
        const float cy = r[1] / h + anchor.y;
        const float bw = r[2] / w;
        const float bh = r[3] / h;
        Result result;
        result.score = score;
        result.rect = Rect{cx - bw / 2, cy - bh / 2, bw, bh};
        result.keypointCount = keypointsCount_;
        // Keypoints are offsets from the anchor too, not from the decoded box centre.
        for (int j = 0; j < keypointsCount_; ++j)
            result.keypoints[j] = {r[4 + 2 * j] / w + anchor.x, r[5 + 2 * j] / h + anchor.y};
        AddResult(result);
    }
    if (results_.empty())
        return Result::NobodyFound();
    if (!options_.useNonMaxSuppression)
        return results_.front();
    // The list is not empty here and the first candidate is always kept, so front() is valid; it
    // is copied out of the shared cache on return.
    return NonMaxSuppression(results_, options_.iouThreshold).front();
}

float PoseDetect::IntersectionOverUnion(const Rect& a, const Rect& b) {
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    // Boxes that only touch count as not overlapping; without this test, two negative extents
    // would multiply to a positive area.
    if (right <= left || bottom <= top)
        return 0;
    const float intersection = (right - left) * (bottom - top);
    // The overlap is in both areas, so it is subtracted once: two 2 x 2 boxes shifted by 1 share
    // 2, the union is 6 and the result is 1/3.
    const float unionArea = a.width * a.height + b.width * b.height - intersection;
    return unionArea > 0 ? intersection / unionArea : 0;
}

// Greedy: a candidate is kept unless it overlaps one already kept, so `results` must be sorted
// best first. The returned reference is to the shared cache, whose contents the next call
// replaces.
const std::vector<PoseDetect::Result>& PoseDetect::NonMaxSuppression(
    std::span<const Result> results, float iouThreshold) {
    std::vector<Result>& kept = nonMaxSupressionCache;
    kept.clear();
    for (const Result& candidate : results) {
        bool suppressed = false;
        for (const Result& k : kept) {
            if (IntersectionOverUnion(candidate.rect, k.rect) >= iouThreshold) {
                suppressed = true;
                break;
            }
        }
        if (suppressed)
            continue;
        kept.push_back(candidate);
        // Stops at the capacity reserved for the cache.
        if (kept.size() >= static_cast<size_t>(MAX_POSE_NUM))
            break;
    }
    return kept;
}

}  // namespace sprout
