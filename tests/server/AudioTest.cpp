/*
 * Checks the server's audio helpers and its token store directly, with no server running. Request
 * bodies go through the extraction that finds the audio bytes, either bare or inside a multipart
 * form, and the content type gives the sample rate. Samples are then turned to bytes and back,
 * trimmed, compared by correlation and wrapped in a WAV header that is patched field by field to
 * provoke refusals. The last test covers how tokens are issued, checked and dropped. The tests
 * share no state, and their inputs are built in memory.
 */
#include <gtest/gtest.h>

#include <random>

#include "server/Audio.h"
#include "server/TokenStore.h"

namespace sprout::server {
namespace {

struct BodyCase {
    const char* name;
    std::string body;
    BodyError error;
    std::string audio;
};

// Builds one part from its opening delimiter to the line end after the content. That last CR LF
// belongs to the next delimiter, not to the content, so a caller must append another part or the
// closing "--" + boundary + "--".
std::string Part(const std::string& boundary, const std::string& disposition,
                 const std::string& content) {
    return "--" + boundary + "\r\nContent-Disposition: " + disposition +
           "\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
}

TEST(ServerAudioBodyTest, FindsTheAudioPartWithoutABoundaryHeader) {
    const std::string b = "------------------------a1b2c3d4e5f6";
    // PCM that holds CR LF and dashes, as real audio can.
    const std::string pcm = std::string("\x01\x02\r\n--\x00\xff", 8);
    // The boundary is taken from the body's first line, so a body that starts with dashes but has
    // no usable first line is a malformed form, not PCM. An empty body is no error here and simply
    // yields no audio. The PCM above needs its explicit length of 8, as it contains a zero byte.
    const std::vector<BodyCase> cases = {
        {"raw PCM", pcm, BodyError::None, pcm},
        {"curl form",
         Part(b, "form-data; name=\"audio\"; filename=\"a.pcm\"", pcm) + "--" + b + "--\r\n",
         BodyError::None, pcm},
        {"audio after another part",
         Part(b, "form-data; name=\"other\"", "x") + Part(b, "form-data; name=audio", pcm) + "--" +
             b + "--\r\n",
         BodyError::None, pcm},
        {"filename named audio is not the field",
         Part(b, "form-data; filename=\"audio\"; name=\"voice\"", pcm) + "--" + b + "--\r\n",
         BodyError::NoAudioPart, ""},
        {"no audio part", Part(b, "form-data; name=\"other\"", "x") + "--" + b + "--\r\n",
         BodyError::NoAudioPart, ""},
        {"unterminated part",
         "--" + b + "\r\nContent-Disposition: form-data; name=\"audio\"\r\n\r\nabc",
         BodyError::MalformedForm, ""},
        {"no line end", "--" + b, BodyError::MalformedForm, ""},
        {"boundary too long", "--" + std::string(80, 'x') + "\r\n", BodyError::MalformedForm, ""},
        {"empty", "", BodyError::None, ""},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        AudioBody got = ExtractAudio(c.body);
        EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(std::string(got.bytes), c.audio);
    }
}

TEST(ServerAudioBodyTest, ContentTypeRate) {
    // A missing rate and an unreadable one stay distinct: nullopt when the type names none, -1
    // when the value is not a number. Case and a space after the semicolon make no difference.
    const std::vector<std::pair<const char*, std::optional<long>>> cases = {
        {"audio/pcm;rate=16000", 16000}, {"audio/pcm; rate=8000", 8000},
        {"AUDIO/PCM;RATE=16000", 16000}, {"audio/pcm", std::nullopt},
        {"audio/pcm;rate=abc", -1},
    };
    for (const auto& [type, rate] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(ContentTypeRate(type), rate);
    }
}

TEST(ServerPcmTest, BytesTrimAndCorrelation) {
    Pcm samples = {0, 1, -1, 32767, -32768, 5, 0, 0};
    std::string bytes = PcmToBytes(samples);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(PcmFromBytes(bytes), samples);
    EXPECT_EQ(PcmFromBytes(bytes + "\x07").size(), samples.size()) << "odd byte dropped";
    // The two closing zeros go and six samples stay. With a threshold of 5, the sample 5 counts as
    // silence too, which leaves five; -32768 then ends the trim, so its magnitude has to be
    // handled without overflow.
    EXPECT_EQ(TrimTrailingSilence(samples).size(), 6u);
    EXPECT_EQ(TrimTrailingSilence(samples, 5).size(), 5u);
    EXPECT_TRUE(TrimTrailingSilence(Pcm(10, 0)).empty());

    // A fixed seed keeps the noise the same from run to run. Values stop at 20000 either way, so
    // the negation below always fits in 16 bits.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-20000, 20000);
    Pcm a(4000), b(4000), inverted(4000);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::int16_t>(value(random));
        b[i] = static_cast<std::int16_t>(value(random));
        inverted[i] = static_cast<std::int16_t>(-a[i]);
    }
    EXPECT_NEAR(PrefixCorrelation(a, a), 1.0, 1e-12);
    EXPECT_NEAR(PrefixCorrelation(a, inverted), -1.0, 1e-12);
    // Independent noise of 4000 samples correlates by about 1/sqrt(4000), or 0.016, so 0.1 leaves
    // a wide margin.
    EXPECT_LT(std::abs(PrefixCorrelation(a, b)), 0.1);
    // The overlap only: a longer partner does not count past the shorter one.
    Pcm longer = a;
    longer.insert(longer.end(), b.begin(), b.end());
    EXPECT_NEAR(PrefixCorrelation(a, longer), 1.0, 1e-12);
    // A silent partner has no energy to normalise by; the result must be exactly 0, and a NaN from
    // dividing by zero would fail here.
    EXPECT_EQ(PrefixCorrelation(a, Pcm(100, 0)), 0.0);
}

TEST(ServerWavTest, ReadsOnlySixteenKilohertzMonoPcm) {
    Pcm samples = {1, -2, 3, -4};
    std::string wav = MakeWav16kMono(samples);
    WavResult read = ParseWav16kMono(wav);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.samples, samples);

