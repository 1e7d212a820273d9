// The whole of each pose model on XNNPACK against the reference kernels, on one seeded input.
#include "tflite/Interpreter.h"

#include "tests/tflite/ModelFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tflite {
namespace {

// Loads each pose model into two interpreters, one per backend, feeds both the same random numbers
// and compares every output element by element. Before running, it checks how many operators were
// planned and which convolution kernels were picked, because matching numbers alone would not show
// that a kernel had dropped out of use. A model whose file is absent skips its case.
struct PoseModel {
    const char* file;
    float inputLow;  // the range the model's preprocessing produces
    float inputHigh;
    std::size_t planned;  // operators left after folding
    std::size_t narrow;   // convolutions on NarrowConv2D (segmentation head, pose flag)
};

// The planned counts are written as a subtraction of the operators that folding removes: 291 - 182
// expects 109 operators to be left, 689 - 396 expects 293.
const PoseModel kPoseModels[] = {
    {"pose_detection", -1.0f, 1.0f, 291 - 182, 0},
    {"pose_landmark_lite", 0.0f, 1.0f, 305 - 176, 2},
    {"pose_landmark_full", 0.0f, 1.0f, 332 - 192, 2},
    {"pose_landmark_heavy", 0.0f, 1.0f, 689 - 396, 2},
};

// Differences come from XNNPACK's summation order and its own logistic; relative to the largest
// output magnitude (at least 1).
constexpr double kRelativeTolerance = 1e-3;

class PoseModelTest : public ::testing::TestWithParam<PoseModel> {};

TEST_P(PoseModelTest, XnnpackMatchesTheReference) {
    const PoseModel& p = GetParam();
    SPROUT_LOAD_MODEL_OR_SKIP(bytes, p.file);
    InterpreterOptions fast;
    fast.backend = Backend::Xnnpack;
    fast.numThreads = 4;
    InterpreterOptions reference;
    reference.backend = Backend::Reference;
    auto xnn = Interpreter::Create(bytes, fast);
    ASSERT_TRUE(xnn.IsOk()) << xnn.Message();
    // The first Create gets the bytes as an lvalue and this one takes them by move, so the order
    // matters: bytes must not be read after this line.
    auto ref = Interpreter::Create(std::move(bytes), reference);
    ASSERT_TRUE(ref.IsOk()) << ref.Message();
    EXPECT_EQ((*xnn)->PlannedOperatorCount(), p.planned);
    // The comparison covers Sprout's own convolution kernels too.
    EXPECT_GT((*xnn)->DenseConvolutionCount(), 0u);
    EXPECT_GT((*xnn)->DirectDepthwiseCount(), 0u);
    EXPECT_EQ((*xnn)->NarrowConvolutionCount(), p.narrow);
    // The first layer, on the picture.
    EXPECT_EQ((*xnn)->ImageConvolutionCount(), 1u);
    std::printf(
        "%s: %zu sparse, %zu dense 1x1, %zu narrow, %zu depthwise convolutions, %zu blocks\n",
        p.file, (*xnn)->SparseConvolutionCount(), (*xnn)->DenseConvolutionCount(),
        (*xnn)->NarrowConvolutionCount(), (*xnn)->DirectDepthwiseCount(),
        (*xnn)->DepthwiseBlockCount());
    ASSERT_TRUE((*xnn)->AllocateTensors().IsOk());
    ASSERT_TRUE((*ref)->AllocateTensors().IsOk());

    // One seeded stream feeds both interpreters: each value is drawn once and written to both,
    // since two draws would give them different inputs.
    std::mt19937 random(20240601);
    std::uniform_real_distribution<float> value(p.inputLow, p.inputHigh);
    const std::size_t count = (*xnn)->InputElementCount(0);
    for (std::size_t i = 0; i < count; ++i) {
        const float v = value(random);
        (*xnn)->InputData(0)[i] = v;
        (*ref)->InputData(0)[i] = v;
    }
    const Status xs = (*xnn)->Invoke();
    ASSERT_TRUE(xs.IsOk()) << xs.Message();
    const Status rs = (*ref)->Invoke();
    ASSERT_TRUE(rs.IsOk()) << rs.Message();

    // The loop below indexes both interpreters with the same o, so a differing count has to end
    // the test here.
    ASSERT_EQ((*xnn)->OutputCount(), (*ref)->OutputCount());
    for (std::size_t o = 0; o < (*xnn)->OutputCount(); ++o) {
        const float* a = (*xnn)->OutputData(o);
        const float* b = (*ref)->OutputData(o);
        double magnitude = 1.0;
        double maxDiff = 0.0;
        for (std::size_t i = 0; i < (*xnn)->OutputElementCount(o); ++i) {
            // This has to come before the maxima: std::max(maxDiff, NaN) keeps maxDiff, so a NaN
            // output would otherwise pass unnoticed.
            ASSERT_TRUE(std::isfinite(a[i]) && std::isfinite(b[i]))
                << "output " << o << "[" << i << "]";
            magnitude = std::max(magnitude, std::abs(static_cast<double>(b[i])));
            maxDiff = std::max(maxDiff, std::abs(static_cast<double>(a[i]) - b[i]));
        }
        std::printf(
            "%s output %zu (%s): max |xnnpack - reference| = %.3g, max |reference| = %.4g\n",
            p.file, o, (*xnn)->OutputName(o).c_str(), maxDiff, magnitude);
        // The limit follows the largest reference value: a peak of 250 allows 0.25, while an
        // output that stays below 1 is held to 0.001, as magnitude starts at 1.
        EXPECT_LE(maxDiff, kRelativeTolerance * magnitude) << p.file << " output " << o;
    }
}

// The file name becomes part of the test name, so it may hold only letters, digits and underscores
// and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(PoseModels, PoseModelTest, ::testing::ValuesIn(kPoseModels),
                         [](const auto& info) { return std::string(info.param.file); });

}  // namespace
}  // namespace tflite
