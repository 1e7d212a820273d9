// A VideoAudioOutput for tests: takes every frame it is given, counts them and keeps the pause
// state, so a test can read what a player sent to "the mixer".
#pragma once

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "engine/media/video/VideoAudioOutput.h"

namespace engine::video::test {

class RecordingAudioOutput final : public VideoAudioOutput {
  public:
    RecordingAudioOutput(int rate, int channels) : rate(rate), channels(channels) {}

    std::size_t Push(const float* interleaved, std::size_t frames) override {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < frames * channels; ++i)
            peak_ = std::max(peak_, std::fabs(interleaved[i]));
        frames_ += frames;
        return frames;
    }
    void Clear() override { ++clears; }
    void SetPaused(bool value) override { paused = value; }
    // Plays nothing, so it is never ahead of the picture.
    std::int64_t PlayedFrames() const override { return 0; }

    std::size_t Frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    float Peak() const {
        std::lock_guard lock(mutex_);
        return peak_;
    }

    const int rate;
    const int channels;
    std::atomic<bool> paused{false};
    std::atomic<int> clears{0};

  private:
    mutable std::mutex mutex_;
    std::size_t frames_ = 0;
    float peak_ = 0;
};

}  // namespace engine::video::test
