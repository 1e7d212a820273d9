// The recording controller: exactly one GetTranscribeAudio per stop, the recognised text or an
// empty one (no recording, no token, an answer later than 15 s, which is then dropped), and the
// digits taken out of a text in each language.
#include "src/services/SpeechRecognitionController.h"

#include <vector>

#include "engine/core/MessageBroker.h"
#include "src/architecture/messages/GetTranscribeAudio.h"
#include "tests/engine/net/TestServer.h"
#include "tests/src/services/ServicesFixture.h"
#include "tests/src/services/SpeechServiceDouble.h"
#include "tests/src/services/ToneMicrophone.h"

namespace sprout::test {
namespace {

// The controller is reached through static functions and so outlasts a single test unless it is
// taken down. The fixture configures it on demand, gathers each published text in `texts` and
// removes the configuration at the end.
class SpeechRecognitionControllerTest : public ServicesTest {
  protected:
    SpeechRecognitionControllerTest() {
        GameConfig::ApiBaseUrl = service.BaseUrl();
        // The subscription is tied to `listening`, a member, so it ends with the fixture and the
        // captured `this` is not used after that.
        engine::MessageBroker::Default().Subscribe<GetTranscribeAudio>(
            listening,
            [this](const GetTranscribeAudio& message) { texts.push_back(message.Text); });
    }
    ~SpeechRecognitionControllerTest() override {
        // A destructor's body runs before the members are destroyed, so the setup that points to
        // `microphone` is dropped while the microphone still exists.
        SpeechRecognitionController::Configure(std::nullopt);
    }
    // Configures first and then asks for the instance, so the key, the microphone and the current
    // base address must be settled before the call. A null microphone stands for a device without
    // one. After a second call, use the new reference and not the earlier one.
    SpeechRecognitionController& Controller(engine::audio::Microphone* microphone) {
        SpeechRecognitionController::Configure(
            SpeechRecognitionController::Setup{"key", "secret", microphone});
        return SpeechRecognitionController::Instance();
    }
    // Records `seconds` of the clock, then stops.
    void Answer(SpeechRecognitionController& controller, double seconds) {
        controller.StartTranscribe();
        // Steps of 0.1 s, so 3 seconds are 30 steps. They take hardly any real time, which means
        // that the network may not have moved on when the stop comes.
        loop.Steps(static_cast<int>(seconds * 10), 0.1);
        controller.StopTranscribe();
    }

    SpeechServiceDouble service;
    // It runs on the same loop as the controller, so the length of a recording follows from the
    // steps and not from the speed of the machine.
    ToneMicrophone microphone{loop.loop};
    engine::Lifetime listening;
    std::vector<std::string> texts;
};

TEST_F(SpeechRecognitionControllerTest, AStopPublishesTheRecognisedTextOnce) {
    auto& controller = Controller(&microphone);
    // No recording has started yet, so the request can only come from making the controller.
    ASSERT_TRUE(PumpUntil([&] { return service.TokenRequests() == 1; }))
        << "the token is fetched when the controller is made";
    Answer(controller, 3);
    ASSERT_TRUE(PumpUntil([&] { return !texts.empty(); }));
    // Sixty more frames give a second message for the same stop the chance to appear; the
    // comparison with a one-element list would then fail.
    loop.Steps(60);
    EXPECT_EQ(texts, std::vector<std::string>{"三五八"});
    const auto received = service.Recognitions();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].params.find("dev_pid")->second, "1537");
    // The clip's whole 30 s go: the part after the stop is silence.
    EXPECT_GT(received[0].body.size(), 960000u);
}

TEST_F(SpeechRecognitionControllerTest, EnglishAsksForTheEnglishModel) {
    // Set after the base constructor's reset and before the controller is made.
    GameConfig::GameLanguage = GameLanguage::EN;
    auto& controller = Controller(&microphone);
    Answer(controller, 1);
    ASSERT_TRUE(PumpUntil([&] { return !texts.empty(); }));
    EXPECT_EQ(service.Recognitions().at(0).params.find("dev_pid")->second, "1737");
}

