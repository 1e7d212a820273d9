// Opening the output: the setting picks the device, a machine without sound gets the null
// device with a log line, and a lost device is replaced while sources play on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "engine/assets/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/media/audio/Source.h"
#include "tests/engine/media/audio/AudioTestKit.h"

namespace engine::audio::test {
namespace {

// The name is pasted into the JSON unescaped, so it must contain no quotes or backslashes.
Settings WithDevice(const char* device) {
    return Settings::FromJsonText(std::string(R"({"audioDevice": ")") + device + "\"}");
}

TEST(AudioOutputTest, TheSettingPicksTheDevice) {
    struct Case {
        const char* setting;
        const char* driver;  // SDL_AUDIODRIVER
        const char* device;  // the device's name
        const char* logged;
    };
    // The last two rows are the fallbacks: a driver SDL cannot start ends at the null device,
    // while an unknown setting is logged and treated like "sdl".
    const Case cases[] = {
        {"null", "dummy", "null", "audioDevice is \"null\""},
        {"sdl", "dummy", "sdl/dummy", "output on SDL's dummy driver"},
        {"sdl", "no-such-driver", "null", "no sound card; using the null device"},
        {"speakers", "dummy", "sdl/dummy", "unknown audioDevice \"speakers\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting + std::string(" on ") + c.driver);
        // Must be set before Open. The final 1 overwrites the value left by the previous row; the
        // variable also outlives this test, so the next one sets its own.
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        log::ScopedLogCapture logs;
        TestLoop t;
        auto output = AudioOutput::Open(WithDevice(c.setting), t.loop);
        ASSERT_TRUE(output);
        EXPECT_EQ(output->Device().Name(), c.device);
        // Null() gives a pointer exactly when the null device is in use.
        EXPECT_EQ(output->Null() != nullptr, std::string(c.device) == "null");
        EXPECT_TRUE(logs.Contains(c.logged));
        t.Step();
    }
}

TEST(AudioOutputTest, TheSdlCallbackPullsTheMixer) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TestLoop t;
    auto output = AudioOutput::Open(WithDevice("sdl"), t.loop);
    ASSERT_EQ(output->Device().Name(), "sdl/dummy");
    int rate = output->GetMixer().Format().sampleRate;
    Source source(output->SharedMixer());
    // A tenth of a second at whatever rate the mixer runs, so the clip is short in wall time too.
    ASSERT_TRUE(source.SetClip(ConstantClip(rate, rate / 10, 0.5f)));
    bool ended = false;
    source.OnEnd([&] { ended = true; });
    ASSERT_TRUE(source.Play());
    // SDL's audio thread plays in wall time; the end comes through the frame loop.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The flag is set by the end callback, which needs both the audio thread's progress and a
    // stepped loop.
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        t.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ended);
    EXPECT_FALSE(source.IsPlaying());
}

// A device that renders like the null one until the test unplugs it.
class UnpluggableDevice final : public AudioDevice {
  public:
    // Holds a reference, so the test can pull the plug after giving the device away. The flag must
    // outlive the device.
    explicit UnpluggableDevice(bool& unplugged) : unplugged_(unplugged), inner_({48000, 2}) {}
    std::string_view Name() const override { return "unpluggable"; }
    int SampleRate() const override { return 48000; }
    int Channels() const override { return 2; }
    void Start(Mixer& mixer, double now) override { inner_.Start(mixer, now); }
    // Once unplugged it stops rendering, so whatever moves the source on after that comes from the
    // replacement.
    void Pump(double now) override {
        if (!unplugged_)
            inner_.Pump(now);
    }
    bool Lost() const override { return unplugged_; }

  private:
    bool& unplugged_;
    NullAudioDevice inner_;
};

TEST(AudioOutputTest, ALostDeviceIsReplacedByTheNullDeviceAndPlayGoesOn) {
    log::ScopedLogCapture logs;
    TestLoop t;
    bool unplugged = false;
    auto output = AudioOutput::OpenDevice(std::make_unique<UnpluggableDevice>(unplugged), t.loop);
    Source source(output->SharedMixer(), Channel::Music);
    ASSERT_TRUE(source.SetClip(ConstantClip(48000, 48000, 0.5f)));  // one second
    // The callback notes the frame being stepped when the end arrives; frame is therefore declared
    // outside the loops.
    int endFrame = 0, frame = 0;
    source.OnEnd([&] { endFrame = frame; });
    ASSERT_TRUE(source.Play());
    for (frame = 1; frame <= 30; ++frame)
        t.Step();
    unplugged = true;
    // Goes on from 31, where the first loop left the counter.
    for (; frame <= 90; ++frame)
        t.Step();
    EXPECT_TRUE(
        logs.Contains("the output device \"unpluggable\" was lost; the null device takes "
                      "over"));
    // Counted over 60 frames after the loss, so the message is not repeated per frame.
    EXPECT_EQ(logs.Count("was lost"), 1u);
    ASSERT_NE(output->Null(), nullptr);
    EXPECT_EQ(output->Device().Name(), "null");
    // Half a second before the loss, half after, heard by the null device from then on.
    EXPECT_EQ(endFrame, 61);
    EXPECT_EQ(t.loop.FrameCount(), 90);
}

TEST(AudioOutputTest, TheRecordedMixIsWrittenAsAWavThatDecodesBack) {
    TempFolder folder;
    NullRig rig;
    Source source(rig.weak());
    auto clip = SineClip(48000, 2, 3000);
    ASSERT_TRUE(source.SetClip(clip));
    ASSERT_TRUE(source.Play());
    rig.Step(5);
    auto path = folder.Path() / "mix.wav";
    ASSERT_TRUE(rig.output->Null()->WriteWav(path));
    std::ifstream in(path, std::ios::binary);
    // The inner parentheses keep this from being parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    AudioClip back = AudioClip::Decode("mix.wav", std::move(bytes));
    EXPECT_EQ(back.frequency, 48000);
    EXPECT_EQ(back.channels, 2);
    // Compared for exact equality, so neither writing nor decoding may change a sample.
    EXPECT_EQ(back.samples, rig.out());

    log::ScopedLogCapture logs;
    // The parent folder "missing" was not created, so the file cannot be opened; the call must
    // answer false and log it.
    EXPECT_FALSE(rig.output->Null()->WriteWav(folder.Path() / "missing" / "mix.wav"));
    EXPECT_TRUE(logs.Contains("cannot write the WAV file"));
}

}  // namespace
}  // namespace engine::audio::test
