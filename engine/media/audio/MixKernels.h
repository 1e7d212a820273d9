// The inner loops of mixing: add a block of samples, times a gain, into the output. Written so
// the compiler vectorises them (no aliasing between input and output, the common stereo case
// spelled out). Audio thread; no allocation.
#pragma once

#include <cstddef>

namespace engine::audio {

// out[i] += in[i] × gain for `samples` samples (same layout on both sides).
inline void AddScaled(float* __restrict out, const float* __restrict in, std::size_t samples,
                      float gain) {
    for (std::size_t i = 0; i < samples; ++i)
        out[i] += in[i] * gain;
}

// A mono block spread to every one of `channels` interleaved output channels at full level.
inline void AddMonoSpread(float* __restrict out, const float* __restrict in, std::size_t frames,
                          int channels, float gain) {
    if (channels == 2) {
        for (std::size_t i = 0; i < frames; ++i) {
            float v = in[i] * gain;
            out[2 * i] += v;
            out[2 * i + 1] += v;
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] += in[i] * gain;
}

}  // namespace engine::audio
