/*
 * Turns play, pause, seek and volume calls into submissions to a mixer voice. Setters change a
 * member first and then call Send, which packs the whole state through Params; without a voice
 * Send does nothing, and the next Play delivers the values. Play takes the voice, and ReleaseVoice
 * hands it back on Stop, on a clip change, on destruction and at the clip's end. The mixer is held
 * weakly, so methods lock it per call and handle its absence.
 */
#include "engine/media/audio/Source.h"

#include <cmath>

#include "engine/core/Log.h"

namespace engine::audio {

Source::Source(std::weak_ptr<Mixer> mixer, engine::audio::Channel channel)
    : mixer_(std::move(mixer)), channel_(channel) {}

Source::~Source() {
    Stop();
    if (auto mixer = mixer_.lock())
        mixer->Retire(std::move(converted_));
}

bool Source::SetClip(std::shared_ptr<const AudioClip> clip) {
    // The voice has to go first: its parameters point into the samples of converted_, which is
    // retired next.
    Stop();
    startFrame_ = 0;
    auto mixer = mixer_.lock();
    if (mixer)
        mixer->Retire(std::move(converted_));
    converted_ = nullptr;
    clip_ = nullptr;
    if (!clip)
        return true;
    if (!mixer) {
        log::Error("audio: clip \"{}\" set on a source whose mixer has gone", clip->address);
        return false;
    }
    converted_ = mixer->Prepare(clip);
    if (!converted_)
        return false;
    // Set only once conversion has succeeded, so clip_ and converted_ are both set or both null;
    // Play checks converted_ and then reads clip_->address.
    clip_ = std::move(clip);
    return true;
}

bool Source::Play() {
    auto mixer = mixer_.lock();
    if (!mixer) {
        log::Error("audio: a source played after its mixer has gone");
        return false;
    }
    if (!converted_) {
        log::Warning("audio: a source played without a clip");
        return false;
    }
    if (converted_->Frames() == 0) {
        log::Warning("audio: clip \"{}\" has no frames; nothing plays", clip_->address);
        return false;
    }
    if (voice_ < 0) {
        voice_ = mixer->AcquireVoice(*this);
        if (voice_ < 0) {
            log::Warning("audio: clip \"{}\" not played: all {} voices are in use", clip_->address,
                         mixer->Format().maxVoices);
            return false;
        }
    }
    state_ = State::Playing;
    // Taken only after a voice is held, so a Play that fails keeps the position from SetTime.
    std::int64_t start = startFrame_;
    startFrame_ = 0;
    Send(start);
    mixer->NotifyPlay(clip_->address, channel_);
    return true;
}

void Source::Stop() {
    ReleaseVoice();
    state_ = State::Stopped;
    startFrame_ = 0;
}

void Source::Pause() {
    if (state_ != State::Playing)
        return;
    state_ = State::Paused;
    // The voice stays held, so Resume needs no new one.
    Send();
}

void Source::Resume() {
    if (state_ != State::Paused)
        return;
    state_ = State::Playing;
    Send();
}

void Source::SetLoop(bool loop) {
    loop_ = loop;
    Send();
}

void Source::SetVolume(float volume) {
    volume_ = ClampVolume(volume);
    Send();
}

void Source::SetMute(bool mute) {
    mute_ = mute;
    Send();
}

void Source::SetChannel(engine::audio::Channel channel) {
    channel_ = channel;
    Send();
}

double Source::Time() const {
    auto mixer = mixer_.lock();
    if (!converted_ || !mixer)
        return 0;
    std::int64_t frame = startFrame_;
    if (voice_ >= 0)
        frame = mixer->VoicePosition(voice_).value_or(pendingFrame_);
    return static_cast<double>(frame) / converted_->frequency;
}

void Source::SetTime(double seconds) {
    if (!converted_)
        return;
    std::int64_t frames = static_cast<std::int64_t>(converted_->Frames());
    auto frame = static_cast<std::int64_t>(std::floor(seconds * converted_->frequency));
    // In a clip of 48000 frames at 48000 Hz, 0.5 s gives frame 24000, 2 s gives 47999 and -1 s
    // gives 0. The inner max keeps the bounds in order when there are no frames.
    frame = std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(frames - 1, 0));
    if (voice_ >= 0)
        Send(frame);
    else
        startFrame_ = frame;
}

void Source::VoiceEnded() {
    // The source is fully stopped before the callback runs, so a callback may call Play again and
    // nothing here undoes it.
    ReleaseVoice();
    state_ = State::Stopped;
    startFrame_ = 0;
    // A copy: the callback may replace itself or destroy this source.
    if (auto callback = onEnd_)
        callback();
}

Mixer::VoiceParams Source::Params() const {
    Mixer::VoiceParams p;
    p.pcm = converted_->samples.data();
    p.frames = static_cast<std::int64_t>(converted_->Frames());
    p.channels = converted_->channels;
    p.channel = channel_;
    p.gain = mute_ ? 0.0f : volume_;
    p.loop = loop_;
    p.playing = state_ == State::Playing;
    return p;
}

void Source::Send(std::optional<std::int64_t> position) {
    if (voice_ < 0)
        return;
    auto mixer = mixer_.lock();
    if (!mixer)
        return;
    if (position)
        pendingFrame_ = *position;
    mixer->SubmitVoice(voice_, Params(), position);
}

void Source::ReleaseVoice() {
    if (voice_ < 0)
        return;
    if (auto mixer = mixer_.lock())
        mixer->ReleaseVoice(voice_);
    voice_ = -1;
}

}  // namespace engine::audio
