// Video decoding as the player runs it: a 1080p 30 fps H.264 file (made here by ffmpeg once and
// kept beside this binary) decoded and converted to RGBA on the worker pool through the bounded
// frame queue, the consumer taking every picture at once. Counters: pictures a second, the
// multiple of real time (30 pictures a second is 1×), and the resident memory after the first and
// the last of three passes, which stays flat (a fixed queue of pictures). Also the decoding alone
// on the calling thread. Run on two cores: taskset -c 0,1 build/default/bench/bench_video
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/WorkerPool.h"
#include "engine/media/video/FramePump.h"
#include "engine/media/video/VideoFileSource.h"
#include "engine/media/video/VideoPlayer.h"

namespace {

namespace fs = std::filesystem;
using namespace engine::video;

constexpr int kSeconds = 6;
constexpr int kRate = 30;

// 6 s of ffmpeg's moving test pattern, 1920 × 1080, H.264 High at the encoder's "medium"
// preset, a key picture every 2 s: like the module's story videos.
fs::path Clip() {
    fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "bench-data";
    fs::create_directories(folder);
    fs::path path = folder / "testsrc2-1080p30.mp4";
    if (fs::exists(path))
        return path;
    fs::path partial = folder / ("partial-" + std::to_string(getpid()) + ".mp4");
    std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=1920x1080:rate=" +
        std::to_string(kRate) + ":duration=" + std::to_string(kSeconds) +
        " -c:v libx264 -preset medium -pix_fmt yuv420p -g 60 '" + partial.string() + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    fs::rename(partial, path);
    return path;
}

double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

void Count(benchmark::State& state, std::int64_t pictures, double firstResident) {
    state.counters["pictures/s"] =
        benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(pictures) / kRate, benchmark::Counter::kIsRate);
    state.counters["rss_first_MiB"] = firstResident;
    state.counters["rss_last_MiB"] = ResidentMiB();
}

// The player's path: worker pool, queue of VideoPlayer::kQueueSlots, RGBA out.
void BM_Decode1080pThroughTheQueue(benchmark::State& state) {
    fs::path clip = Clip();
    if (clip.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    engine::WorkerPool pool(2);
    std::int64_t pictures = 0;
    double firstResident = 0;
    for (auto _ : state) {
        FramePump pump(std::make_unique<VideoFileSource>(clip, VideoFileOptions{}),
                       VideoPlayer::kQueueSlots, FramePump::Mode::Pool, pool, false);
        bool done = false;
        while (!done) {
            VideoFrame* frame = pump.Queue().Take();
            if (!frame) {
                if (pump.GetState() == FramePump::State::Failed) {
                    state.SkipWithError(pump.Error().c_str());
                    return;
                }
                // A frame loop sleeps between frames; a spinning consumer would take a core.
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            if (frame->kind == VideoFrame::Kind::Picture) {
                benchmark::DoNotOptimize(frame->rgba.data());
                ++pictures;
            } else {
                done = true;
            }
            pump.Queue().Recycle(frame);
            pump.Kick();
        }
        if (firstResident == 0)
            firstResident = ResidentMiB();
    }
    Count(state, pictures, firstResident);
}
BENCHMARK(BM_Decode1080pThroughTheQueue)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Decoding and conversion alone, on this thread (the decoder's own threads still help).
void BM_Decode1080pOnThisThread(benchmark::State& state) {
    fs::path clip = Clip();
    if (clip.empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    VideoFrame frame;
    std::int64_t pictures = 0;
    double firstResident = 0;
    for (auto _ : state) {
        VideoFileSource source(clip, VideoFileOptions{});
        std::string error;
        if (!source.Open(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        while (source.Next(frame, error) == FrameSource::Result::Picture)
            ++pictures;
        if (firstResident == 0)
            firstResident = ResidentMiB();
    }
    Count(state, pictures, firstResident);
}
BENCHMARK(BM_Decode1080pOnThisThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
