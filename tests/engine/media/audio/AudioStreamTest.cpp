// Pushed streams (a video's sound): what is pushed plays on its channel, the ring is bounded,
// and a decoder thread pushing while the frame loop pulls loses and repeats nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "engine/core/Log.h"
#include "engine/media/audio/AudioStream.h"
#include "tests/engine/media/audio/AudioTestKit.h"

namespace engine::audio::test {
namespace {

constexpr int kRate = NullRig::kRate;
constexpr int kPerFrame = NullRig::kPerFrame;

std::vector<float> Ramp(std::size_t frames, int channels) {
    std::vector<float> samples(frames * channels);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i % 1000) / 2000.0f - 0.25f;
    return samples;
}

TEST(AudioStreamTest, PushedFramesPlayOnTheirChannelThenSilence) {
    NullRig rig;
    rig.mixer().SetChannelVolume(Channel::Voice, 0.5f);
    auto stream = rig.mixer().OpenStream(Channel::Voice, kRate, 2);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Channel(), Channel::Voice);
    auto pushed = Ramp(2000, 2);
    stream->SetVolume(0.5f);
    EXPECT_EQ(stream->Push(pushed.data(), 2000), 2000u);
    EXPECT_EQ(stream->BufferedFrames(), 2000u);
    rig.Step(4);
    for (std::size_t i = 0; i < pushed.size(); ++i)
        ASSERT_NEAR(rig.out()[i], pushed[i] * 0.25f, 1e-6) << i;
    EXPECT_EQ(rig.Peak(2000, 4 * kPerFrame), 0.0f);
    EXPECT_EQ(stream->PlayedFrames(), 2000);
    EXPECT_EQ(stream->BufferedFrames(), 0u);

    // Muting the channel silences the stream too.
    rig.mixer().SetChannelMute(Channel::Voice, true);
    stream->Push(pushed.data(), 800);
    rig.Step();
    EXPECT_EQ(rig.Peak(4 * kPerFrame, 5 * kPerFrame), 0.0f);
}

TEST(AudioStreamTest, TheRingIsBoundedAndPushTakesWhatFits) {
    NullRig rig;
    auto stream = rig.mixer().OpenStream(Channel::Music, kRate, 1, 0.1);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->CapacityFrames(), 4800u);
    auto pushed = Ramp(10000, 1);
    EXPECT_EQ(stream->Push(pushed.data(), 10000), 4800u);
    EXPECT_EQ(stream->Push(pushed.data(), 10), 0u);
    rig.Step();
    EXPECT_EQ(stream->Push(pushed.data() + 4800, 10000 - 4800), 800u);
    EXPECT_EQ(stream->BufferedFrames(), 4800u);
}

TEST(AudioStreamTest, ClearPauseAndClose) {
    NullRig rig;
    auto stream = rig.mixer().OpenStream(Channel::Sound, kRate, 1);
    ASSERT_TRUE(stream);
    auto pushed = Ramp(4000, 1);

    // Clear drops what is waiting (a seek); what is pushed after it plays.
    stream->Push(pushed.data(), 4000);
    stream->Clear();
    EXPECT_EQ(stream->BufferedFrames(), 0u);
    rig.Step();
    EXPECT_EQ(rig.Peak(0, kPerFrame), 0.0f);
    EXPECT_EQ(stream->Push(pushed.data(), 4000), 4000u) << "the dropped frames' room is back";

    // Paused: nothing is taken or heard; resumed: it goes on with the first waiting frame.
    stream->SetPaused(true);
    rig.Step(2);
    EXPECT_EQ(rig.Peak(kPerFrame, 3 * kPerFrame), 0.0f);
    EXPECT_EQ(stream->BufferedFrames(), 4000u);
    stream->SetPaused(false);
    rig.Step();
    EXPECT_NEAR(rig.at(3 * kPerFrame + 7, 0), pushed[7], 1e-6);
    EXPECT_NEAR(rig.at(3 * kPerFrame + 7, 1), pushed[7], 1e-6) << "mono on both channels";

    // Closed: takes nothing, plays nothing, and the mixer lets go of it.
    EXPECT_EQ(rig.mixer().OpenStreams(), 1);
    stream->Close();
    EXPECT_EQ(stream->Push(pushed.data(), 100), 0u);
    rig.Step();
    EXPECT_EQ(rig.mixer().OpenStreams(), 0);

    // A stream nobody holds any more is let go of as well.
    auto dropped = rig.mixer().OpenStream(Channel::Sound, kRate, 1);
    dropped->Push(pushed.data(), 4000);
    dropped.reset();
    rig.Step(2);
    EXPECT_EQ(rig.mixer().OpenStreams(), 0);
}

