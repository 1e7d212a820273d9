// The speech client against the speech routes' test double on loopback: one token request for
// recognitions that wait together, a refused token failing every recognition of the client's
// life, the form as the service reads it, answers that are not the service's JSON, the PCM
// conversion, and credentials that never reach a log line.
#include <optional>
#include <vector>

#include "src/services/Asr.h"
#include "src/services/Tts.h"
#include "tests/src/services/ServicesFixture.h"
#include "tests/src/services/SpeechServiceDouble.h"

namespace sprout::test {
namespace {

// Both credentials are made up, and distinctive enough that a search through the log lines cannot
// hit them by chance.
constexpr const char* kKey = "AbCdEfGhIjKlMnOpQrStUvWx";             // 24 characters
constexpr const char* kSecret = "0123456789abcdefghijKLMNOPQRSTUV";  // 32 characters

// Each test gets its own double and its own client, so a token fetched or refused in one test
// cannot reach the next. The members here are destroyed before those of the base class, so the
// scope and the double go while the loop and the web client still exist.
class SpeechClientTest : public ServicesTest {
  protected:
    // The base constructor has already reset the configuration, so the address set here stays in
    // place until the base destructor resets it again.
    SpeechClientTest() { GameConfig::ApiBaseUrl = service.BaseUrl(); }

    // Counting the calls separately from keeping the response tells "not answered yet" (0 calls)
    // from "answered with nothing" (1 call and an empty response).
    struct Result {
        int calls = 0;
        std::optional<AsrResponse> response;
    };
    // Starts a recognition and returns at once; the caller has to pump the loop until `calls`
    // rises. The callback holds its own share of the result, so it has a valid place to write even
    // if the test has let go of the pointer.
    std::shared_ptr<Result> Recognize(Asr& asr, Asr::Language language = Asr::Language::CN) {
        auto result = std::make_shared<Result>();
        asr.Recognize(std::vector<std::uint8_t>{1, 2, 3, 4}, language,
                      [result](const std::optional<AsrResponse>& response) {
                          ++result->calls;
                          result->response = response;
                      })
            .Forget(scope);
        return result;
    }

