// The drawing surface's costs: strokes on a 1024 x 768 canvas with a 12-px brush (a finger's stroke
// is about 40 pointer samples, 10-20 px apart), and the capture sent for comparison (JPEG at
// quality 80, then Base64).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/media/picture/Base64.h"
#include "engine/media/picture/JpegEncoder.h"
#include "engine/media/picture/PaintCanvas.h"

namespace {

using engine::media::Brush;
using engine::media::PaintCanvas;
using engine::ui::Vec2;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSamples = 40;

// Stroke `index`: a wavy path of kSamples points somewhere on the canvas.
std::vector<Vec2> StrokePath(int index) {
    std::vector<Vec2> points;
    // The multipliers scatter the starting points while the remainders keep strokes on the canvas:
    // x starts at 100 to 699 and ends at most at 999, and y stays within 20 to 679. Index 5 starts
    // from x0 = 100 + 685 % 600 = 185 and y0 = 100 + 445 = 545.
    const float x0 = 100 + (index * 137) % 600;
    const float y0 = 100 + (index * 89) % 500;
    for (int i = 0; i < kSamples; ++i) {
        // Dividing by kSamples - 1 makes t reach exactly 1 at the last point, so a stroke spans
        // the full 300 px and about one sine wave; index shifts the wave's phase.
        const float t = i / static_cast<float>(kSamples - 1);
        points.push_back({x0 + 300 * t, y0 + 80 * std::sin(6.28f * t + index)});
    }
    return points;
}

void BM_Stroke(benchmark::State& state) {
    const bool translucent = state.range(0) != 0;
    PaintCanvas canvas(kWidth, kHeight, {1, 1, 1, 1});
    const Brush brush{12, {0.1f, 0.1f, 0.1f, translucent ? 0.5f : 1.0f}};
    // The paths are built before the timed loop, so only drawing is measured.
    std::vector<std::vector<Vec2>> paths;
    for (int i = 0; i < 16; ++i)
        paths.push_back(StrokePath(i));
    size_t n = 0;
    for (auto _ : state) {
        // The canvas is not cleared between iterations: strokes pile up as the 16 paths repeat,
        // and translucent ones blend over what is already there.
        canvas.DrawStroke(paths[n++ % paths.size()], brush);
        benchmark::DoNotOptimize(canvas.Pixels().rgba.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    // 40 samples join into 39 segments, so 1,000 strokes per second report as 39,000 segments per
    // second.
    state.counters["segments/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * (kSamples - 1), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Stroke)->Arg(0)->Arg(1)->ArgName("translucent")->Unit(benchmark::kMicrosecond);

// A drawing like a child's copy: 30 strokes on white.
engine::Texture Drawing() {
    PaintCanvas canvas(kWidth, kHeight, {1, 1, 1, 1});
    for (int i = 0; i < 30; ++i)
        canvas.DrawStroke(StrokePath(i), Brush{12, {0, 0, 0, 1}});
    return canvas.Capture();
}

void BM_JpegEncode(benchmark::State& state) {
    // Drawn once outside the loop, which leaves the encoder as the only timed work.
    const engine::Texture drawing = Drawing();
    engine::media::JpegEncoder encoder;
    engine::media::JpegOptions options;
    options.quality = static_cast<int>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        const auto result = encoder.Encode(drawing, options);
        // Every iteration encodes the same drawing at the same quality, so the last size stands
        // for the run.
        bytes = result.bytes.size();
        benchmark::DoNotOptimize(result.bytes.data());
    }
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_JpegEncode)->Arg(80)->ArgName("quality")->Unit(benchmark::kMillisecond);

void BM_CaptureForComparison(benchmark::State& state) {
    PaintCanvas canvas(kWidth, kHeight, {1, 1, 1, 1});
    for (int i = 0; i < 30; ++i)
        canvas.DrawStroke(StrokePath(i), Brush{12, {0, 0, 0, 1}});
    engine::media::JpegEncoder encoder;
    engine::media::JpegOptions options;
    options.quality = 80;
    std::string text;
    for (auto _ : state) {
        // Capture is inside the timed loop here, unlike in BM_JpegEncode, because the cost wanted
        // is that of the whole chain from canvas to text.
        const engine::Texture capture = canvas.Capture();
        const auto result = encoder.Encode(capture, options);
        engine::media::Base64EncodeInto(result.bytes, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["base64_chars"] = static_cast<double>(text.size());
}
BENCHMARK(BM_CaptureForComparison)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
