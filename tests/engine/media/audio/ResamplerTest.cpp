// Rate and channel conversion: whole clips keep their exact duration and their end, and a
// stream converted piece by piece gives the same samples as the whole.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/media/audio/Resampler.h"
#include "tests/engine/media/audio/AudioTestKit.h"

namespace engine::audio::test {
namespace {

struct Conversion {
    int inRate;
    int inChannels;
    int outRate;
    int outChannels;
    std::int64_t frames;
};

std::string Name(const Conversion& c) {
    return std::to_string(c.inRate) + "x" + std::to_string(c.inChannels) + " -> " +
           std::to_string(c.outRate) + "x" + std::to_string(c.outChannels) + ", " +
           std::to_string(c.frames) + " frames";
}

const Conversion kConversions[] = {
    {44100, 2, 48000, 2, 44100},  // a second of CD audio
    {44100, 1, 48000, 2, 12345},  // an odd length: the end lands between output frames
    {22050, 1, 48000, 2, 22050}, {32000, 2, 48000, 2, 777},
    {48000, 2, 16000, 1, 48000},  // the microphone's conversion
    {44100, 2, 16000, 1, 30001}, {8000, 1, 48000, 2, 8000},
    {96000, 2, 44100, 2, 9600},  {48000, 1, 48000, 2, 5000},  // nothing to convert
};

TEST(AudioResampler, AClipKeepsItsExactDurationAndItsEnd) {
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(Name(c));
        // 440 Hz is well inside every rate's band, so the converted clip is the same sine.
        auto clip = SineClip(c.inRate, c.inChannels, c.frames, 440, 0.5f);
        auto converted = ConvertClip(*clip, c.outRate, c.outChannels);
        ASSERT_TRUE(converted);
        auto expectedFrames =
            static_cast<std::size_t>(std::llround(double(c.frames) * c.outRate / c.inRate));
        EXPECT_EQ(converted->Frames(), expectedFrames);
        EXPECT_EQ(converted->frequency, c.outRate);
        int channels = c.inChannels == 1 ? 1 : c.outChannels;
        ASSERT_EQ(converted->channels, channels);

        // Against the sine computed at the new rate, over the body and the last 2 % (the
        // filter's own edge, a few dozen frames at either end, is left out).
        std::int64_t frames = static_cast<std::int64_t>(expectedFrames);
        std::int64_t edge = 64;
        double worst = 0;
        for (std::int64_t n = edge; n < frames - edge; ++n) {
            for (int ch = 0; ch < channels; ++ch) {
                double expected = SineValue(c.outRate, 440, 0.5f, n, ch);
                if (c.inChannels == 2 && channels == 1)  // a stereo downmix: the mean
                    expected = (SineValue(c.outRate, 440, 0.5f, n, 0) +
                                SineValue(c.outRate, 440, 0.5f, n, 1)) /
                               2;
                worst =
                    std::max(worst, std::fabs(converted->samples[n * channels + ch] - expected));
            }
        }
        EXPECT_LT(worst, 5e-3);
        float tailPeak = 0;
        for (std::int64_t n = frames - std::max(frames / 50, 2 * edge); n < frames - edge; ++n)
            tailPeak = std::max(tailPeak, std::fabs(converted->samples[n * channels]));
        EXPECT_GT(tailPeak, 0.2f) << "the clip's end is kept";
    }
}

TEST(AudioResampler, PiecesGiveWhatTheWholeGives) {
    auto clip = SineClip(44100, 2, 20000, 1000, 0.7f);
    auto whole = Resampler::Create(44100, 2, 48000, 2);
    auto pieces = Resampler::Create(44100, 2, 48000, 2);
    ASSERT_TRUE(whole && pieces);
    std::vector<float> a, b;
    ASSERT_TRUE(whole->Convert(clip->samples.data(), 20000, a));
    ASSERT_TRUE(whole->Flush(a));
    for (std::size_t at = 0, size = 1; at < 20000; at += size, size = size * 3 % 1000 + 1) {
        std::size_t n = std::min<std::size_t>(size, 20000 - at);
        std::size_t before = b.size();
        ASSERT_TRUE(pieces->Convert(clip->samples.data() + at * 2, n, b));
        EXPECT_LE((b.size() - before) / 2, pieces->MaxOutput(0) + n * 2) << "bounded output";
    }
    ASSERT_TRUE(pieces->Flush(b));
    ASSERT_EQ(a.size(), b.size());
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, double(std::fabs(a[i] - b[i])));
    EXPECT_LT(worst, 1e-5);
}

TEST(AudioResampler, ChannelLayouts) {
    // Six channels (5.1) come down to the mixer's two; mono stays mono for the mixer to spread.
    AudioClip surround;
    surround.frequency = 48000;
    surround.channels = 6;
    surround.samples.assign(6 * 4800, 0.1f);
    auto stereo = ConvertClip(surround, 48000, 2);
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->channels, 2);
    EXPECT_EQ(stereo->Frames(), 4800u);
    EXPECT_GT(std::fabs(stereo->samples[2000]), 0.05f);

    auto mono = ConvertClip(*SineClip(22050, 1, 100), 48000, 2);
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->channels, 1);

    AudioClip empty;
    empty.frequency = 22050;
    empty.channels = 2;
    auto none = ConvertClip(empty, 48000, 2);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Frames(), 0u);
}

TEST(AudioResampler, ImpossibleFormatsAreRefusedAndLogged) {
    log::ScopedLogCapture logs;
    EXPECT_EQ(Resampler::Create(0, 2, 48000, 2), nullptr);
    EXPECT_EQ(Resampler::Create(44100, 0, 48000, 2), nullptr);
    EXPECT_EQ(Resampler::Create(44100, 2, 48000, -1), nullptr);
    AudioClip noRate;
    noRate.address = "Assets/x.wav";
    noRate.channels = 1;
    noRate.samples.assign(10, 0);
    EXPECT_EQ(ConvertClip(noRate, 48000, 2), nullptr);
    EXPECT_TRUE(logs.Contains("\"Assets/x.wav\" has 0 Hz"));
}

}  // namespace
}  // namespace engine::audio::test
