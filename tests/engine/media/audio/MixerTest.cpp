// The mixer and its clip sources, heard through the recording null device on the frame clock:
// what plays, from which output frame, at what level, and when each source's end arrives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/media/audio/Source.h"
#include "tests/engine/media/audio/AudioTestKit.h"

namespace engine::audio::test {
namespace {

// Plays clips through Source objects into a mixer whose output is recorded, then checks the
// recorded samples, the reported times and the end events. A test commands its sources, steps the
// frame loop, and reads back what those steps rendered; one step renders kPerFrame output frames,
// so positions are mostly written as multiples of it. Commands given between two steps are
// expected to be heard from the first frame of the next step. Sources hold only a weak reference
// to the mixer, which lets one test destroy the mixer under a living source. Tests of refusals
// capture the log and look for the message as well as the false result.
constexpr int kRate = NullRig::kRate;
constexpr int kPerFrame = NullRig::kPerFrame;

// Expects output frames [from, from + clip frames) to be clip × gain (mono on both channels,
// stereo channel by channel) and returns how many samples differed.
int CompareWithClip(NullRig& rig, const AudioClip& clip, std::int64_t from, float gain,
                    std::int64_t clipOffset = 0, std::int64_t count = -1) {
    // Counts samples, not frames, so a wrong stereo frame adds 2. The caller must already have
    // rendered from + frames output frames, because rig.at() indexes the recording without a
    // bounds check.
    int wrong = 0;
    // A negative count means the whole clip; 0 compares nothing and returns 0.
    std::int64_t frames = count >= 0 ? count : static_cast<std::int64_t>(clip.Frames());
    for (std::int64_t n = 0; n < frames; ++n) {
        // Wrapping lets one call follow a looping clip through several passes: with a clip of 1000
        // frames and no offset, output frame 1000 is compared with clip frame 0 again.
        std::int64_t source = (clipOffset + n) % static_cast<std::int64_t>(clip.Frames());
        for (int c = 0; c < 2; ++c) {
            float expected =
                clip.samples[source * clip.channels + (clip.channels == 1 ? 0 : c)] * gain;
            if (std::fabs(rig.at(from + n, c) - expected) > 1e-6f)
                ++wrong;
        }
    }
    return wrong;
}

// The 12000 frames fill 15 steps. With Play after step 3 the clip covers output frames 2400 to
// 14399, and the 20 steps that follow leave frames 14400 to 18399 to show the silence after it.
TEST(AudioMixer, AClipPlaysFromTheFrameOfPlayAtItsVolumeThenSilence) {
    NullRig rig;
    auto clip = SineClip(kRate, 1, 12000);
    Source source(rig.weak());
    ASSERT_TRUE(source.SetClip(clip));
    source.SetVolume(0.5f);
    rig.Step(3);
    ASSERT_TRUE(source.Play());
    EXPECT_TRUE(source.IsPlaying());
    rig.Step(20);

    ASSERT_EQ(rig.rendered(), 23 * kPerFrame);
    EXPECT_EQ(rig.Peak(0, 3 * kPerFrame), 0.0f) << "nothing before Play";
    EXPECT_EQ(CompareWithClip(rig, *clip, 3 * kPerFrame, 0.5f), 0);
    EXPECT_EQ(rig.Peak(3 * kPerFrame + 12000, rig.rendered()), 0.0f) << "nothing after the end";
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Time(), 0.0);
}

TEST(AudioMixer, TheEndEventArrivesOnceInTheFrameThatPlayedTheLastFrame) {
    struct Case {
        std::int64_t frames;
        int expectedFrame;  // loop frames after Play
    };
    // The expected step is the frame count divided by 800, rounded up: 800 frames still end in
    // step 1, 801 need step 2, and 10001 (12.5 steps) end in step 13.
    for (Case c : {Case{1, 1}, Case{800, 1}, Case{801, 2}, Case{10001, 13}, Case{12000, 15}}) {
        SCOPED_TRACE(c.frames);
        NullRig rig;
        Source source(rig.weak());
        ASSERT_TRUE(source.SetClip(ConstantClip(kRate, c.frames, 0.25f)));
        rig.Step(2);
        std::vector<int> ends;
        int frame = 0;
        // The callback reads the counter by reference at the moment it runs, so the loop below has
        // to advance this same variable and not declare its own.
        source.OnEnd([&] { ends.push_back(frame); });
        ASSERT_TRUE(source.Play());
        // The 30 extra steps give a repeated end event time to show up; it would add a second
        // entry to ends.
        for (frame = 1; frame <= c.expectedFrame + 30; ++frame)
            rig.Step();
        EXPECT_EQ(ends, std::vector<int>{c.expectedFrame});
        EXPECT_EQ(rig.mixer().ActiveVoices(), 0) << "an ended source gives its voice back";
    }
}

// The two sources run one after the other on the same recording: the stopped one uses steps 1 to
// 10, the paused one the steps after that. The stereo clip is long enough that neither reaches its
// end.
TEST(AudioMixer, StopSilencesAtOnceAndPauseResumesWhereItWas) {
    NullRig rig;
    auto clip = SineClip(kRate, 2, 48000);
    Source stopped(rig.weak());
    Source paused(rig.weak(), Channel::Voice);
    bool ended = false;
    stopped.OnEnd([&] { ended = true; });
    ASSERT_TRUE(stopped.SetClip(clip));
    ASSERT_TRUE(paused.SetClip(clip));
    paused.SetVolume(0.5f);

    // Stop: silent from the next frame on, no end event, and a Time of 0.
    ASSERT_TRUE(stopped.Play());
    rig.Step(5);
    stopped.Stop();
    rig.Step(5);
    EXPECT_EQ(CompareWithClip(rig, *clip, 0, 1.0f, 0, 5 * kPerFrame), 0);
    EXPECT_EQ(rig.Peak(5 * kPerFrame, 10 * kPerFrame), 0.0f);
    EXPECT_FALSE(stopped.IsPlaying());
    EXPECT_FALSE(ended);
    EXPECT_EQ(stopped.Time(), 0.0);

    // Pause: silent while paused, Time held; Resume goes on with the very next frame of the clip.
    ASSERT_TRUE(paused.Play());
    rig.Step(4);
    paused.Pause();
    EXPECT_TRUE(paused.IsPaused());
    rig.Step(6);
    // Four steps were mixed before the pause, so Time stays at 3200 / 48000 s although six more
    // steps have passed.
    EXPECT_DOUBLE_EQ(paused.Time(), 4.0 * kPerFrame / kRate);
    paused.Resume();
    rig.Step(3);
    // The first ten steps belong to the stopped source, so the paused one starts at output frame
    // 8000.
    std::int64_t start = 10 * kPerFrame;
    EXPECT_EQ(CompareWithClip(rig, *clip, start, 0.5f, 0, 4 * kPerFrame), 0);
    EXPECT_EQ(rig.Peak(start + 4 * kPerFrame, start + 10 * kPerFrame), 0.0f);
    // The clip is heard again from output frame 16000, but from clip frame 3200: the output moved
    // on by ten steps, the clip only by four.
    EXPECT_EQ(
        CompareWithClip(rig, *clip, start + 10 * kPerFrame, 0.5f, 4 * kPerFrame, 3 * kPerFrame), 0);
    EXPECT_DOUBLE_EQ(paused.Time(), 7.0 * kPerFrame / kRate);
}

TEST(AudioMixer, ALoopWrapsWithoutAGapAndNeverEnds) {
    NullRig rig;
    // 1000 is not a multiple of 800, so the wrap falls inside a step, first at output frame 1000
    // in the second one. A gap there would shift all later samples and fail the comparison.
    auto clip = SineClip(kRate, 1, 1000, 300);
    Source source(rig.weak());
    int ends = 0;
    source.OnEnd([&] { ++ends; });
    ASSERT_TRUE(source.SetClip(clip));
    source.SetLoop(true);
    ASSERT_TRUE(source.Play());
    rig.Step(10);
    EXPECT_EQ(CompareWithClip(rig, *clip, 0, 1.0f, 0, 10 * kPerFrame), 0);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(source.IsPlaying());
    // 8000 output frames are exactly 8 passes, so the expected time is 0: Time is the position
    // within the pass, not the total played.
    EXPECT_DOUBLE_EQ(source.Time(), (10 * kPerFrame % 1000) / double(kRate));

    // Loop off while playing: this pass is the last, and it ends.
    source.SetLoop(false);
    rig.Step(2);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(rig.Peak(10 * kPerFrame + 1000, 12 * kPerFrame), 0.0f);
}

TEST(AudioMixer, ChannelAndSourceVolumesAndMutesMultiply) {
    struct Case {
        const char* name;
        Channel channel;
        float channelVolume;
        bool channelMute;
        float sourceVolume;
        bool sourceMute;
        float expected;  // level of a 0.5 constant clip
    };
    const Case cases[] = {
        {"sound at full", Channel::Sound, 1, false, 1, false, 0.5f},
        {"music channel at 0.4", Channel::Music, 0.4f, false, 1, false, 0.2f},
        {"voice channel 0.5, source 0.5", Channel::Voice, 0.5f, false, 0.5f, false, 0.125f},
        {"channel muted", Channel::Music, 1, true, 1, false, 0},
        {"source muted", Channel::Sound, 1, false, 1, true, 0},
        {"volume above 1 is 1", Channel::Voice, 3, false, 7, false, 0.5f},
        {"negative volume is 0", Channel::Sound, -1, false, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NullRig rig;
        // The other channels are set to something else, to show that only its own counts.
        for (int i = 0; i < kChannelCount; ++i) {
            rig.mixer().SetChannelVolume(static_cast<Channel>(i), 0.1f);
            rig.mixer().SetChannelMute(static_cast<Channel>(i), true);
        }
        // This has to follow the loop, which also quietened and muted the channel under test.
        rig.mixer().SetChannelVolume(c.channel, c.channelVolume);
        rig.mixer().SetChannelMute(c.channel, c.channelMute);
        Source source(rig.weak(), c.channel);
        // One second of sound outlasts the two steps, so a level of 0 can only come from a volume
        // or a mute, not from the clip ending.
        ASSERT_TRUE(source.SetClip(ConstantClip(kRate, kRate, 0.5f)));
        source.SetVolume(c.sourceVolume);
        source.SetMute(c.sourceMute);
        ASSERT_TRUE(source.Play());
        rig.Step(2);
        // The first left sample and the last right sample together show that the level holds from
        // the very start to the end of both steps, on both sides.
        EXPECT_NEAR(rig.at(0, 0), c.expected, 1e-6);
        EXPECT_NEAR(rig.at(2 * kPerFrame - 1, 1), c.expected, 1e-6);
        EXPECT_DOUBLE_EQ(source.Time(), 2.0 * kPerFrame / kRate) << "a muted source goes on";
    }
}

TEST(AudioMixer, AChannelChangeReachesPlayingSourcesAtTheNextFrame) {
    NullRig rig;
    Source music(rig.weak(), Channel::Music);
    Source sound(rig.weak(), Channel::Sound);
    ASSERT_TRUE(music.SetClip(ConstantClip(kRate, kRate, 0.25f)));
    ASSERT_TRUE(sound.SetClip(ConstantClip(kRate, kRate, 0.125f)));
    ASSERT_TRUE(music.Play());
    ASSERT_TRUE(sound.Play());
    rig.Step();
    rig.mixer().SetChannelVolume(Channel::Music, 0.5f);
    rig.Step();
    rig.mixer().SetChannelMute(Channel::Sound, true);
    rig.Step();
    rig.mixer().SetChannelMute(Channel::Sound, false);
    rig.Step();
    // Music plus sound, step by step: 0.25 + 0.125, then 0.125 + 0.125 with music halved, then
    // 0.125 alone with sound muted, then 0.25 again.
    const float expected[] = {0.375f, 0.25f, 0.125f, 0.25f};
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_NEAR(rig.at(frame * kPerFrame, 0), expected[frame], 1e-6) << frame;
        // Checking the last frame of each step as well as the first shows that a change applies to
        // the whole step.
        EXPECT_NEAR(rig.at(frame * kPerFrame + kPerFrame - 1, 1), expected[frame], 1e-6) << frame;
    }
}

TEST(AudioMixer, ManySourcesAddUpAndTheSumIsHeldWithinFullScale) {
    NullRig rig;
    std::vector<std::unique_ptr<Source>> sources;
    auto quiet = ConstantClip(kRate, kRate, 0.01f);
    for (int i = 0; i < 32; ++i) {
        sources.push_back(std::make_unique<Source>(rig.weak()));
        ASSERT_TRUE(sources.back()->SetClip(quiet));
        ASSERT_TRUE(sources.back()->Play());
    }
    rig.Step();
    // 32 × 0.01 = 0.32. The tolerance is wider than elsewhere because 32 float additions gather
    // rounding error.
    EXPECT_NEAR(rig.at(kPerFrame / 2, 0), 0.32f, 1e-5);
    EXPECT_EQ(rig.mixer().ActiveVoices(), 32);

    auto loud = ConstantClip(kRate, kRate, 0.9f);
    Source a(rig.weak()), b(rig.weak());
    ASSERT_TRUE(a.SetClip(loud));
    ASSERT_TRUE(b.SetClip(loud));
    ASSERT_TRUE(a.Play());
    ASSERT_TRUE(b.Play());
    rig.Step();
    // The quiet sources still play, so the plain sum would be 0.32 + 2 × 0.9 = 2.12; the output
    // must be exactly 1.
    EXPECT_EQ(rig.at(kPerFrame + 10, 0), 1.0f);
}

TEST(AudioMixer, AClipAtAnotherRateIsConvertedToTheExactLengthAndPlaysInTune) {
    NullRig rig;
    // 0.5 s at 44.1 kHz stereo becomes exactly 24000 frames at 48 kHz.
    auto clip = SineClip(44100, 2, 22050, 440, 0.5f);
    Source source(rig.weak());
    ASSERT_TRUE(source.SetClip(clip));
    int endFrame = 0, frame = 0;
    source.OnEnd([&] { endFrame = frame; });
    ASSERT_TRUE(source.Play());
    for (frame = 1; frame <= 40; ++frame)
        rig.Step();
    EXPECT_EQ(endFrame, 30) << "24000 frames are 30 loop frames";
    double worst = 0;
    // The first and last 100 frames are left out of the exact comparison; the tail is checked by
    // level alone below.
    for (std::int64_t n = 100; n < 23900; ++n)
        for (int c = 0; c < 2; ++c)
            worst = std::max(worst,
                             std::fabs(double(rig.at(n, c)) - SineValue(kRate, 440, 0.5f, n, c)));
    EXPECT_LT(worst, 2e-3);
    // 240 frames hold more than two periods of 440 Hz (about 109 frames each), so a peak of the
    // sine is certain to fall in the window.
    EXPECT_GT(rig.Peak(23760, 24000), 0.2f) << "the last 1 % is there";
    EXPECT_EQ(rig.Peak(24000, 40 * kPerFrame), 0.0f);
}

TEST(AudioMixer, SourcesOfOneClipShareItsConvertedCopy) {
    NullRig rig;
    auto clip = SineClip(22050, 1, 2205);
    auto first = rig.mixer().Prepare(clip);
    auto second = rig.mixer().Prepare(clip);
    ASSERT_TRUE(first);
    // This compares pointers: both calls must return the same object, not merely equal samples.
    EXPECT_EQ(first, second);
    // 2205 frames at 22050 Hz last 0.1 s, which is 4800 frames at 48 kHz.
    EXPECT_EQ(first->Frames(), 4800u);
    auto native = SineClip(kRate, 2, 100);
    EXPECT_EQ(rig.mixer().Prepare(native), native) << "a clip at the mixer's format is not copied";
}

TEST(AudioMixer, TimeFollowsTheMixAndSetTimeMovesIt) {
    NullRig rig;
    auto clip = SineClip(kRate, 1, kRate);
    Source source(rig.weak());
    ASSERT_TRUE(source.SetClip(clip));
    source.SetTime(0.25);
    EXPECT_DOUBLE_EQ(source.Time(), 0.25);
    ASSERT_TRUE(source.Play());
    EXPECT_DOUBLE_EQ(source.Time(), 0.25) << "before the mixer has taken the play";
    rig.Step(3);
    EXPECT_DOUBLE_EQ(source.Time(), 0.25 + 3.0 * kPerFrame / kRate);
    EXPECT_EQ(CompareWithClip(rig, *clip, 0, 1.0f, kRate / 4, 3 * kPerFrame), 0);

    source.SetTime(0.5);
    rig.Step();
    EXPECT_DOUBLE_EQ(source.Time(), 0.5 + double(kPerFrame) / kRate);
    // The jump leaves no gap: output frame 2400 directly continues with clip frame 24000.
    EXPECT_EQ(CompareWithClip(rig, *clip, 3 * kPerFrame, 1.0f, kRate / 2, kPerFrame), 0);

    source.Play();  // again: from the start
    rig.Step();
    EXPECT_EQ(CompareWithClip(rig, *clip, 4 * kPerFrame, 1.0f, 0, kPerFrame), 0);
}

TEST(AudioMixer, NothingToPlayIsLoggedAndRefused) {
    log::ScopedLogCapture logs;
    // The rig is on the heap so that it can be destroyed halfway through, while sources made from
    // it live on.
    auto output = std::make_unique<NullRig>(NullAudioDevice::Options{kRate, 2, 512, true});
    Source empty(output->weak());
    EXPECT_FALSE(empty.Play());
    EXPECT_TRUE(logs.Contains("without a clip"));

    Source silent(output->weak());
    auto none = std::make_shared<AudioClip>();
    none->address = "Assets/empty.wav";
    none->frequency = 44100;
    none->channels = 1;
    // A clip without frames is accepted here and refused only by Play, whereas the clip with a
    // rate of 0 below is already refused by SetClip.
    EXPECT_TRUE(silent.SetClip(none));
    EXPECT_FALSE(silent.Play());
    EXPECT_TRUE(logs.Contains("\"Assets/empty.wav\" has no frames"));

    Source broken(output->weak());
    auto odd = std::make_shared<AudioClip>();
    odd->address = "Assets/odd.wav";
    odd->frequency = 0;
    odd->channels = 1;
    odd->samples.assign(10, 0.1f);
    EXPECT_FALSE(broken.SetClip(odd));
    EXPECT_FALSE(broken.Play());

    Source survivor(output->weak());
    ASSERT_TRUE(survivor.SetClip(ConstantClip(kRate, 10, 0.1f)));
    output.reset();
    EXPECT_FALSE(survivor.Play());
    EXPECT_TRUE(logs.Contains("mixer has gone"));
    // Stop and Time must stay callable after the mixer is destroyed; Time then reads 0.
    survivor.Stop();
    EXPECT_EQ(survivor.Time(), 0.0);
}

TEST(AudioMixer, WhenEveryVoiceIsBusyPlayIsRefusedUntilOneIsFree) {
    log::ScopedLogCapture logs;
    TestLoop t;
    MixerFormat format;
    format.maxVoices = 2;
    auto output = AudioOutput::OpenDevice(
        std::make_unique<NullAudioDevice>(NullAudioDevice::Options{kRate, 2, 512, true}), t.loop,
        format);
    auto clip = ConstantClip(kRate, 100, 0.1f);
    Source a(output->SharedMixer()), b(output->SharedMixer()), c(output->SharedMixer());
    for (Source* s : {&a, &b, &c})
        ASSERT_TRUE(s->SetClip(clip));
    EXPECT_TRUE(a.Play());
    EXPECT_TRUE(b.Play());
    // All three sources already have a clip, so a voice is taken by Play, not by creating a source
    // or setting its clip.
    EXPECT_FALSE(c.Play());
    EXPECT_TRUE(logs.Contains("all 2 voices are in use"));
    t.Step();  // both end within the frame and give their voices back
    EXPECT_TRUE(c.Play());
}

TEST(AudioMixer, AnEndCallbackMayDestroyOrRestartSources) {
    NullRig rig;
    auto clip = ConstantClip(kRate, 100, 0.1f);
    auto a = std::make_unique<Source>(rig.weak());
    auto b = std::make_unique<Source>(rig.weak());
    ASSERT_TRUE(a->SetClip(clip));
    ASSERT_TRUE(b->SetClip(clip));
    int restarts = 0, bEnds = 0;
    // a ends first (lower voice), destroys b, and replays itself twice.
    a->OnEnd([&] {
        // Both clips end in the same step, so b's own end is still due when it is destroyed here,
        // and its callback must not run. On a's later ends b is already null and the reset does
        // nothing.
        b.reset();
        // The counter rises on each end, also when no replay follows: ends 1 and 2 replay, end 3
        // does not, giving 3 after three of the five steps.
        if (restarts++ < 2)
            a->Play();
    });
    b->OnEnd([&] { ++bEnds; });
    ASSERT_TRUE(a->Play());
    ASSERT_TRUE(b->Play());
    rig.Step(5);
    EXPECT_EQ(restarts, 3);
    EXPECT_EQ(bEnds, 0);
    EXPECT_EQ(rig.mixer().ActiveVoices(), 0);
}

// No step is taken in this test, so the listener must be called without the frame loop moving.
TEST(AudioMixer, PlayListenersHearEveryStartedClipUntilTheirOwnerEnds) {
    NullRig rig;
    auto clip = ConstantClip(kRate, 4800, 0.1f);
    clip->address = "Assets/tick.mp3";
    std::vector<std::string> heard;
    auto owner = std::make_unique<Lifetime>();
    rig.mixer().AddPlayListener(*owner, [&](const std::string& address, Channel channel) {
        heard.push_back(address + " " + std::string(ChannelName(channel)));
    });
    Source music(rig.weak(), Channel::Music), voice(rig.weak(), Channel::Voice);
    Source empty(rig.weak());
    ASSERT_TRUE(music.SetClip(clip));
    ASSERT_TRUE(voice.SetClip(clip));
    log::ScopedLogCapture logs;
    ASSERT_TRUE(music.Play());
    EXPECT_FALSE(empty.Play());  // nothing started: not heard
    music.Pause();
    music.Resume();  // goes on with the same start: not heard again
    ASSERT_TRUE(voice.Play());
    // Play on a source that is already playing counts as a new start, so it is heard again, unlike
    // Resume.
    ASSERT_TRUE(music.Play());
    // With its owner gone the listener must no longer be called, so the Play after this adds no
    // fourth entry.
    owner.reset();
    ASSERT_TRUE(voice.Play());
    EXPECT_EQ(heard, (std::vector<std::string>{"Assets/tick.mp3 music", "Assets/tick.mp3 voice",
                                               "Assets/tick.mp3 music"}));
}

}  // namespace
}  // namespace engine::audio::test
