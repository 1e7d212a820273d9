// The mixer's output format and its fixed sizes, chosen when it is made and never changed: the
// audio thread works inside memory allocated up front.
#pragma once

namespace engine::audio {

struct MixerFormat {
    int sampleRate = 48000;  // frames a second
    int channels = 2;        // interleaved float output
    int maxVoices = 64;      // clip sources playing or paused at once
    int maxStreams = 8;      // open AudioStreams at once
};

}  // namespace engine::audio
