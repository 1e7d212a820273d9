// Sample-rate and channel conversion of interleaved float PCM through libswresample. One
// Resampler converts one continuous stream; Convert may keep a few frames of history inside and
// Flush gives them out, so the whole output of a stream is exactly as long as its input at the
// new rate (SDL's own SDL_AudioStream loses the end of a clip; this does not).
//
// Channels: mono stays mono (the mixer spreads it to every output channel at full level); any
// other layout is remixed by libswresample to `outChannels` (1 or 2 in practice), scaled so that
// the mix stays within full scale (stereo to mono is the mean of the two).
//
// Threads: one Resampler is used by one thread at a time. Errors: Create returns nullptr and logs
// when libswresample refuses the formats; Convert returns false and logs on a conversion error.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/assets/AudioClip.h"

struct SwrContext;

namespace engine::audio {

class Resampler {
  public:
    static std::unique_ptr<Resampler> Create(int inRate, int inChannels, int outRate,
                                             int outChannels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    int InRate() const { return inRate_; }
    int InChannels() const { return inChannels_; }
    int OutRate() const { return outRate_; }
    int OutChannels() const { return outChannels_; }

    // The most frames Convert can give for `inFrames` more input frames (history included).
    std::size_t MaxOutput(std::size_t inFrames) const;
    // Appends the converted frames of `in` to `out`.
    bool Convert(const float* in, std::size_t inFrames, std::vector<float>& out);
    // Appends what is held back, ending the stream; the next Convert starts a new one.
    bool Flush(std::vector<float>& out);
    // Forgets the history (a seek).
    void Reset();

  private:
    Resampler(int inRate, int inChannels, int outRate, int outChannels);
    bool Open();
    bool Run(const float* in, std::size_t inFrames, std::vector<float>& out);

    int inRate_;
    int inChannels_;
    int outRate_;
    int outChannels_;
    struct FreeContext {
        void operator()(SwrContext* context) const;
    };
    std::unique_ptr<SwrContext, FreeContext> context_;
};

// The channel count a clip of `channels` becomes in a mixer of `outChannels`.
inline int ConvertedChannels(int channels, int outChannels) {
    return channels == 1 ? 1 : outChannels;
}

// The whole clip at `outRate`, mono kept mono and other layouts remixed to `outChannels`, exactly
// as long as the clip (frames × outRate / rate, rounded). Address and name are kept. A clip with
// no frames converts to a clip with no frames. nullptr (logged) when it cannot be converted.
std::shared_ptr<const AudioClip> ConvertClip(const AudioClip& clip, int outRate, int outChannels);

}  // namespace engine::audio
