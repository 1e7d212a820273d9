// The module's speech client against the project's reference game server in this process, on
// loopback: the token with the right and the wrong credentials, a recognition of the module's
// whole 30-second clip known to the scripted recogniser (a test double), and a synthesis whose
// MP3 the client decodes.
#include <cmath>
#include <memory>
#include <optional>

#include "server/GameServer.h"
#include "server/ScriptedRecognizer.h"
#include "src/services/Asr.h"
#include "src/services/Tts.h"
#include "tests/src/services/ServicesFixture.h"

namespace sprout::test {
namespace {

constexpr const char* kKey = "Rf5tGh8JkL2mNb4VcX7zQw1E";
constexpr const char* kSecret = "p0O9i8U7y6T5r4E3w2Q1aSdFgHjKlZxC";

// A second of a gliding tone: the "answer" the scripted recogniser knows.
std::vector<float> Answer() {
    std::vector<float> samples(16000);
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = 0.4f * static_cast<float>(std::sin(0.02 * n + 0.00002 * n * n));
    return samples;
}

class ReferenceServerClientTest : public ServicesTest {
  protected:
    ReferenceServerClientTest() {
        server::ServerSettings settings;
        settings.port = 0;
        settings.clientId = kKey;
        settings.clientSecret = kSecret;
        settings.recognizers[1537] = server::RecognizerKind::Scripted;
        server_ = std::make_unique<server::GameServer>(settings);
        auto scripted = std::make_shared<server::ScriptedRecognizer>();
        server::Pcm pcm;
        for (const float s : Answer())
            pcm.push_back(static_cast<std::int16_t>(s * 32767));
        scripted->AddClip("answer", std::move(pcm), "三五八");
        server_->SetRecognizer(1537, scripted);
        EXPECT_TRUE(server_->Start());
        GameConfig::ApiBaseUrl = "http://127.0.0.1:" + std::to_string(server_->Port());
    }
    // The module's recording: the answer, then silence to 30 s.
    static engine::AudioClip Recording() {
        engine::AudioClip clip;
        clip.channels = 1;
        clip.frequency = 16000;
        clip.samples = Answer();
        clip.samples.resize(30 * 16000, 0.0f);
        return clip;
    }
    std::optional<AsrResponse> Recognize(Asr& asr) {
        bool done = false;
        std::optional<AsrResponse> out;
        asr.Recognize(Asr::ConvertAudioClipToPCM16(Recording()), Asr::Language::CN,
                      [&](const std::optional<AsrResponse>& response) {
                          out = response;
                          done = true;
                      })
            .Forget(scope);
        EXPECT_TRUE(PumpUntil([&] { return done; }));
        return out;
    }

    std::unique_ptr<server::GameServer> server_;
    engine::Lifetime scope;
};

TEST_F(ReferenceServerClientTest, TheModulesRecordingIsRecognised) {
    Asr asr(kKey, kSecret);
    const auto response = Recognize(asr);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->err_no, 0) << response->err_msg;
    EXPECT_EQ(response->result, std::vector<std::string>{"三五八"});
}

TEST_F(ReferenceServerClientTest, TheWrongSecretGetsNoTokenAndNoRecognition) {
    Asr asr(kKey, "0000000000000000000000000000000x");
    EXPECT_FALSE(Recognize(asr));
    EXPECT_EQ(asr.Status(), Base::TokenFetchStatus::Failed);
}

TEST_F(ReferenceServerClientTest, ASynthesisComesBackAsAClip) {
    Tts tts(kKey, kSecret, GameConfig::ApiBaseUrl + "/text2audio");
    std::optional<TtsResponse> answer;
    tts.Synthesis("你好", [&](const TtsResponse& response) { answer = response; }).Forget(scope);
    ASSERT_TRUE(PumpUntil([&] { return answer.has_value(); }, 6000));
    EXPECT_TRUE(answer->Success()) << answer->err_msg;
    ASSERT_TRUE(answer->clip);
    EXPECT_GT(answer->clip->Length(), 0.2);
}

}  // namespace
}  // namespace sprout::test
