// A video's sound through the real mixer: VideoPlayer → MixerAudioOutput → Mixer, pulled by the
// null device on the manual clock, so sound and picture run on the same time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "engine/core/TestLoop.h"
#include "engine/media/audio/Mixer.h"
#include "engine/media/audio/NullAudioDevice.h"
#include "engine/media/video/MixerAudioOutput.h"
#include "engine/media/video/VideoPlayer.h"
#include "engine/ui/Node.h"
#include "tests/engine/media/video/VideoFixtures.h"

namespace engine::video {
namespace {

double Rms(const std::vector<float>& samples, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += samples[i] * samples[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

TEST(VideoPlayerMixer, TheSoundTrackPlaysInTheMixerInStepWithThePicture) {
    TestLoop loop;
    auto mixer = audio::Mixer::Create();
    audio::NullAudioDevice device({48000, 2, 480, true});
    device.Start(*mixer, loop.clock.Now());
    Lifetime pump;
    loop.loop.OnUpdate(pump, [&] {
        device.Pump(loop.clock.Now());
        mixer->Update();
    });
    ui::Node node("Video");
    auto& player = node.AddComponent<VideoPlayer>(loop.loop);
    std::shared_ptr<audio::AudioStream> stream;
    player.SetAudioOpener(MixerAudioOpener([&](int rate, int channels) {
        stream = mixer->OpenStream(audio::Channel::Music, rate, channels);
        return stream;
    }));
    player.SetUrl(test::ColourClip());
    player.Prepare();
    ASSERT_TRUE(loop.StepUntil([&] { return player.IsPrepared(); }, 2000, 1.0 / 50));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Channel(), audio::Channel::Music);
    // Prepared, not playing: the stream is paused and the mix silent.
    loop.Steps(10, 1.0 / 50);
    EXPECT_TRUE(stream->Paused());
    EXPECT_EQ(stream->PlayedFrames(), 0);
    size_t silentEnd = device.Recorded().size();
    EXPECT_EQ(Rms(device.Recorded(), 0, silentEnd), 0);

    player.Play();
    // Steps once the decoder has pictures and a step's sound ready, so neither clock waits for
    // it (on a real clock it has a whole frame's time; here a step takes microseconds).
    while (player.Time() < 1.0) {
        for (int i = 0;
             i < 2000 && (player.BufferedFrames() == 0 || stream->BufferedFrames() < 960); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        loop.Step(1.0 / 50);
    }
    // The sound has played as long as the picture, give or take the lead it may take before it
    // is held, a device block and a frame.
    double played = static_cast<double>(stream->PlayedFrames()) / 48000;
    EXPECT_NEAR(played, player.Time(), VideoPlayer::kMaxAudioLead + 0.04);
    EXPECT_GT(played, 0.9);
    // What was played is the sine (amplitude 1/8, mono spread to both channels): its energy is
    // that of `played` seconds of it, wherever the pauses fell.
    const auto& recorded = device.Recorded();
    double energy = 0;
    for (size_t i = silentEnd; i < recorded.size(); ++i)
        energy += recorded[i] * recorded[i];
    EXPECT_NEAR(energy / (played * 48000 * 2), 0.125 * 0.125 / 2, 0.125 * 0.125 / 2 * 0.05);

    player.Pause();
    loop.Steps(10, 1.0 / 50);
    EXPECT_TRUE(stream->Paused());
    std::int64_t pausedAt = stream->PlayedFrames();
    loop.Steps(10, 1.0 / 50);
    EXPECT_EQ(stream->PlayedFrames(), pausedAt);
    // Stop silences the stream at once and closes it when the decoder lets go of it.
    player.Stop();
    EXPECT_TRUE(stream->Paused());
    EXPECT_TRUE(loop.StepUntil([&] { return stream->Closed(); }, 1000, 1.0 / 50));
}

}  // namespace
}  // namespace engine::video
