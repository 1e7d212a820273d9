// The device without a sound card: the frame loop pulls the mixer, so audio time follows the
// frame loop's real time exactly (a ManualClock in tests). Each Pump renders the frames due since
// Start, in blocks of at most `blockFrames`, through a buffer allocated once. With `record`, it
// keeps everything it rendered (Recorded, WriteWav) so a test can look at the output.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/media/audio/AudioDevice.h"

namespace engine::audio {

class NullAudioDevice final : public AudioDevice {
  public:
    struct Options {
        int sampleRate = 48000;
        int channels = 2;
        int blockFrames = 512;
        bool record = false;
    };

    explicit NullAudioDevice(Options options);

    std::string_view Name() const override { return "null"; }
    int SampleRate() const override { return options_.sampleRate; }
    int Channels() const override { return options_.channels; }
    void Start(Mixer& mixer, double now) override;
    void Pump(double now) override;

    // Frames rendered since Start.
    std::int64_t RenderedFrames() const { return rendered_; }
    // Interleaved output since Start (empty unless recording).
    const std::vector<float>& Recorded() const { return recorded_; }
    void ClearRecorded() { recorded_.clear(); }
    bool WriteWav(const std::filesystem::path& path) const;

  private:
    Options options_;
    Mixer* mixer_ = nullptr;
    double start_ = 0;
    std::int64_t rendered_ = 0;
    std::vector<float> block_;
    std::vector<float> recorded_;
};

}  // namespace engine::audio
