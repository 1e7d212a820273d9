// The three-channel mixer (sound, music, voice): clip sources (Source) and pushed streams
// (AudioStream) on channels with a volume and a mute each, mixed into interleaved float frames
// of its MixerFormat. A device pulls it: the SDL device from its audio callback, the null device
// from the frame loop (AudioOutput picks one).
//
// Threads: everything is main-thread except Render, which one audio thread at a time calls.
// The main thread talks to the audio thread through a command queue: changes append a small
// command under a mutex; Render takes the whole queue with one swap when the mutex is free at
// once (otherwise at its next call), so it never waits for the main thread. Render allocates
// nothing and frees nothing: a clip's converted PCM is shared immutably and kept alive by the
// main thread until Render has taken the command that stopped using it.
//
// Events: Render only marks a voice as ended; Update (main thread, once a frame; AudioOutput
// calls it) delivers the end to its Source, which calls its end callback there.
//
// Observation: play listeners hear, on the main thread, every clip a Source starts (its address
// and channel), so tests and tools can tell what played without listening to the mix.
//
// Made as a std::shared_ptr (Create); sources hold it weakly, so a source that outlives its
// mixer logs and does nothing. Errors are return values and log lines.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/core/Lifetime.h"
#include "engine/media/audio/AudioStream.h"
#include "engine/media/audio/Channel.h"
#include "engine/media/audio/MixerFormat.h"
#include "engine/ui/ListenerList.h"

namespace engine::audio {

class Source;

class Mixer {
  public:
    static std::shared_ptr<Mixer> Create(MixerFormat format = {});
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    const MixerFormat& Format() const { return format_; }

    // Volume 0..1 (clamped) and mute of a channel; they scale every source and stream on it.
    void SetChannelVolume(Channel channel, float volume);
    float ChannelVolume(Channel channel) const;
    void SetChannelMute(Channel channel, bool mute);
    bool ChannelMute(Channel channel) const;

    // A stream that plays what is pushed into it on `channel`, holding up to `bufferSeconds`.
    // nullptr (logged) for a rate or channel count that is not positive, or when maxStreams are
    // open already.
    std::shared_ptr<AudioStream> OpenStream(Channel channel, int sampleRate, int channels,
                                            double bufferSeconds = 1.0);

    // `clip` at the mixer's rate (the same clip when it is already), converted once and shared
    // by every source of the same clip while any of them holds it. nullptr (logged) when it
    // cannot be converted.
    std::shared_ptr<const AudioClip> Prepare(const std::shared_ptr<const AudioClip>& clip);

    // Called whenever a Source on this mixer starts a clip (a Play that succeeded; not Resume),
    // inside that Play, until `owner` ends.
    using PlayListener = std::function<void(const std::string& clipAddress, Channel channel)>;
    void AddPlayListener(Lifetime& owner, PlayListener listener);

    // Main thread, once a frame: delivers ended voices to their sources, lets go of PCM and
    // streams the audio thread no longer uses.
    void Update();

    // Voices in use (playing or paused).
    int ActiveVoices() const { return activeVoices_; }
    int OpenStreams() const;

    // The audio thread: the next `frames` frames of the mix into `out` (frames × channels
    // floats, overwritten, each sample within [-1, 1]).
    void Render(float* out, std::size_t frames);

  private:
    friend class Source;

    // What the audio thread needs of a voice, sent whole on every change.
    struct VoiceParams {
        const float* pcm = nullptr;
        std::int64_t frames = 0;
        int channels = 1;
        Channel channel = Channel::Sound;
        float gain = 1;  // the source's volume, 0 when muted
        bool loop = false;
        bool playing = false;
    };
    struct Command {
        enum class Kind : std::uint8_t { Voice, Release, AttachStream, DetachStream };
        Kind kind = Kind::Voice;
        bool setPosition = false;
        std::uint32_t slot = 0;
        std::uint32_t epoch = 0;
        std::int64_t position = 0;
        std::uint64_t seq = 0;
        VoiceParams params;
        AudioStream::State* stream = nullptr;
    };
    // The audio thread's own copy of a voice.
    struct Voice {
        VoiceParams params;
        std::uint32_t epoch = 0;
        std::int64_t position = 0;
    };
    // The main thread's record of a voice slot.
    struct Slot {
        Source* owner = nullptr;
        std::uint32_t epoch = 0;
    };
    struct Retired {
        std::uint64_t seq;
        std::shared_ptr<const void> keep;
    };
    struct Prepared {
        std::weak_ptr<const AudioClip> original;
        std::weak_ptr<const AudioClip> converted;
    };

    explicit Mixer(MixerFormat format);

    // For Source (main thread). A voice id is a slot index; -1 when every slot is in use.
    int AcquireVoice(Source& owner);
    // `position` set: the voice starts a new epoch there (play, seek).
    void SubmitVoice(int voice, const VoiceParams& params, std::optional<std::int64_t> position);
    void ReleaseVoice(int voice);
    // The voice's position as the audio thread last reported it for the latest epoch.
    std::optional<std::int64_t> VoicePosition(int voice) const;
    // Kept until the audio thread has taken every command sent so far.
    void Retire(std::shared_ptr<const void> keep);
    void NotifyPlay(const std::string& clipAddress, Channel channel);

    void Submit(Command command);
    void ApplyCommands();
    void Apply(const Command& command);
    void MixVoice(int index, float* out, std::size_t frames, const float* channelGains);
    void UpdateChannelGain(Channel channel);

    const MixerFormat format_;

    // Main thread.
    std::array<float, kChannelCount> channelVolume_{1, 1, 1};
    std::array<bool, kChannelCount> channelMute_{false, false, false};
    std::vector<Slot> slots_;
    std::vector<int> freeSlots_;
    int activeVoices_ = 0;
    std::vector<std::shared_ptr<AudioStream>> streams_;
    std::vector<Retired> retired_;
    std::vector<Prepared> prepared_;
    std::uint64_t submittedSeq_ = 0;
    ui::ListenerList<const std::string&, Channel> playListeners_;

    // Shared.
    std::mutex commandMutex_;
    std::vector<Command> pending_;  // filled by the main thread under commandMutex_
    std::array<std::atomic<float>, kChannelCount> channelGain_;
    std::atomic<std::uint64_t> appliedSeq_{0};
    // Per slot: (epoch << 40) | position, and the epoch at which the voice last ended.
    std::unique_ptr<std::atomic<std::uint64_t>[]> reported_;
    std::unique_ptr<std::atomic<std::uint32_t>[]> ended_;

    // Audio thread.
    std::vector<Command> applying_;
    std::vector<Voice> voices_;
    std::vector<AudioStream::State*> liveStreams_;
};

}  // namespace engine::audio
