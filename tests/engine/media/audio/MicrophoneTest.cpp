// Microphones: the sound-file microphone records its file at the frame clock's pace into a clip
// of the asked length; the SDL microphone captures through SDL (dummy driver here); no device or
// no file gives a log line and an empty clip.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/core/Log.h"
#include "engine/media/audio/MicrophoneFactory.h"
#include "engine/media/audio/SdlMicrophone.h"
#include "engine/media/audio/WavMicrophone.h"
#include "tests/engine/media/audio/AudioTestKit.h"

namespace engine::audio::test {
namespace {

constexpr int kMicRate = Microphone::kSampleRate;

// A 22.05 kHz stereo file of a 300 Hz sine: both rate and channels need converting.
std::filesystem::path SpokenFile(const TempFolder& folder, double seconds) {
    auto clip = SineClip(22050, 2, static_cast<std::int64_t>(seconds * 22050), 300, 0.5f);
    return folder.Write("spoken.wav", Wav16(*clip));
}

// The file's stereo sine downmixed to mono at 16 kHz: the mean of the channels.
double Expected(std::int64_t n) {
    return (SineValue(kMicRate, 300, 0.5f, n, 0) + SineValue(kMicRate, 300, 0.5f, n, 1)) / 2;
}

TEST(AudioMicrophone, AFileIsRecordedAtItsRealPaceThenSilence) {
    TempFolder folder;
    TestLoop t;
    WavMicrophone mic(t.loop, SpokenFile(folder, 1.0));
    EXPECT_EQ(mic.SourceFrames(), 16000u);
    t.Steps(2);
    ASSERT_TRUE(mic.Start(3));
    EXPECT_TRUE(mic.IsRecording());
    EXPECT_EQ(mic.Clip().Frames(), 48000u) << "the clip has the asked length from the start";
    EXPECT_EQ(mic.Clip().frequency, kMicRate);
    EXPECT_EQ(mic.Clip().channels, 1);

    // Frames arrive as the frame clock moves: 1/60 s is 266.67 frames at 16 kHz.
    t.Steps(30);
    EXPECT_EQ(mic.Position(), 8000);
    t.Steps(45);  // 1.25 s: the file's second is over and silence follows
    EXPECT_EQ(mic.Position(), 20000);
    mic.Stop();
    EXPECT_FALSE(mic.IsRecording());
    t.Steps(10);
    EXPECT_EQ(mic.Position(), 20000) << "nothing after Stop";

    const auto& samples = mic.Clip().samples;
    double worst = 0;
    for (std::int64_t n = 64; n < 16000 - 64; ++n)
        worst = std::max(worst, std::fabs(samples[n] - Expected(n)));
    EXPECT_LT(worst, 5e-3);
    float after = 0;
    for (std::size_t n = 16000; n < samples.size(); ++n)
        after = std::max(after, std::fabs(samples[n]));
    EXPECT_EQ(after, 0.0f);
}

TEST(AudioMicrophone, AFolderGivesOneFilePerRecordingInNameOrderRoundAndRound) {
    TempFolder folder;
    TestLoop t;
    // Three answers of different lengths, written out of order; a text file is not a sound.
    for (const auto& [name, seconds] :
         {std::pair{"b.wav", 0.5}, std::pair{"a.wav", 0.25}, std::pair{"c.wav", 0.75}}) {
        auto clip = SineClip(kMicRate, 1, static_cast<std::int64_t>(seconds * kMicRate), 300, 0.5f);
        folder.Write(std::string("answers/") + name, Wav16(*clip));
    }
    folder.Write("answers/notes.txt", std::vector<std::uint8_t>{'h', 'i'});
    WavMicrophone mic(t.loop, folder.Path() / "answers");
    std::vector<std::int64_t> heard;
    for (int recording = 0; recording < 4; ++recording) {
        ASSERT_TRUE(mic.Start(2));
        t.Steps(60);  // a second: each answer is over within it
        mic.Stop();
        std::int64_t sound = 0;
        for (const float sample : mic.Clip().samples)
            sound += sample != 0.0f ? 1 : 0;
        heard.push_back(sound);
    }
    // The sine is exactly zero at every 80th sample: count to within those.
    const std::vector<std::int64_t> expected = {4000, 8000, 12000, 4000};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(heard[i], expected[i], expected[i] / 40) << "recording " << i;
}

TEST(AudioMicrophone, RecordingStopsByItselfAtTheMaximumAndStartsAfresh) {
    TempFolder folder;
    log::ScopedLogCapture logs;
    TestLoop t;
    WavMicrophone mic(t.loop, SpokenFile(folder, 1.0));
    ASSERT_TRUE(mic.Start(0.25));
    t.Steps(60);
    EXPECT_FALSE(mic.IsRecording());
    EXPECT_EQ(mic.Position(), 4000);
    EXPECT_EQ(mic.Clip().Frames(), 4000u);
    EXPECT_TRUE(logs.Contains("the clip is full"));

    // A second recording replaces the clip and hears the file from its start again.
    ASSERT_TRUE(mic.Start(0.5));
    EXPECT_EQ(mic.Position(), 0);
    t.Steps(6);
    EXPECT_EQ(mic.Position(), 1600);
    EXPECT_NEAR(mic.Clip().samples[100], Expected(100), 5e-3);
}

TEST(AudioMicrophone, NoSoundToRecordGivesALogLineAndAnEmptyClip) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::filesystem::path file;
        const char* logged;
    };
    const Case cases[] = {
        {"missing", folder.Path() / "none.wav", "cannot read the sound file"},
        {"corrupt WAV", folder.Write("bad.wav", "RIFF\x10\0\0\0WAVEfmt \x02\0\0\0xx"),
         "does not decode"},
        {"corrupt MP3", folder.Write("bad.mp3", std::string(3000, '\x55')), "does not decode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log::ScopedLogCapture logs;
        TestLoop t;
        WavMicrophone mic(t.loop, c.file);
        EXPECT_FALSE(mic.Start(30));
        EXPECT_FALSE(mic.IsRecording());
        EXPECT_EQ(mic.Clip().Frames(), 0u);
        t.Steps(5);
        EXPECT_EQ(mic.Position(), 0);
        EXPECT_TRUE(logs.Contains(c.logged));
        EXPECT_TRUE(logs.Contains("the clip stays empty"));
    }
    log::ScopedLogCapture logs;
    TestLoop t;
    WavMicrophone mic(t.loop, SpokenFile(folder, 0.1));
    EXPECT_FALSE(mic.Start(0));
    EXPECT_FALSE(mic.Start(-1));
}

TEST(AudioMicrophone, TheFactoryPicksTheFileWhenTheSettingNamesOne) {
    TempFolder folder;
    TestLoop t;
    auto file = SpokenFile(folder, 0.2);
    auto fromFile = OpenMicrophone(
        Settings::FromJsonText(R"({"microphoneWavFile": ")" + file.string() + "\"}"), t.loop);
    EXPECT_EQ(fromFile->Name(), "file " + file.string());
    auto device = OpenMicrophone(Settings::FromJsonText("{}"), t.loop);
    EXPECT_EQ(device->Name(), "the SDL capture device");
}

