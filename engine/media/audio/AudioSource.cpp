/*
 * Wraps a Source as a node component: SetClip, Play and UnPause first check that the owner is not
 * being destroyed, while Stop and Pause go straight through.
 */
#include "engine/media/audio/AudioSource.h"

#include "engine/core/Log.h"
#include "engine/ui/Node.h"

namespace engine::audio {

AudioSource::AudioSource(ui::Node& owner, std::weak_ptr<Mixer> mixer,
                         engine::audio::Channel channel)
    : Component(owner), source_(std::move(mixer), channel) {}

bool AudioSource::Usable(const char* action) const {
    if (!Owner().IsDestroyed())
        return true;
    log::Warning("audio: {} on the audio source of \"{}\", which is being destroyed; ignored",
                 action, Owner().Path());
    return false;
}

bool AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
    // When the owner is being destroyed, the short circuit leaves the source untouched and the
    // caller gets false.
    return Usable("SetClip") && source_.SetClip(std::move(clip));
}

bool AudioSource::Play() {
    return Usable("Play") && source_.Play();
}

void AudioSource::Stop() {
    source_.Stop();
}

void AudioSource::Pause() {
    source_.Pause();
}

void AudioSource::UnPause() {
    if (Usable("UnPause"))
        source_.Resume();
}

// Copies settings, not playback: the clone gets its own Source on the same mixer and channel and
// shares the clip, but play state, position and the end callback are not carried over.
std::unique_ptr<ui::Component> AudioSource::CloneFor(ui::Node& owner, const ui::NodeRemap&) const {
    auto copy = std::make_unique<AudioSource>(owner, source_.MixerHandle(), source_.Channel());
    CopyBaseTo(*copy);
    copy->source_.SetClip(source_.Clip());
    copy->source_.SetLoop(source_.Loop());
    copy->source_.SetVolume(source_.Volume());
    copy->source_.SetMute(source_.Mute());
    copy->clipAddress = clipAddress;
    copy->playOnAwake = playOnAwake;
    return copy;
}

}  // namespace engine::audio
