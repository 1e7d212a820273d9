// A clip player on a mixer channel, the engine's audio source: clip, play from the start, stop,
// pause and resume where it was, loop, volume and mute (applied before the channel's), the
// position in seconds, and an end callback. Main thread only.
//
// The clip is converted to the mixer's rate when it is set (shared with other sources of the
// same clip). A source takes one of the mixer's voices while it plays or is paused and gives it
// back when it stops or ends.
//
// End: when a play that does not loop reaches the clip's end, the source stops and its end
// callback runs once, on the main thread, in the frame whose audio played the last sample (with
// the null device; with a real device, the frame after the audio callback that played it).
// Stop and a new Play do not call it.
//
// Errors: Play returns false and logs when there is nothing to play (no clip, a clip without
// frames, the mixer gone, every voice busy). Nothing throws.
#pragma once

#include <functional>
#include <memory>

#include "engine/assets/AudioClip.h"
#include "engine/media/audio/Channel.h"
#include "engine/media/audio/Mixer.h"

namespace engine::audio {

class Source {
  public:
    explicit Source(std::weak_ptr<Mixer> mixer, engine::audio::Channel channel = Channel::Sound);
    ~Source();
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Stops, then holds `clip` (nullptr clears it). False (logged) when it cannot be converted;
    // the source then has no clip.
    bool SetClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& Clip() const { return clip_; }

    bool Play();  // from the start, or from SetTime's position when set while stopped
    void Stop();
    void Pause();
    void Resume();
    bool IsPlaying() const { return state_ == State::Playing; }
    bool IsPaused() const { return state_ == State::Paused; }

    void SetLoop(bool loop);
    bool Loop() const { return loop_; }
    void SetVolume(float volume);  // 0..1, clamped
    float Volume() const { return volume_; }
    void SetMute(bool mute);
    bool Mute() const { return mute_; }
    void SetChannel(engine::audio::Channel channel);
    engine::audio::Channel Channel() const { return channel_; }

    // Seconds into the clip: where the mixer is while playing or paused, else where the next
    // Play starts (0 after Stop and after the end).
    double Time() const;
    void SetTime(double seconds);

    void OnEnd(std::function<void()> callback) { onEnd_ = std::move(callback); }

    const std::weak_ptr<Mixer>& MixerHandle() const { return mixer_; }

  private:
    friend class Mixer;
    enum class State { Stopped, Playing, Paused };

    // From Mixer::Update.
    void VoiceEnded();
    Mixer::VoiceParams Params() const;
    void Send(std::optional<std::int64_t> position = std::nullopt);
    void ReleaseVoice();

    std::weak_ptr<Mixer> mixer_;
    std::shared_ptr<const AudioClip> clip_;
    std::shared_ptr<const AudioClip> converted_;
    engine::audio::Channel channel_;
    bool loop_ = false;
    bool mute_ = false;
    float volume_ = 1;
    State state_ = State::Stopped;
    int voice_ = -1;
    std::int64_t startFrame_ = 0;    // where the next Play starts
    std::int64_t pendingFrame_ = 0;  // where the last play or seek put the voice
    std::function<void()> onEnd_;
};

}  // namespace engine::audio
