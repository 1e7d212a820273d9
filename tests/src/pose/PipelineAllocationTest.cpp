// A frame after warm-up allocates nothing: detector and landmark stage with the filters and the
// person mask, through BlazePose::Invoke, on scripted interpreters (so only the pipeline's own
// allocations are counted).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Clock.h"
#include "src/pose/BlazePose.h"
#include "tests/src/pose/FakePoseInterpreter.h"
#include "tests/support/alloc/AllocationCounter.h"

namespace sprout {
namespace {

// Kept out of the optimiser's reach, so the allocation below cannot be elided.
std::vector<std::unique_ptr<int>> sink;

TEST(PipelineAllocation, TheCounterSeesAnAllocation) {
    sink.reserve(1);
    testing::AllocationCounter counter;
    sink.push_back(std::make_unique<int>(1));
    EXPECT_EQ(counter.Count(), 1u);
    sink.clear();
}

TEST(PipelineAllocation, AFrameAfterWarmUpAllocatesNothing) {
    struct Case {
        const char* name;
        bool segmentation;
        bool world;
        bool detectEveryFrame;
    };
    const Case cases[] = {
        {"tracking", false, true, false},
        {"tracking with mask", true, true, false},
        {"searching every frame", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakePoseRuntime fakes;
        engine::ManualClock clock;
        BlazePose::Options options;
        options.detect.modelPath = fakes.detectorPath;
        options.landmark.modelPath = fakes.landmarkPath;
        options.landmark.enableSegmentation = c.segmentation;
        options.landmark.useWorldLandmarks = c.world;
        BlazePose pose(options, fakes.Runtime(), &clock);
        // One person, and a standing body in the crop.
        auto& detector = *fakes.detector;
        std::fill(detector.outputs[1].begin(), detector.outputs[1].end(), -20.0f);
        detector.outputs[1][1000] = 3;
        float* r = detector.outputs[0].data() + 1000 * 12;
        r[2] = 60, r[3] = 150, r[5] = 10, r[7] = -60;
        auto& out = fakes.landmark->outputs[0];
        for (int i = 0; i < 39; ++i)
            out[i * 5] = 128, out[i * 5 + 1] = 128;
        out[1] = 60;
        out[23 * 5] = 118, out[23 * 5 + 1] = 150, out[24 * 5] = 138, out[24 * 5 + 1] = 150;
        fakes.landmark->outputs[1][0] = c.detectEveryFrame ? 0.1f : 0.9f;

        engine::Texture frame(320, 240);
        for (int i = 0; i < 3; ++i) {
            clock.Advance(1.0 / 30);
            ASSERT_NE(pose.Invoke(frame), nullptr);
        }
        testing::AllocationCounter counter;
        for (int i = 0; i < 5; ++i) {
            clock.Advance(1.0 / 30);
            pose.Invoke(frame);
        }
        EXPECT_EQ(counter.Count(), 0u);
        EXPECT_EQ(fakes.detector->invocations, c.detectEveryFrame ? 8 : 1);
    }
}

}  // namespace
}  // namespace sprout
