/*
 * Joins main-thread bookkeeping (slots, open streams, channel settings) to the voices and stream
 * pointers that the audio callback works on. Changes to voices and streams travel as numbered
 * commands in a locked queue, which Render applies before it mixes a buffer; channel gains go
 * through atomics. Back come each voice's position and end, tagged with an epoch that exposes
 * stale reports, and the number of the last command applied. Update, on the main thread, turns
 * those into end callbacks and frees retired objects.
 */
#include "engine/media/audio/Mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/media/audio/AudioStreamState.h"
#include "engine/media/audio/MixKernels.h"
#include "engine/media/audio/Resampler.h"
#include "engine/media/audio/Source.h"

namespace engine::audio {

namespace {

// Position and epoch share one 64-bit word, so a single atomic load yields a pair that belongs
// together: 40 bits of position below 24 bits of epoch.
constexpr int kPositionBits = 40;
constexpr std::uint64_t kPositionMask = (std::uint64_t{1} << kPositionBits) - 1;
constexpr std::uint32_t kEpochMask = (1u << 24) - 1;

// Epoch 3 at position 5 becomes 3 × 2^40 + 5. Only the epoch's low 24 bits survive, so a reader
// must mask its own epoch before comparing.
std::uint64_t Pack(std::uint32_t epoch, std::int64_t position) {
    return (static_cast<std::uint64_t>(epoch & kEpochMask) << kPositionBits) |
           (static_cast<std::uint64_t>(position) & kPositionMask);
}

// Commands a frame usually sends; more just grow the queue on the main thread.
constexpr std::size_t kCommandReserve = 1024;

}  // namespace

std::shared_ptr<Mixer> Mixer::Create(MixerFormat format) {
    if (format.sampleRate <= 0 || format.channels <= 0) {
        log::Error("audio: a mixer of {} Hz × {} channels is not possible; using 48000 Hz stereo",
                   format.sampleRate, format.channels);
        format.sampleRate = 48000;
        format.channels = 2;
    }
    // At least one voice and one stream, whatever was asked for.
    format.maxVoices = std::max(format.maxVoices, 1);
    format.maxStreams = std::max(format.maxStreams, 1);
    return std::shared_ptr<Mixer>(new Mixer(format));
}

Mixer::Mixer(MixerFormat format)
    : format_(format),
      slots_(format.maxVoices),
      streams_(format.maxStreams),
      reported_(new std::atomic<std::uint64_t>[format.maxVoices]),
      ended_(new std::atomic<std::uint32_t>[format.maxVoices]),
      voices_(format.maxVoices),
      liveStreams_(format.maxStreams, nullptr) {
    // Counts down so that the free list, taken from its back, gives out slot 0 first.
    for (int i = format.maxVoices - 1; i >= 0; --i) {
        freeSlots_.push_back(i);
        reported_[i].store(0);
        ended_[i].store(0);
    }
    for (auto& gain : channelGain_)
        gain.store(1.0f);
    // Both are reserved because ApplyCommands swaps them, and each serves in turn as the queue.
    pending_.reserve(kCommandReserve);
    applying_.reserve(kCommandReserve);
}

Mixer::~Mixer() {
    // Sources that outlive the mixer find it gone through their weak reference; their slots'
    // back pointers are not used again.
}

void Mixer::SetChannelVolume(Channel channel, float volume) {
    channelVolume_[static_cast<int>(channel)] = ClampVolume(volume);
    UpdateChannelGain(channel);
}

float Mixer::ChannelVolume(Channel channel) const {
    return channelVolume_[static_cast<int>(channel)];
}

void Mixer::SetChannelMute(Channel channel, bool mute) {
    channelMute_[static_cast<int>(channel)] = mute;
    UpdateChannelGain(channel);
}

bool Mixer::ChannelMute(Channel channel) const {
    return channelMute_[static_cast<int>(channel)];
}

// Mute and volume are kept apart, so unmuting brings the volume back; the audio thread sees only
// the combined value.
void Mixer::UpdateChannelGain(Channel channel) {
    int i = static_cast<int>(channel);
    channelGain_[i].store(channelMute_[i] ? 0.0f : channelVolume_[i], std::memory_order_relaxed);
}

std::shared_ptr<AudioStream> Mixer::OpenStream(Channel channel, int sampleRate, int channels,
                                               double bufferSeconds) {
    if (sampleRate <= 0 || channels <= 0 || !(bufferSeconds > 0)) {
        log::Error("audio: cannot open a stream of {} Hz × {} channels, {} s buffer", sampleRate,
                   channels, bufferSeconds);
        return nullptr;
    }
    auto slot = std::find(streams_.begin(), streams_.end(), nullptr);
    if (slot == streams_.end()) {
        log::Error("audio: cannot open a stream: all {} streams are open", format_.maxStreams);
        return nullptr;
    }
    // The ring holds converted frames, so its size follows the mixer's rate: 0.5 s at 48000 Hz is
    // 24,000 frames, whatever the stream's rate.
    auto capacity = static_cast<std::size_t>(std::ceil(bufferSeconds * format_.sampleRate));
    auto state =
        std::make_unique<AudioStream::State>(channel, sampleRate, channels, format_.sampleRate,
                                             format_.channels, std::max<std::size_t>(capacity, 1));
    // The same condition as in the State constructor, so a missing resampler counts as a failure
    // only where one is needed.
    bool needsConversion = sampleRate != format_.sampleRate ||
                           ConvertedChannels(channels, format_.channels) != channels;
    if (needsConversion && !state->resampler) {
        log::Error("audio: cannot open a stream of {} Hz × {} channels", sampleRate, channels);
        return nullptr;
    }
    auto stream = std::make_shared<AudioStream>(std::move(state));
    *slot = stream;
    Command command;
    command.kind = Command::Kind::AttachStream;
    command.slot = static_cast<std::uint32_t>(slot - streams_.begin());
    // The audio thread gets a bare pointer; streams_, and later retired_, keep the object alive
    // until the detach has been applied.
    command.stream = &stream->Internal();
    Submit(command);
    return stream;
}

int Mixer::OpenStreams() const {
    return static_cast<int>(std::count_if(streams_.begin(), streams_.end(),
                                          [](const auto& s) { return s != nullptr; }));
}

std::shared_ptr<const AudioClip> Mixer::Prepare(const std::shared_ptr<const AudioClip>& clip) {
    if (!clip)
        return nullptr;
    if (clip->frequency == format_.sampleRate &&
        ConvertedChannels(clip->channels, format_.channels) == clip->channels)
        return clip;
    // The cache holds weak references and keeps no clip alive. An entry is of use only while both
    // its original and its conversion exist, so sources share a conversion for as long as
    // something holds it.
    std::erase_if(prepared_,
                  [](const Prepared& p) { return p.original.expired() || p.converted.expired(); });
    for (const Prepared& p : prepared_) {
        if (p.original.lock() == clip) {
            if (auto converted = p.converted.lock())
                return converted;
        }
    }
    auto converted = ConvertClip(*clip, format_.sampleRate, format_.channels);
    if (converted)
        prepared_.push_back({clip, converted});
    return converted;
}

// Returns -1 when every voice is taken. Raising the epoch keeps reports left by the slot's
// previous owner from matching the new one.
int Mixer::AcquireVoice(Source& owner) {
    if (freeSlots_.empty())
        return -1;
    int voice = freeSlots_.back();
    freeSlots_.pop_back();
    slots_[voice].owner = &owner;
    ++slots_[voice].epoch;
    ++activeVoices_;
    return voice;
}

void Mixer::SubmitVoice(int voice, const VoiceParams& params,
                        std::optional<std::int64_t> position) {
    Slot& slot = slots_[voice];
    Command command;
    command.kind = Command::Kind::Voice;
    command.slot = static_cast<std::uint32_t>(voice);
    // A jump starts a new epoch, so a position or an end reported from before it no longer
    // matches. A change of parameters alone keeps the epoch and the running position.
    if (position) {
        ++slot.epoch;
        command.setPosition = true;
        command.position = *position;
    }
    command.epoch = slot.epoch;
    command.params = params;
    Submit(command);
}

// The release is queued before the slot becomes free, so the next owner's commands come after it
// and are not wiped by it.
void Mixer::ReleaseVoice(int voice) {
    Command command;
    command.kind = Command::Kind::Release;
    command.slot = static_cast<std::uint32_t>(voice);
    Submit(command);
    slots_[voice].owner = nullptr;
    ++slots_[voice].epoch;
    freeSlots_.push_back(voice);
    --activeVoices_;
}

std::optional<std::int64_t> Mixer::VoicePosition(int voice) const {
    std::uint64_t packed = reported_[voice].load(std::memory_order_acquire);
    // Empty until the audio thread has applied the slot's latest jump; an older position is not
    // passed off as the new one.
    if ((packed >> kPositionBits) != (slots_[voice].epoch & kEpochMask))
        return std::nullopt;
    return static_cast<std::int64_t>(packed & kPositionMask);
}

// Holds an object until the audio thread has applied every command submitted so far. The command
// that makes it let go must therefore be submitted first.
void Mixer::Retire(std::shared_ptr<const void> keep) {
    if (keep)
        retired_.push_back({submittedSeq_, std::move(keep)});
}

void Mixer::AddPlayListener(Lifetime& owner, PlayListener listener) {
    playListeners_.Add(owner, std::move(listener));
}

void Mixer::NotifyPlay(const std::string& clipAddress, Channel channel) {
    playListeners_.Invoke(clipAddress, channel);
}

void Mixer::Submit(Command command) {
    std::lock_guard lock(commandMutex_);
    // Numbered under the lock, so queue order and sequence order agree.
    command.seq = ++submittedSeq_;
    pending_.push_back(command);
}

void Mixer::Update() {
    // Ended voices. A callback may stop, start or destroy any source, so each slot is read
    // afresh.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Source* owner = slots_[i].owner;
        // The end mark is not cleared; it stops matching once the slot's epoch moves on.
        if (owner && ended_[i].load(std::memory_order_acquire) == slots_[i].epoch)
            owner->VoiceEnded();
    }
    // Streams nobody else holds, or closed.
    for (std::size_t i = 0; i < streams_.size(); ++i) {
        auto& stream = streams_[i];
        // A count of one means that only streams_ still holds the stream.
        if (stream && (stream.use_count() == 1 || stream->Closed())) {
            Command command;
            command.kind = Command::Kind::DetachStream;
            command.slot = static_cast<std::uint32_t>(i);
            // Detach comes before Retire so that the stamp covers it: if the detach is command 41,
            // the stream is kept until command 41 has been applied.
            Submit(command);
            Retire(std::move(stream));
            stream = nullptr;
        }
    }
    // The acquire pairs with the release in ApplyCommands: once a number is seen here, the effects
    // of the commands up to it are in place.
    std::uint64_t applied = appliedSeq_.load(std::memory_order_acquire);
    std::erase_if(retired_, [applied](const Retired& r) { return r.seq <= applied; });
}

