// A video's sound through the real mixer: VideoPlayer → MixerAudioOutput → Mixer, pulled by the
// null device on the manual clock, so sound and picture run on the same time.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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
    return to > from ? std::sqrt(sum / (to - from)) : 0;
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
    ASSERT_TRUE(loop.StepUntil([&] { return player.Time() >= 1.0; }, 2000, 1.0 / 50));
    EXPECT_FALSE(stream->Paused());
    // The sound has played as long as the picture, give or take a device block and a frame.
    double played = static_cast<double>(stream->PlayedFrames()) / 48000;
    EXPECT_NEAR(played, player.Time(), 0.05);
    // The sine (amplitude 1/8, mono spread to both channels) is in the mix.
    const auto& recorded = device.Recorded();
    EXPECT_NEAR(Rms(recorded, recorded.size() - 48000, recorded.size()), 0.125 / std::sqrt(2.0),
                0.01);

    player.Pause();
    loop.Steps(10, 1.0 / 50);
    EXPECT_TRUE(stream->Paused());
    std::int64_t pausedAt = stream->PlayedFrames();
    loop.Steps(10, 1.0 / 50);
    EXPECT_EQ(stream->PlayedFrames(), pausedAt);
    player.Stop();
    loop.Steps(3, 1.0 / 50);
    EXPECT_TRUE(stream->Closed());
}

}  // namespace
}  // namespace engine::video
