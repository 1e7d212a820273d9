// A video file's sound track: decodes its packets, converts them to interleaved float at the
// stream's own rate (more than two channels are mixed down to stereo; the mixer resamples) and
// offers them to a VideoAudioOutput. What the output does not take yet waits here, up to
// kMaxPendingSeconds; beyond that the oldest sound is dropped with one warning (an output that
// is never attached or never plays).
//
// Threads: Decode and Drain on the decoding thread; SetOutput from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/media/video/FfmpegHandles.h"
#include "engine/media/video/VideoAudioOutput.h"

namespace engine::video {

class AudioTrack {
  public:
    static constexpr double kMaxPendingSeconds = 4;

    // nullptr with `error` set when the stream cannot be decoded.
    static std::unique_ptr<AudioTrack> Open(const AVStream& stream, std::string& error);

    int Rate() const { return rate_; }
    int Channels() const { return channels_; }

    // A packet of the track's stream, or nullptr at the end of a pass (gives out what the
    // decoder holds back).
    void Decode(const AVPacket* packet);
    // After a seek: the decoder starts afresh (sound already converted stays).
    void Restart();
    // Pushes what the output takes; true while sound is left waiting.
    bool Drain();
    void SetOutput(std::shared_ptr<VideoAudioOutput> output);
    bool HasOutput();
    // Frames converted and not yet taken by an output.
    size_t PendingFrames() const { return (pending_.size() - pendingStart_) / channels_; }

  private:
    AudioTrack() = default;
    void Receive();
    void Compact();

    CodecContextPtr codec_;
    SwrContextPtr resampler_;
    FramePtr frame_;
    int rate_ = 0;
    int channels_ = 0;
    std::vector<float> pending_;
    size_t pendingStart_ = 0;  // floats of pending_ already taken
    bool warnedOverflow_ = false;
    std::mutex outputMutex_;
    std::shared_ptr<VideoAudioOutput> output_;
};

}  // namespace engine::video
