// A video's sound into the mixer: VideoAudioOutput over an engine::audio::AudioStream. Header
// only, so engine_media_video needs no link to the audio library; whoever uses it (the app)
// links engine_media_audio.
//
//   player.SetAudioOpener(MixerAudioOpener([&mixer](int rate, int channels) {
//       return mixer.OpenStream(audio::Channel::Music, rate, channels);
//   }));
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "engine/media/audio/AudioStream.h"
#include "engine/media/video/VideoAudioOutput.h"

namespace engine::video {

class MixerAudioOutput final : public VideoAudioOutput {
  public:
    explicit MixerAudioOutput(std::shared_ptr<audio::AudioStream> stream)
        : stream_(std::move(stream)) {}
    ~MixerAudioOutput() override { stream_->Close(); }

    std::size_t Push(const float* interleaved, std::size_t frames) override {
        return stream_->Push(interleaved, frames);
    }
    void Clear() override { stream_->Clear(); }
    void SetPaused(bool paused) override { stream_->SetPaused(paused); }
    std::int64_t PlayedFrames() const override { return stream_->PlayedFrames(); }

    audio::AudioStream& Stream() { return *stream_; }

  private:
    std::shared_ptr<audio::AudioStream> stream_;
};

inline VideoAudioOpener MixerAudioOpener(
    std::function<std::shared_ptr<audio::AudioStream>(int rate, int channels)> open) {
    return [open = std::move(open)](int rate, int channels) -> std::shared_ptr<VideoAudioOutput> {
        auto stream = open(rate, channels);
        if (!stream)
            return nullptr;
        return std::make_shared<MixerAudioOutput>(std::move(stream));
    };
}

}  // namespace engine::video
