/*
 * Checks the recognisers that can stand behind the voice endpoint: one that compares audio with
 * registered clips, one that forwards to another speech service, and a local one using
 * pocketsphinx. Most tests send audio through ModuleRecording, which imitates what the module
 * would upload, and then look at the error code and text. Some call a recogniser directly and
 * others go through a running server, where dev_pid selects the recogniser. Tests that need
 * synthetic speech or the English model depend on installed tools.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "server/LocalRecognizer.h"
#include "server/ScriptedRecognizer.h"
#include "tests/server/ServerTestSupport.h"

namespace sprout::server::test {
namespace {

using nlohmann::json;

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read straight afterwards.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Answer clips spoken by espeak-ng, written as the folder the scripted recogniser reads.
class ScriptedFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        seven_ = Speak("seven two nine");
        four_ = Speak("four four one");
        if (seven_.empty() || four_.empty())
            GTEST_SKIP() << "espeak-ng and sox are needed (scripts/setup installs them)";
        // The folder is created only after the skip above, so a skipped test leaves folder_ empty.
        folder_ = TempFolder("scripted");
        WriteFile(folder_ / "seven.wav", MakeWav16kMono(seven_));
        WriteFile(folder_ / "seven.txt", "seven two nine\n");
        WriteFile(folder_ / "four.wav", MakeWav16kMono(four_));
        WriteFile(folder_ / "four.txt", "四四一");
        WriteFile(folder_ / "orphan.wav", MakeWav16kMono(four_));  // no transcript: skipped
        WriteFile(folder_ / "stereo.wav", "RIFF....WAVE");         // unreadable: skipped
        WriteFile(folder_ / "stereo.txt", "never");
    }
    // This runs after a skipped SetUp as well, when there is no folder to remove; hence the check.
    void TearDown() override {
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }

    Pcm seven_, four_;
    std::filesystem::path folder_;
};

TEST_F(ScriptedFolderTest, MatchesTheModulesRecordingOfARegisteredClip) {
    // Noise as long as the real clip, so that it is refused for its content and not for its
    // length. The fixed seed repeats it on every run.
    Pcm noise(seven_.size());
    std::mt19937 random(3);
    std::normal_distribution<double> gauss(0, 3000);
    for (auto& s : noise)
        s = static_cast<std::int16_t>(gauss(random));
    // Despite its name this copy is halved, to show that a match does not depend on the
    // recording's level.
    Pcm louder = seven_;
    for (auto& s : louder)
        s = static_cast<std::int16_t>(s / 2);

    // A hash registered for the trimmed PCM of a recording no clip matches.
    Pcm other = Speak("zero zero zero");
    ASSERT_FALSE(other.empty());
    auto trimmed = TrimTrailingSilence(other);
    // The file maps the SHA-256 of the PCM bytes to a text. It must be written before FromFiles
    // reads it just below.
    WriteFile(folder_ / "hashes.json",
              json{{Sha256Hex(PcmToBytes(trimmed)), "zero zero zero"}}.dump());

    ScriptedRecognizer recognizer = ScriptedRecognizer::FromFiles(folder_, folder_ / "hashes.json");
    // Four WAV files are in the folder, but only seven and four have both readable audio and a
    // transcript.
    EXPECT_EQ(recognizer.Clips().size(), 2u);

    struct Case {
        const char* name;
        Pcm pcm;
        int errNo;
        std::string text;
    };
    // The cases fix the matching limits from both sides: 60 % of a clip is enough and 30 % is not.
    // A hash needs identical samples, so the trimmed PCM itself is found, while the same speech
    // after the module's conversion has other bytes and gives 3301.
    const std::vector<Case> cases = {
        {"whole clip, module's conversion", ModuleRecording(seven_, seven_.size()), 0,
         "seven two nine"},
        {"stopped at 60 %", ModuleRecording(seven_, seven_.size() * 6 / 10), 0, "seven two nine"},
        {"the other clip", ModuleRecording(four_, four_.size()), 0, "四四一"},
        {"half as loud", ModuleRecording(louder, louder.size()), 0, "seven two nine"},
        {"stopped at 30 %: too little", ModuleRecording(seven_, seven_.size() * 3 / 10), 3301, ""},
        {"noise", ModuleRecording(noise, noise.size()), 3301, ""},
        {"silence", Pcm(30 * kSampleRate, 0), 3301, ""},
        {"hash of the trimmed recording", ModuleRecording(other, other.size()), 3301, ""},
        {"exact hash", Pcm(trimmed.begin(), trimmed.end()), 0, "zero zero zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsrAnswer answer = recognizer.Recognize({1737, "x", c.pcm, std::nullopt});
        EXPECT_EQ(answer.errNo, c.errNo) << answer.errMsg;
        // front() on an empty list is undefined, so a refusal without results is read as an empty
        // text.
        EXPECT_EQ(answer.result.empty() ? "" : answer.result.front(), c.text);
    }
}

TEST_F(ScriptedFolderTest, ServesMandarinThroughTheServer) {
    ServerSettings settings = TestSettings();
    // Points dev_pid 1537 at the clip folder. The recording sent below stops at three quarters of
    // the clip, which is still enough to match, and the Chinese text must come through the JSON
    // unchanged.
    settings.recognizers[1537] = RecognizerKind::Scripted;
    settings.scriptedFolder = folder_;
    RunningServer server(settings);
    HttpReply reply = PostForm(server.Url("/apivoice?dev_pid=1537&cuid=x&token=" + server.Token()),
                               PcmToBytes(ModuleRecording(four_, four_.size() * 3 / 4)));
    EXPECT_EQ(reply.Json()["result"], json::array({"四四一"})) << reply.body;
}

// The forwarding recogniser against a second server standing in for the speech service: the
// front server must use its own upstream credentials, never the module's token.
TEST(UpstreamRecognizerTest, ForwardsWithItsOwnCredentialsAndRelaysTheAnswer) {
    Pcm clip(kSampleRate);
    for (std::size_t i = 0; i < clip.size(); ++i)
        clip[i] = static_cast<std::int16_t>(9000 * std::sin(0.05 * i + 1e-5 * i * i));
    ServerSettings serviceSettings = TestSettings();
    // The service accepts only this pair, so the front server gets a token from it only by using
    // its upstream settings.
    serviceSettings.clientId = "UpstreamId";
    serviceSettings.clientSecret = "UpstreamSecret";
    auto scripted = std::make_shared<ScriptedRecognizer>();
    scripted->AddClip("clip", clip, "one two");
    // Declared before the front servers because they call it; locals are destroyed in reverse
    // order, so it also outlives them.
    RunningServer service(serviceSettings, 1537, scripted);

    ServerSettings front = TestSettings();
    front.recognizers[1537] = RecognizerKind::Upstream;
    front.upstreamTokenUrl = service.Url("/apibaidutoken/oauth/2.0/token");
    front.upstreamAsrUrl = service.Url("/apivoice");
    front.upstreamClientId = "UpstreamId";
    front.upstreamClientSecret = "UpstreamSecret";
    RunningServer server(front);
    std::string url = server.Url("/apivoice?dev_pid=1537&cuid=x&token=" + server.Token());

    HttpReply reply = PostForm(url, PcmToBytes(ModuleRecording(clip, clip.size())));
    EXPECT_EQ(reply.Json()["result"], json::array({"one two"})) << reply.body;
    // The service's own error comes back as it is.
    reply = PostForm(url, PcmToBytes(Pcm(8000, 0)) + PcmToBytes(Pcm(8000, 300)));
    EXPECT_EQ(reply.Json()["err_no"], 3301) << reply.body;
    // Two requests went through the front server, yet the service issued a single token, so it was
    // reused. Calling service.Token() in this test would raise the count.
    EXPECT_EQ(service.Server().Tokens().Size(), 1u) << "one upstream token, kept";

    ServerSettings badCredentials = front;
    // The service refuses this secret at its token endpoint. The client sees 3307 from the front
    // server and not an authentication error, since its own token was fine.
    badCredentials.upstreamClientSecret = "wrong";
    RunningServer refused(badCredentials);
    reply = PostForm(refused.Url("/apivoice?dev_pid=1537&cuid=x&token=" + refused.Token()),
                     PcmToBytes(clip));
    EXPECT_EQ(reply.Json()["err_no"], 3307) << reply.body;

    ServerSettings unreachable = front;
    // A loopback port where normally nothing listens, so the connection fails quickly. It leads to
    // the same 3307 as refused credentials.
    unreachable.upstreamTokenUrl = "http://127.0.0.1:1/token";
    RunningServer gone(unreachable);
    reply =
        PostForm(gone.Url("/apivoice?dev_pid=1537&cuid=x&token=" + gone.Token()), PcmToBytes(clip));
    EXPECT_EQ(reply.Json()["err_no"], 3307) << reply.body;
}

// Skips its tests when the English model is absent and names the missing files, so a machine
// without the model shows skips and not failures.
class LocalRecognizerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string missing = LocalRecognizer::MissingModelFiles(TestSettings().localModelFolder);
        if (!missing.empty())
            GTEST_SKIP() << "pocketsphinx's English model is not installed (" << missing
                         << "); scripts/setup installs pocketsphinx-en-us";
    }
};

TEST_F(LocalRecognizerTest, RecognisesSpokenDigitsInTheModulesRecording) {
    // Clear and slow, as a tester reads them.
    Pcm spoken = Speak("three five eight", 130);
    // Missing speech tools fail this test, whereas the folder tests above skip.
    ASSERT_FALSE(spoken.empty()) << "espeak-ng and sox are needed";
    RunningServer server;
    std::string token = server.Token();
    HttpReply reply = PostForm(server.Url("/apivoice?dev_pid=1737&cuid=x&token=" + token),
                               PcmToBytes(ModuleRecording(spoken, spoken.size())));
    json body = reply.Json();
    // The default of -1 keeps a reply without err_no from passing as success, which is 0.
    ASSERT_EQ(body.value("err_no", -1), 0) << reply.body;
    EXPECT_EQ(body["result"][0], "three five eight");

    // Thirty seconds of digital silence: no digits invented (the trim and the noise floor).
    reply = PostForm(server.Url("/apivoice?dev_pid=1737&cuid=x&token=" + token),
                     PcmToBytes(Pcm(30 * kSampleRate, 0)));
    EXPECT_EQ(reply.Json()["err_no"], 3301) << reply.body;

    // The full language model on request.
    reply = PostForm(server.Url("/apivoice?dev_pid=1737&cuid=x&grammar=words&token=" + token),
                     PcmToBytes(ModuleRecording(spoken, spoken.size())));
    EXPECT_EQ(reply.Json()["err_no"], 0) << reply.body;
    reply = PostForm(server.Url("/apivoice?dev_pid=1737&cuid=x&grammar=klingon&token=" + token),
                     PcmToBytes(spoken));
    // An unknown grammar name is refused as a bad parameter, with no silent fall back to the
    // digits.
    EXPECT_EQ(reply.Json()["err_no"], 3300) << reply.body;
}

// The audio is neither empty nor silent, so the answer must come from the missing language and not
// from a check on the sound.
TEST_F(LocalRecognizerTest, SaysHonestlyThatItHasNoMandarin) {
    RunningServer server;
    HttpReply reply = PostForm(server.Url("/apivoice?dev_pid=1537&cuid=x&token=" + server.Token()),
                               PcmToBytes(Pcm(16000, 1000)));
    json body = reply.Json();
    EXPECT_EQ(body["err_no"], 3307);
    EXPECT_EQ(body["err_msg"], LocalRecognizer::kNoMandarin);
    EXPECT_EQ(body["result"], json::array());
}

TEST(LocalPreparationTest, CutsTrailingSilenceAndAddsAQuietFloor) {
    // A thousand loud samples followed by zeros up to thirty seconds, so the point where the
    // silence begins is known exactly.
    Pcm pcm(1000, 5000);
    pcm.resize(30 * kSampleRate, 0);
    Pcm prepared = LocalRecognizer::PrepareForDecoding(pcm);
    // The zeros are cut right after sample 1000, and a quarter of a second of quiet noise is put
    // in their place.
    EXPECT_EQ(prepared.size(), 1000u + kSampleRate / 4);
    double energy = 0;
    for (std::size_t i = 1000; i < prepared.size(); ++i)
        energy += static_cast<double>(prepared[i]) * prepared[i];
    double rms = std::sqrt(energy / static_cast<double>(prepared.size() - 1000));
    // Measures the added tail alone, relative to full scale. -50 dB is a factor of about 0.00316,
    // so the RMS should be near 104, and 1 dB either way allows roughly 92 to 116.
    EXPECT_NEAR(20 * std::log10(rms / 32767), -50.0, 1.0);
    // The floor must be the same on every call, or one recording could be decoded differently from
    // one time to the next.
    EXPECT_EQ(LocalRecognizer::PrepareForDecoding(pcm), prepared) << "repeatable";
}

}  // namespace
}  // namespace sprout::server::test