    SpeechServiceDouble service;
    engine::Lifetime scope;
};

TEST_F(SpeechClientTest, TwoRecognitionsWaitingForTheTokenMakeOneTokenRequest) {
    // The hold is set before the client exists, so the token request is held whenever the client
    // sends it.
    service.HoldToken();
    Asr asr(kKey, kSecret);
    auto first = Recognize(asr);
    auto second = Recognize(asr, Asr::Language::EN);
    // The double records a request before it holds it, so the count reaches 1 while the answer is
    // still outstanding.
    ASSERT_TRUE(PumpUntil([&] { return service.TokenRequests() == 1; }));
    // Further frames in which a client that did not wait would change its status or call back too
    // early.
    loop.Steps(20);
    EXPECT_EQ(asr.Status(), Base::TokenFetchStatus::Fetching);
    EXPECT_EQ(first->calls + second->calls, 0);
    EXPECT_TRUE(Logged("Token is still being fetched, waiting..."));
    service.ReleaseToken();
    ASSERT_TRUE(PumpUntil([&] { return first->calls == 1 && second->calls == 1; }));
    // Checked again after both answers, because a second fetch could also have been started once
    // the first had ended.
    EXPECT_EQ(service.TokenRequests(), 1);
    ASSERT_TRUE(first->response);
    EXPECT_EQ(first->response->result, std::vector<std::string>{"三五八"});

    const auto received = service.Recognitions();
    ASSERT_EQ(received.size(), 2u);
    // The two requests may arrive in either order, so the models are collected and sorted before
    // they are compared: 1537 belongs to the CN recognition and 1737 to the EN one.
    std::vector<std::string> models;
    for (const auto& request : received) {
        models.push_back(request.params.find("dev_pid")->second);
        EXPECT_EQ(request.params.find("token")->second, "tok-4f1a9c");
        EXPECT_FALSE(request.params.find("cuid")->second.empty());
        EXPECT_EQ(request.headers.find("Content-Type")->second, "audio/pcm;rate=16000");
        // One file part named "audio" holding the bytes as they were given.
        EXPECT_NE(request.body.find("name=\"audio\""), std::string::npos);
        EXPECT_NE(request.body.find(std::string("\x01\x02\x03\x04", 4)), std::string::npos);
    }
    std::sort(models.begin(), models.end());
    EXPECT_EQ(models, (std::vector<std::string>{"1537", "1737"}));
}

TEST_F(SpeechClientTest, ARefusedTokenFailsEveryRecognitionForTheClientsLife) {
    // The double now answers the token route with status 401 and an error body.
    service.RefuseToken();
    Asr asr(kKey, kSecret);
    auto first = Recognize(asr);
    ASSERT_TRUE(PumpUntil([&] { return first->calls == 1; }));
    EXPECT_FALSE(first->response);
    EXPECT_EQ(asr.Status(), Base::TokenFetchStatus::Failed);
    EXPECT_TRUE(Logged("Token was fetched failed. Please check your APIKey and SecretKey"));
    // This recognition starts when the status is already Failed, a different path from the first,
    // which was waiting while the fetch failed. It must still call back, with no response and
    // without asking for a token again.
    auto second = Recognize(asr);
    ASSERT_TRUE(PumpUntil([&] { return second->calls == 1; }));
    EXPECT_FALSE(second->response);
    EXPECT_EQ(service.TokenRequests(), 1) << "a failed fetch is not repeated";
    EXPECT_TRUE(service.Recognitions().empty());
    EXPECT_TRUE(Logged("Token fetched failed, please check your APIKey and SecretKey"));
}

// Token answers that hold no token: the fetch fails (for the client's life), nothing is sent.
class SpeechTokenAnswerTest : public SpeechClientTest,
                              public ::testing::WithParamInterface<const char*> {};

// The double keeps status 200 for these bodies, so the failure has to come from reading the body
// and not from the HTTP status.
TEST_P(SpeechTokenAnswerTest, WithoutAnAccessTokenTheFetchFails) {
    service.AnswerToken(GetParam());
    Asr asr(kKey, kSecret);
    auto result = Recognize(asr);
    ASSERT_TRUE(PumpUntil([&] { return result->calls == 1; }));
    EXPECT_FALSE(result->response);
    EXPECT_EQ(asr.Status(), Base::TokenFetchStatus::Failed);
    EXPECT_TRUE(service.Recognitions().empty());
}

// The bodies are a missing field, an empty token, a token of the wrong JSON type, text that is not
// JSON, and an empty body.
INSTANTIATE_TEST_SUITE_P(Answers, SpeechTokenAnswerTest,
                         ::testing::Values(R"({"expires_in":2592000})", R"({"access_token":""})",
                                           R"({"access_token":42})", "<html>oops</html>", ""));

// One body for the recognition route and what the client should make of it. `result` is compared
// only where `hasResponse` is true.
struct AnswerCase {
    const char* name;
    const char* body;
    // True whenever the body can be read as the service's JSON, even if it reports an error: the
    // body with err_no 3301 gives a response whose result list is empty, while an HTML page gives
    // no response at all.
    bool hasResponse;
    std::vector<std::string> result;
};
class SpeechAnswerTest : public SpeechClientTest,
                         public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SpeechAnswerTest, IsReadAsTheServiceAnswerOrAsNone) {
    service.AnswerRecognition(GetParam().body);
    Asr asr(kKey, kSecret);
    auto result = Recognize(asr);
    ASSERT_TRUE(PumpUntil([&] { return result->calls == 1; }));
    // A second callback for the same request would show up in these frames and raise the count to
    // 2.
    loop.Steps(5);
    EXPECT_EQ(result->calls, 1);
    ASSERT_EQ(result->response.has_value(), GetParam().hasResponse);
    if (result->response)
        EXPECT_EQ(result->response->result, GetParam().result);
}

// A `result` that is a plain string instead of an array does not spoil the whole answer: the
// response is there and its list is empty.
INSTANTIATE_TEST_SUITE_P(
    Answers, SpeechAnswerTest,
    ::testing::Values(
        AnswerCase{"recognised",
                   R"({"err_no":0,"err_msg":"success.","sn":"9","result":["one two"]})",
                   true,
                   {"one two"}},
        AnswerCase{"serviceError",
                   R"({"err_no":3301,"err_msg":"speech quality error.","sn":"9"})",
                   true,
                   {}},
        AnswerCase{"resultOfAnotherType", R"({"err_no":0,"result":"385"})", true, {}},
        AnswerCase{"garbage", "\x01\x02not json", false, {}},
        AnswerCase{"html", "<html><body>502 Bad Gateway</body></html>", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs a full recognition and then a synthesis with the same credentials, so the lines of both
// clients are searched.
TEST_F(SpeechClientTest, NeitherTheKeyNorTheSecretNorTheTokenIsEverLogged) {
    Asr asr(kKey, kSecret);
    auto result = Recognize(asr);
    ASSERT_TRUE(PumpUntil([&] { return result->calls == 1; }));
    Tts tts(kKey, kSecret, service.BaseUrl() + "/text2audio");
    bool spoken = false;
    tts.Synthesis("你好", [&spoken](const TtsResponse&) { spoken = true; }).Forget(scope);
    // The double has no route for synthesis, so no audio comes back. The wait ends at the
    // callback, at a log line about the response type or after 600 frames, and its outcome is
    // deliberately not checked: only the log lines matter here.
    PumpUntil([&] { return spoken || Logged("response type"); }, 600);
    // Without this check the loop below would pass on an empty log and prove nothing.
    ASSERT_FALSE(log.Lines().empty());
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.text.find(kKey), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(kSecret), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("tok-4f1a9c"), std::string::npos) << line.text;
    }
}

// Samples are scaled by 32767 and cut towards zero: 0.5 gives 16383.5 and so 16383. Values outside
// -1 to 1 are limited first, so 1.5 gives 32767 and -2.0 gives -32767; -32768 does not occur.
TEST(AsrPcmTest, EverySampleBecomesItsSixteenBitValueLittleEndian) {
    engine::AudioClip clip;
    clip.channels = 1;
    clip.frequency = 16000;
    clip.samples = {1.0f, -1.0f, 0.5f, -0.5f, 0.0f, 1.5f, -2.0f};
    const auto bytes = Asr::ConvertAudioClipToPCM16(clip);
    const std::vector<std::int16_t> expected = {32767, -32767, 16383, -16383, 0, 32767, -32767};
    ASSERT_EQ(bytes.size(), expected.size() * 2);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Low byte first. For -32767 the bytes are 0x01 and 0x80, which join to 32769 as an int,
        // and the cast to 16 bits brings the sign back.
        const auto value = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        EXPECT_EQ(value, expected[i]) << "sample " << i;
    }
    // 30 × 16000 = 480000 samples of two bytes each.
    clip.samples.assign(30 * 16000, 0.25f);
    EXPECT_EQ(Asr::ConvertAudioClipToPCM16(clip).size(), 960000u) << "30 s at 16 kHz, one channel";
}

}  // namespace
}  // namespace sprout::test
