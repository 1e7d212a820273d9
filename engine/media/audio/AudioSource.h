// The audio source component: a Source on a UI node, so templates can carry their music and
// voice players. It plays its clip on its channel of the mixer it was made with; it stops and
// gives its voice back when its node is destroyed (no end callback after that). Calls on a node
// that is being destroyed are logged and ignored.
//
// From a prefab (AudioSourceReader): `clipAddress` names the clip, which LoadAudioSourceClips
// resolves through the asset catalogue; `playOnAwake` then starts it. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/media/audio/Source.h"
#include "engine/ui/Component.h"

namespace engine::audio {

class AudioSource final : public ui::Component {
  public:
    AudioSource(ui::Node& owner, std::weak_ptr<Mixer> mixer,
                engine::audio::Channel channel = Channel::Sound);

    bool SetClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& Clip() const { return source_.Clip(); }

    bool Play();
    void Stop();
    void Pause();
    void UnPause();
    bool IsPlaying() const { return source_.IsPlaying(); }
    bool IsPaused() const { return source_.IsPaused(); }

    void SetLoop(bool loop) { source_.SetLoop(loop); }
    bool Loop() const { return source_.Loop(); }
    void SetVolume(float volume) { source_.SetVolume(volume); }
    float Volume() const { return source_.Volume(); }
    void SetMute(bool mute) { source_.SetMute(mute); }
    bool Mute() const { return source_.Mute(); }
    void SetChannel(engine::audio::Channel channel) { source_.SetChannel(channel); }
    engine::audio::Channel Channel() const { return source_.Channel(); }
    double Time() const { return source_.Time(); }
    void SetTime(double seconds) { source_.SetTime(seconds); }
    void OnEnd(std::function<void()> callback) { source_.OnEnd(std::move(callback)); }

    // Set by templates; resolved by LoadAudioSourceClips.
    std::string clipAddress;
    bool playOnAwake = false;

    std::unique_ptr<ui::Component> CloneFor(ui::Node& owner,
                                            const ui::NodeRemap& remap) const override;

  private:
    bool Usable(const char* action) const;

    Source source_;
};

}  // namespace engine::audio