    // Overwrites bytes in a copy of the valid file without changing its length, so each case
    // differs from a good WAV in one field only.
    auto patched = [&](std::size_t at, std::string bytes) {
        std::string out = wav;
        out.replace(at, bytes.size(), bytes);
        return out;
    };
    // The offsets are those of the plain 44-byte header, little-endian: format tag at 20, channels
    // at 22, rate at 24, bits per sample at 34, data size at 40. For example 44 AC 00 00 is
    // 0xAC44, or 44100. The truncated case ends at byte 30, inside the format chunk.
    const std::vector<std::pair<const char*, std::string>> refused = {
        {"stereo", patched(22, std::string("\x02\x00", 2))},
        {"44.1 kHz", patched(24, std::string("\x44\xac\x00\x00", 4))},
        {"8 bits", patched(34, std::string("\x08\x00", 2))},
        {"float", patched(20, std::string("\x03\x00", 2))},
        {"not RIFF", patched(0, "RIFX")},
        {"truncated", wav.substr(0, 30)},
    };
    for (const auto& [name, bytes] : refused) {
        SCOPED_TRACE(name);
        EXPECT_NE(ParseWav16kMono(bytes).error, "");
    }
    // A streaming writer's unset data size: the samples that are there.
    EXPECT_EQ(ParseWav16kMono(patched(40, std::string("\xff\xff\xff\xff", 4))).samples, samples);
}

TEST(ServerTokenStoreTest, IssuesRemembersAndDropsTheOldest) {
    // Room for two tokens with an hour's life, so nothing expires during the test and only the
    // capacity can push a token out.
    TokenStore store(std::chrono::seconds(3600), 2);
    std::string first = store.Issue();
    std::string second = store.Issue();
    EXPECT_NE(first, second);
    EXPECT_TRUE(store.IsValid(first));
    EXPECT_FALSE(store.IsValid(""));
    EXPECT_FALSE(store.IsValid(first + "x"));
    std::string third = store.Issue();
    EXPECT_FALSE(store.IsValid(first)) << "over capacity, the oldest goes";
    EXPECT_TRUE(store.IsValid(second));
    EXPECT_TRUE(store.IsValid(third));
    EXPECT_EQ(store.Size(), 2u);
    // Each random byte becomes two hex digits, so 16 bytes give 32 characters.
    EXPECT_EQ(RandomHex(16).size(), 32u);
}

}  // namespace
}  // namespace sprout::server