TEST_F(SpeechRecognitionControllerTest, AnAnswerAfterFifteenSecondsGivesTheEmptyTextAndIsDropped) {
    // The delay is real time in the double, while the 15 s limit runs on the loop's clock. The
    // test can therefore pass the limit in a few milliseconds, well before the answer leaves.
    service.AnswerRecognition(R"({"err_no":0,"result":["一二三"]})",
                              std::chrono::milliseconds(800));
    auto& controller = Controller(&microphone);
    Answer(controller, 2);
    // The double records the request before it starts its delay, so this returns while the answer
    // is still held back.
    ASSERT_TRUE(PumpUntil([&] { return service.Recognitions().size() == 1; }));
    // 16 s of the clock go by before the service answers.
    loop.Steps(160, 0.1);
    EXPECT_EQ(texts, std::vector<std::string>{""});
    EXPECT_TRUE(Logged("Speech: no answer within 15 s"));
    // 900 ms outlast the 800 ms delay, so the answer has been sent by now, and the steps that
    // follow let the client receive it.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    loop.Steps(120, 0.05);
    EXPECT_EQ(texts, std::vector<std::string>{""}) << "the late answer is dropped";
}

TEST_F(SpeechRecognitionControllerTest, WithoutARecordingOrATokenTheTextIsEmpty) {
    // No microphone: the empty text comes inside the stop.
    auto& silent = Controller(nullptr);
    // Nothing is pumped between the stop and the check, so the text must have been published
    // within the call itself.
    Answer(silent, 1);
    EXPECT_EQ(texts, std::vector<std::string>{""});

    // No game server: the token fails and the answer is empty, once.
    GameConfig::ApiBaseUrl = "http://127.0.0.1:" + std::to_string(engine::test::UnusedPort());
    auto& offline = Controller(&microphone);
    Answer(offline, 1);
    // `texts` still holds the empty text of the first part, so the second answer brings it to two.
    ASSERT_TRUE(PumpUntil([&] { return texts.size() == 2; }));
    loop.Steps(60);
    EXPECT_EQ(texts, (std::vector<std::string>{"", ""}));
}

// `count` is the most digits to take, and a text may yield fewer; `digits` is the expected
// outcome.
struct DigitsCase {
    const char* name;
    GameLanguage language;
    const char* text;
    int count;
    const char* digits;
};
class ExtractDigitsTest : public ::testing::TestWithParam<DigitsCase> {
  protected:
    // This fixture does not derive from ServicesTest, so it has to undo the language itself, or it
    // would carry over into later tests.
    ~ExtractDigitsTest() override { GameConfig::ResetForTests(); }
};

TEST_P(ExtractDigitsTest, TakesTheNamedDigitsInOrder) {
    const auto& c = GetParam();
    GameConfig::GameLanguage = c.language;
    EXPECT_EQ(SpeechRecognitionController::ExtractDigits(c.text, c.count), c.digits);
}

// Chinese texts are read character by character, words around the digits are passed over, and
// reading stops at the count: "三五八二" with 3 gives "358". English needs an exact lower-case word
// between blanks, so "eight." and "Three" yield nothing, and neither does the figure 5.
INSTANTIATE_TEST_SUITE_P(
    Texts, ExtractDigitsTest,
    ::testing::Values(DigitsCase{"chinese", GameLanguage::ZH, "三五八", 3, "358"},
                      DigitsCase{"chineseCut", GameLanguage::ZH, "三五八二", 3, "358"},
                      DigitsCase{"arabicAmongWords", GameLanguage::ZH, "我说385", 3, "385"},
                      DigitsCase{"wordsAround", GameLanguage::ZH, "我说五八二三", 3, "582"},
                      DigitsCase{"zeroAndMixed", GameLanguage::ZH_HK, "零，4零九", 5, "0409"},
                      DigitsCase{"backwards", GameLanguage::ZH_HK, "四二", 2, "42"},
                      DigitsCase{"english", GameLanguage::EN, "three five eight", 3, "358"},
                      DigitsCase{"fullStopSticks", GameLanguage::EN, "three five eight.", 3, "35"},
                      DigitsCase{"capitalsAndDigits", GameLanguage::EN, "Three 5 eight", 3, "8"},
                      DigitsCase{"doubleBlank", GameLanguage::EN, "one  two", 2, "12"},
                      DigitsCase{"empty", GameLanguage::EN, "", 3, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sprout::test