TEST(AudioStreamTest, AStreamAtAnotherRateIsConvertedOnPush) {
    NullRig rig;
    auto stream = rig.mixer().OpenStream(Channel::Music, 44100, 2);
    ASSERT_TRUE(stream);
    auto clip = SineClip(44100, 2, 44100, 440, 0.5f);
    std::size_t at = 0;
    // Half a second, pushed as a decoder would: in packets, each frame as it comes.
    for (int frame = 0; frame < 30; ++frame) {
        while (at < 22050) {
            std::size_t n = std::min<std::size_t>(1152, 22050 - at);
            std::size_t taken = stream->Push(clip->samples.data() + at * 2, n);
            at += taken;
            if (taken < n)
                break;
        }
        rig.Step();
    }
    EXPECT_EQ(at, 22050u);
    // The converter holds back its last few frames until more come; the rest is in tune.
    double worst = 0;
    for (std::int64_t n = 200; n < 23000; ++n)
        for (int c = 0; c < 2; ++c)
            worst = std::max(worst,
                             std::fabs(double(rig.at(n, c)) - SineValue(kRate, 440, 0.5f, n, c)));
    EXPECT_LT(worst, 5e-3);
    EXPECT_NEAR(double(stream->PlayedFrames()), 22050, 64);
}

TEST(AudioStreamTest, ADecoderThreadPushingWhileTheLoopPullsLosesNothing) {
    NullRig rig;
    auto stream = rig.mixer().OpenStream(Channel::Voice, kRate, 2, 0.05);
    ASSERT_TRUE(stream);
    constexpr std::size_t kFrames = kRate;  // one second
    auto pushed = Ramp(kFrames, 2);
    std::atomic<bool> done{false};
    std::thread decoder([&] {
        std::size_t at = 0;
        while (at < kFrames) {
            std::size_t n = std::min<std::size_t>(333, kFrames - at);
            at += stream->Push(pushed.data() + at * 2, n);
            std::this_thread::yield();
        }
        done = true;
    });
    // The loop only moves on when the ring is full or the decoder is done, so the stream never
    // runs dry by accident of scheduling.
    int frames = 0;
    while (frames < 200) {
        if (!done && stream->BufferedFrames() < stream->CapacityFrames() - 800) {
            std::this_thread::yield();
            continue;
        }
        rig.Step();
        ++frames;
        if (done && stream->BufferedFrames() == 0)
            break;
    }
    decoder.join();
    ASSERT_GE(rig.out().size(), pushed.size());
    int wrong = 0;
    for (std::size_t i = 0; i < pushed.size(); ++i)
        wrong += std::fabs(rig.out()[i] - pushed[i]) > 1e-6f;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(stream->PlayedFrames(), static_cast<std::int64_t>(kFrames));
}

TEST(AudioStreamTest, StreamsThatCannotOpenAreRefusedAndLogged) {
    log::ScopedLogCapture logs;
    TestLoop t;
    MixerFormat format;
    format.maxStreams = 1;
    auto output = AudioOutput::OpenDevice(
        std::make_unique<NullAudioDevice>(NullAudioDevice::Options{kRate, 2, 512, false}), t.loop,
        format);
    EXPECT_EQ(output->GetMixer().OpenStream(Channel::Sound, 0, 2), nullptr);
    EXPECT_EQ(output->GetMixer().OpenStream(Channel::Sound, 44100, 0), nullptr);
    EXPECT_EQ(output->GetMixer().OpenStream(Channel::Sound, 44100, 2, 0), nullptr);
    auto open = output->GetMixer().OpenStream(Channel::Sound, 44100, 2);
    EXPECT_TRUE(open);
    EXPECT_EQ(output->GetMixer().OpenStream(Channel::Sound, 44100, 2), nullptr);
    EXPECT_TRUE(logs.Contains("all 1 streams are open"));
    EXPECT_EQ(open->Push(nullptr, 10), 0u);
}

}  // namespace
}  // namespace engine::audio::test
