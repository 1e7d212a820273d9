// Decoding of the person detector on synthetic output tensors: anchor math, the score threshold,
// the order of candidates, the nobody-found result and non-maximum suppression.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/pose/PoseDetect.h"
#include "tests/src/pose/FakePoseInterpreter.h"

namespace sprout {
namespace {

using testing::FakePoseRuntime;

// The anchor centre of index i, from the detector's layout (28x28 x2, 14x14 x2, 7x7 x6), written
// out independently of the anchor generator.
Vector2 AnchorCentre(int i) {
    int cells, perCell, first;
    // Layer sizes add up as 28 * 28 * 2 = 1568, plus 14 * 14 * 2 = 392 gives 1960, plus 7 * 7 * 6
    // = 294 gives 2254 anchors, the count the first test expects.
    if (i < 1568) {
        cells = 28, perCell = 2, first = 0;
    } else if (i < 1960) {
        cells = 14, perCell = 2, first = 1568;
    } else {
        cells = 7, perCell = 6, first = 1960;
    }
    // Anchors of one cell are neighbours in the index and share a centre. Index 57 gives cell 57 /
    // 2 = 28, which is column 0 of row 1, so the centre is (0.5 / 28, 1.5 / 28).
    const int cell = (i - first) / perCell;
    return {(cell % cells + 0.5f) / cells, (cell / cells + 0.5f) / cells};
}

// Inverse of the sigmoid that the decoder applies to the score tensor, so tests can state a score
// as a probability. p must lie strictly between 0 and 1; p = 0.5 gives 0.
float Logit(float p) {
    return std::log(p / (1 - p));
}

// Fixture that writes the fake detector's two output tensors by hand and then lets a real
// PoseDetect decode them. Build creates the stage and blanks the tensors, Set plants candidates,
// and Decode runs one frame.
class PoseDetectTest : public ::testing::Test {
  protected:
    // Every test starts with a detector on default options; a test that needs other options calls
    // Build again, which also wipes the tensors.
    void SetUp() override { Build({}); }

    void Build(PoseDetect::Options options) {
        options.modelPath = fakes.detectorPath;
        // Destroys the old detector before the new one is constructed; assignment alone would keep
        // both alive on the same fakes for a moment.
        detect.reset();
        detect = std::make_unique<PoseDetect>(options, fakes.Runtime());
        Clear();
    }
    // Puts the tensors into the nobody-found state. A logit of -20 is a probability of about 2e-9,
    // below every threshold used with this fixture, whereas a logit of 0 would already be 0.5 and
    // pass the default one.
    void Clear() {
        std::fill(Scores().begin(), Scores().end(), -20.0f);
        std::fill(Regressors().begin(), Regressors().end(), 0.0f);
    }
    std::vector<float>& Regressors() { return fakes.detector->outputs[0]; }
    std::vector<float>& Scores() { return fakes.detector->outputs[1]; }
    // A candidate at anchor i: a box of w x h pixels centred dx, dy pixels off the anchor.
    void Set(int i, float score, float dx = 0, float dy = 0, float w = 40, float h = 80) {
        // The tensor holds logits, so the probability is converted here and comes back out of the
        // decoder as the same score.
        Scores()[i] = Logit(score);
        // Each anchor owns 12 consecutive floats: box centre offset, box size, then four x, y
        // keypoint pairs, all in pixels of the 224 x 224 input.
        float* r = Regressors().data() + i * 12;
        r[0] = dx, r[1] = dy, r[2] = w, r[3] = h;
        // Keypoints get distinct offsets, 10 pixels right and 20 up per step, so swapped axes or a
        // wrong stride show up in the comparison.
        for (int j = 0; j < 4; ++j) {
            r[4 + 2 * j] = dx + 10.0f * j;
            r[5 + 2 * j] = dy - 20.0f * j;
        }
    }
    PoseDetect::Result Decode() {
        // The frame is deliberately not square, yet the expected values below contain no
        // correction for it: results stay in the detector's input square.
        engine::Texture frame(64, 48);
        detect->Run(frame);
        return detect->GetResults();
    }