TEST(AudioMicrophone, SdlCaptureRecordsFromTheDeviceUntilStopped) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TestLoop t;
    SdlMicrophone mic(t.loop);
    ASSERT_TRUE(mic.Start(5));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mic.Position() < 1600 && std::chrono::steady_clock::now() < deadline) {
        t.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mic.Stop();
    std::int64_t stoppedAt = mic.Position();
    EXPECT_GE(stoppedAt, 1600);
    EXPECT_LT(stoppedAt, 5 * kMicRate);
    EXPECT_EQ(mic.Clip().Frames(), 80000u);
    t.Steps(5);
    EXPECT_EQ(mic.Position(), stoppedAt);
}

TEST(AudioMicrophone, NoCaptureDeviceGivesALogLineAndAnEmptyClip) {
    // The disk driver captures from a file; without the file there is no capture device.
    TempFolder folder;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", (folder.Path() / "none.raw").c_str(), 1);
    log::ScopedLogCapture logs;
    TestLoop t;
    SdlMicrophone mic(t.loop);
    EXPECT_FALSE(mic.Start(30));
    EXPECT_EQ(mic.Clip().Frames(), 0u);
    EXPECT_TRUE(logs.Contains("microphone: no capture device"));
    t.Steps(3);
    mic.Stop();
}

}  // namespace
}  // namespace engine::audio::test