void Mixer::ApplyCommands() {
    {
        // Only tries the lock: if the main thread holds it, the commands wait for the next buffer
        // and the callback does not stall.
        std::unique_lock lock(commandMutex_, std::try_to_lock);
        if (!lock.owns_lock() || pending_.empty())
            return;
        pending_.swap(applying_);
    }
    for (const Command& command : applying_)
        Apply(command);
    // Published after the whole batch, whose last command has the highest number. The early return
    // above ensures that the batch is not empty.
    appliedSeq_.store(applying_.back().seq, std::memory_order_release);
    applying_.clear();
}

void Mixer::Apply(const Command& command) {
    switch (command.kind) {
        case Command::Kind::Voice: {
            Voice& voice = voices_[command.slot];
            voice.params = command.params;
            voice.epoch = command.epoch;
            if (command.setPosition)
                voice.position = command.position;
            // Reported at once, because MixVoice returns early for a voice that is not playing and
            // its new position would otherwise never show.
            reported_[command.slot].store(Pack(voice.epoch, voice.position),
                                          std::memory_order_release);
            break;
        }
        case Command::Kind::Release:
            voices_[command.slot] = Voice{};
            break;
        case Command::Kind::AttachStream:
            liveStreams_[command.slot] = command.stream;
            break;
        case Command::Kind::DetachStream:
            liveStreams_[command.slot] = nullptr;
            break;
    }
}