    // Declared before detect so that it is destroyed after it; the detector is built on this
    // object's runtime.
    FakePoseRuntime fakes;
    std::unique_ptr<PoseDetect> detect;
};

TEST_F(PoseDetectTest, BuildsAnchorsAndReadsTheLayout) {
    EXPECT_EQ(detect->Anchors().size(), 2254u);
    EXPECT_EQ(detect->KeypointsCount(), 4);
    EXPECT_EQ(detect->Width(), 224);
    EXPECT_EQ(detect->Height(), 224);
    EXPECT_EQ(detect->Channels(), 3);
    EXPECT_EQ(detect->GetAspectMode(), AspectMode::Fit);
    EXPECT_EQ(detect->InputTransformMatrix(), Matrix4x4::Identity());
    // The pipeline always asks for the GPU delegate.
    ASSERT_EQ(fakes.optionsSeen.size(), 1u);
    EXPECT_TRUE(fakes.optionsSeen[0].useGpuDelegate);
    EXPECT_EQ(fakes.detector->allocations, 1);
    EXPECT_EQ(fakes.detector->resizedTo, (std::vector<int>{1, 224, 224, 3}));
}

TEST_F(PoseDetectTest, DefaultOptions) {
    const PoseDetect::Options options;
    EXPECT_EQ(options.modelPath, "");
    EXPECT_EQ(options.aspectMode, AspectMode::Fit);
    EXPECT_FLOAT_EQ(options.scoreThreshold, 0.5f);
    EXPECT_FALSE(options.useNonMaxSuppression);
    EXPECT_FLOAT_EQ(options.iouThreshold, 0.3f);
}

TEST_F(PoseDetectTest, DecodesBoxAndKeypointsRelativeToTheAnchor) {
    struct Case {
        int anchor;
        float dx, dy, w, h;
    };
    // Anchors 0 and 1 share a cell, 57 starts to test the second row, 1567/1568 and 1959/1960
    // straddle the layer boundaries, and 2253 is the last anchor.
    const Case cases[] = {
        {0, 0, 0, 40, 80},        {1, 5, -7, 30, 60},       {57, -12, 3, 100, 150},
        {1567, 2, 2, 10, 10},     {1568, 30, 40, 60, 90},   {1959, -3, -3, 22, 44},
        {1960, 11, -9, 120, 200}, {2253, -50, 20, 80, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        // Without this the previous case's candidate would remain with the same score 0.9 and win
        // the tie, having the lower anchor index.
        Clear();
        Set(c.anchor, 0.9f, c.dx, c.dy, c.w, c.h);
        const PoseDetect::Result result = Decode();
        const Vector2 a = AnchorCentre(c.anchor);
        // Offsets are divided by the input size and then added to the anchor centre, which is
        // already normalised.
        const float cx = c.dx / 224 + a.x;
        const float cy = c.dy / 224 + a.y;
        EXPECT_NEAR(result.score, 0.9f, 1e-5f);
        // The rectangle is stored by its corner and is not clamped to the input. For anchor 0 with
        // a 40 x 80 box, x is 0.0179 - 0.0893 = -0.0714.
        EXPECT_NEAR(result.rect.x, cx - c.w / 224 / 2, 1e-5f);
        EXPECT_NEAR(result.rect.y, cy - c.h / 224 / 2, 1e-5f);
        EXPECT_NEAR(result.rect.width, c.w / 224, 1e-6f);
        EXPECT_NEAR(result.rect.height, c.h / 224, 1e-6f);
        ASSERT_EQ(result.keypointCount, 4);
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(result.keypoints[j].x, (c.dx + 10.0f * j) / 224 + a.x, 1e-5f);
            EXPECT_NEAR(result.keypoints[j].y, (c.dy - 20.0f * j) / 224 + a.y, 1e-5f);
        }
    }
}

TEST_F(PoseDetectTest, ScoreThreshold) {
    struct Case {
        float threshold;
        float logit;
        bool found;
    };
    // Logits are given raw, so the boundary case is exact: 0 is precisely 0.5, while -0.01 is
    // about 0.4975 and 0.01 about 0.5025.
    const Case cases[] = {
        {0.5f, 0.0f, true},  // exactly 0.5 is not below the threshold
        {0.5f, -0.01f, false},      {0.5f, 0.01f, true},        {0.8f, Logit(0.79f), false},
        {0.8f, Logit(0.81f), true}, {0.1f, Logit(0.11f), true}, {0.1f, Logit(0.09f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        SCOPED_TRACE(c.logit);
        PoseDetect::Options options;
        options.scoreThreshold = c.threshold;
        Build(options);
        // Only the score is written. The box stays all zero, which does not matter because the
        // threshold looks at the score alone.
        Scores()[100] = c.logit;
        const PoseDetect::Result result = Decode();
        if (c.found) {
            EXPECT_NEAR(result.score, 1 / (1 + std::exp(-c.logit)), 1e-6f);
            EXPECT_EQ(detect->Results().size(), 1u);
        } else {
            // A score of -1 marks that nobody was found; the candidate list is empty at the same
            // time.
            EXPECT_EQ(result.score, -1);
            EXPECT_TRUE(detect->Results().empty());
        }
    }
}

TEST_F(PoseDetectTest, NobodyFoundIsAFreshResult) {
    // The first frame has a person, so anything left over from it would be visible in the second
    // result.
    Set(10, 0.9f);
    Decode();
    Clear();
    const PoseDetect::Result result = Decode();
    EXPECT_EQ(result.score, -1);
    EXPECT_EQ(result.keypointCount, 0);
    EXPECT_EQ(result.rect, Rect{});
    EXPECT_TRUE(detect->Results().empty());  // cleared every frame
}

TEST_F(PoseDetectTest, ResultsAreOrderedHigherFirstAndEqualScoresKeepAnchorOrder) {
    // Candidates are planted out of anchor order, and each carries its own dx as a tag because
    // equal scores cannot tell them apart.
    Set(900, 0.7f, 1);
    Set(30, 0.6f, 2);
    Set(2000, 0.9f, 3);
    Set(40, 0.7f, 4);
    Set(1600, 0.7f, 5);
    Set(5, 0.6f, 6);
    const PoseDetect::Result best = Decode();
    EXPECT_NEAR(best.score, 0.9f, 1e-6f);
    // Anchor order within equal scores: 40, 900, 1600 for 0.7; 5, 30 for 0.6.
    const float expectedDx[] = {3, 4, 1, 5, 6, 2};
    ASSERT_EQ(detect->Results().size(), 6u);
    // Identify each by its dx through the box centre relative to its own anchor.
    const int anchors[] = {2000, 40, 900, 1600, 5, 30};
    for (size_t k = 0; k < 6; ++k) {
        const PoseDetect::Result& r = detect->Results()[k];
        // Undoes the decoding: corner plus half the width is the centre, minus the anchor centre
        // and times 224 gives back the planted dx. Anchor 2000 is in column 6 of 7, centre 0.9286,
        // and yields 3.
        const float cx = r.rect.x + r.rect.width / 2;
        EXPECT_NEAR((cx - AnchorCentre(anchors[k]).x) * 224, expectedDx[k], 1e-3f) << k;
    }
}

TEST_F(PoseDetectTest, EqualScoresReturnTheFirstInAnchorOrder) {
    Set(700, 0.8f, 1);
    Set(300, 0.8f, 2);
    Set(2100, 0.8f, 3);
    const PoseDetect::Result best = Decode();
    const float cx = best.rect.x + best.rect.width / 2;
    // A dx of 2 identifies anchor 300, the lowest index of the three, although it was planted
    // second.
    EXPECT_NEAR((cx - AnchorCentre(300).x) * 224, 2, 1e-3f);
}

TEST(PoseDetectIou, Table) {
    struct Case {
        Rect a, b;
        float iou;
    };
    // Intersection over the sum of areas minus the intersection: a half-unit shift in x gives 0.5
    // / (1 + 1 - 0.5), and the inside case gives 1 / (4 + 1 - 1) = 0.25.
    const Case cases[] = {
        {{0, 0, 1, 1}, {0, 0, 1, 1}, 1.0f},
        {{0, 0, 1, 1}, {0.5f, 0, 1, 1}, 0.5f / 1.5f},
        {{0, 0, 1, 1}, {0.5f, 0.5f, 1, 1}, 0.25f / 1.75f},
        {{0, 0, 1, 1}, {1, 0, 1, 1}, 0.0f},         // touching
        {{0, 0, 1, 1}, {2, 2, 1, 1}, 0.0f},         // apart
        {{0, 0, 2, 2}, {0.5f, 0.5f, 1, 1}, 0.25f},  // inside
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(PoseDetect::IntersectionOverUnion(c.a, c.b), c.iou, 1e-6f);
        // The measure must not depend on argument order, which matters most for the pair with
        // unequal areas.
        EXPECT_NEAR(PoseDetect::IntersectionOverUnion(c.b, c.a), c.iou, 1e-6f);
    }
}

// Sets only the score and the rectangle, the two values these suppression tests depend on.
PoseDetect::Result Box(float score, float x, float y, float w = 0.2f, float h = 0.2f) {
    PoseDetect::Result r;
    r.score = score;
    r.rect = {x, y, w, h};
    return r;
}

TEST(PoseDetectSuppression, DropsOverlapsAtOrAboveTheThreshold) {
    // IoU with a: b 0.5, c 0 (apart), d 0.5 (and 0 with b, touching), e 0.75 (b 2/3, d 0.25).
    const std::vector<PoseDetect::Result> results = {
        Box(0.9f, 0, 0, 1, 1), Box(0.8f, 0, 0, 1, 0.5f), Box(0.7f, 5, 5, 1, 1),
        Box(0.6f, 0, 0.5f, 1, 0.5f), Box(0.5f, 0, 0, 1, 0.75f)};
    struct Case {
        float threshold;
        std::vector<float> kept;
    };
    // At 0.5 the first box removes b, d and e. At 0.51 b and d survive and only e, at 0.75, is
    // removed. At 0 even c goes, although it does not overlap anything.
    const Case cases[] = {
        {0.5f, {0.9f, 0.7f}},
        {0.51f, {0.9f, 0.8f, 0.7f, 0.6f}},
        {0.76f, {0.9f, 0.8f, 0.7f, 0.6f, 0.5f}},
        {0.0f, {0.9f}},  // every IoU is >= 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        const std::vector<PoseDetect::Result>& kept =
            PoseDetect::NonMaxSuppression(results, c.threshold);
        // The returned reference is the shared static list, so a later call overwrites it; callers
        // must use or copy it before suppressing again.
        EXPECT_EQ(&kept, &PoseDetect::nonMaxSupressionCache);
        ASSERT_EQ(kept.size(), c.kept.size());
        for (size_t k = 0; k < kept.size(); ++k)
            EXPECT_FLOAT_EQ(kept[k].score, c.kept[k]);
    }
}

TEST(PoseDetectSuppression, StopsAtMaxPoseNum) {
    std::vector<PoseDetect::Result> results;
    for (int i = 0; i < 150; ++i)
        results.push_back(Box(1.0f - i * 0.001f, static_cast<float>(i), 0, 0.5f, 0.5f));
    const auto& kept = PoseDetect::NonMaxSuppression(results, 0.3f);
    ASSERT_EQ(kept.size(), static_cast<size_t>(PoseDetect::MAX_POSE_NUM));
    // The boxes are 0.5 wide and 1 apart, so none overlaps and only the cap can end the list.
    // Index 99 as the last survivor means the cap is 100, and the input order is kept.
    EXPECT_FLOAT_EQ(kept.back().score, results[99].score);
    // The shared list is reused: a later call starts afresh.
    EXPECT_EQ(PoseDetect::NonMaxSuppression(std::span(results).first(3), 0.3f).size(), 3u);
}

TEST_F(PoseDetectTest, SuppressionReturnsTheBestSurvivor) {
    PoseDetect::Options options;
    options.useNonMaxSuppression = true;
    Build(options);
    // Two heavy overlaps around one anchor and a separate person elsewhere.
    Set(500, 0.95f, 0, 0, 60, 120);
    // Anchors 500 and 501 share a cell, so these boxes differ by one pixel each way: 59 * 119 =
    // 7021 over 14400 - 7021 = 7379, an IoU of about 0.95 against the default threshold 0.3.
    Set(501, 0.9f, 1, 1, 60, 120);
    Set(2200, 0.7f, 0, 0, 40, 40);
    const PoseDetect::Result best = Decode();
    EXPECT_NEAR(best.score, 0.95f, 1e-6f);
    EXPECT_EQ(PoseDetect::nonMaxSupressionCache.size(), 2u);
    // Results keeps all candidates above the score threshold; suppression fills its own list and
    // does not shrink this one.
    EXPECT_EQ(detect->Results().size(), 3u);
}

TEST_F(PoseDetectTest, PreProcessUsesTheAspectScaledMatrix) {
    engine::Texture landscape(200, 100);
    detect->Run(landscape);
    EXPECT_TRUE(detect->InputTransformMatrix().ApproximatelyEquals(
        TextureToTensor::GetAspectScaledMatrix(200, 100, 224, 224, AspectMode::Fit), 1e-6f));
    // A 2:1 picture fitted into a square fills half its height, so the y axis is sampled over
    // twice the picture's range.
    EXPECT_FLOAT_EQ(detect->InputTransformMatrix()(1, 1), 2.0f);
}

TEST_F(PoseDetectTest, OutputOfTheWrongSizeIsAnError) {
    // Leaves 10 scores where 2254 anchors need one each; the mismatch must surface as an exception
    // from Run.
    fakes.detector->outputs[1].resize(10);
    engine::Texture frame(8, 8);
    EXPECT_THROW(detect->Run(frame), std::runtime_error);
}

}  // namespace
}  // namespace sprout