void Mixer::Render(float* out, std::size_t frames) {
    ApplyCommands();
    const int channels = format_.channels;
    std::fill(out, out + frames * channels, 0.0f);
    // Read once per buffer, so all voices and streams in it are mixed at the same channel levels.
    float gains[kChannelCount];
    for (int c = 0; c < kChannelCount; ++c)
        gains[c] = channelGain_[c].load(std::memory_order_relaxed);
    for (int i = 0; i < format_.maxVoices; ++i)
        MixVoice(i, out, frames, gains);
    for (AudioStream::State* stream : liveStreams_) {
        if (stream)
            stream->Mix(out, frames, gains[static_cast<int>(stream->channel)]);
    }
    // Clamping waits for the full sum: two samples of 0.8 add up to 1.6 and go out as 1.0.
    for (std::size_t i = 0; i < frames * channels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void Mixer::MixVoice(int index, float* out, std::size_t frames, const float* channelGains) {
    Voice& voice = voices_[index];
    const VoiceParams& p = voice.params;
    // The check on p.frames also protects the loop below, which would spin forever on an empty
    // looping clip.
    if (!p.playing || p.pcm == nullptr || p.frames <= 0)
        return;
    const int outChannels = format_.channels;
    const float gain = p.gain * channelGains[static_cast<int>(p.channel)];
    std::size_t done = 0;
    // Each pass runs to the end of the buffer or of the clip. A looping clip of 1000 frames at
    // position 900 fills a 256-frame buffer with 100 frames, wraps, adds 156 and stops at position
    // 156.
    while (done < frames) {
        if (voice.position >= p.frames) {
            if (!p.loop)
                break;
            voice.position = 0;
        }
        std::size_t n = std::min<std::size_t>(frames - done,
                                              static_cast<std::size_t>(p.frames - voice.position));
        // A silent voice skips the mixing but still advances, so it is in the right place when it
        // is heard again.
        if (gain != 0.0f) {
            float* target = out + done * outChannels;
            // Mono is spread over the outputs; other clips are read with the output's channel
            // count as stride, the layout Prepare converts to.
            if (p.channels == 1)
                AddMonoSpread(target, p.pcm + voice.position, n, outChannels, gain);
            else
                AddScaled(target, p.pcm + voice.position * outChannels, n * outChannels, gain);
        }
        voice.position += static_cast<std::int64_t>(n);
        done += n;
    }
    // The end is marked in the buffer that plays the last frame.
    if (voice.position >= p.frames) {
        if (p.loop) {
            // Wraps now, so the position reported below is never the clip's length.
            voice.position = 0;
        } else {
            // This is the audio thread's own copy, so the voice stays quiet until a new command
            // arrives. The mark carries the epoch, which lets Update ignore an end that a restart
            // has overtaken.
            voice.params.playing = false;
            ended_[index].store(voice.epoch, std::memory_order_release);
        }
    }
    reported_[index].store(Pack(voice.epoch, voice.position), std::memory_order_release);
}

}  // namespace engine::audio
