// The auditory level end to end: the real `sprout` binary, headless, with the reference game
// server as a second process on loopback. The child's answers are sound files spoken by
// espeak-ng (right, wrong), silence and noise, heard by the runner's file microphone one per
// recording; the server's scripted recogniser (a test double) knows the spoken ones by their
// sound. The host's "hearing" on stdin, the exact "answer" on stdout, and no credential in any
// line either process writes.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/config/TopicsData.h"
#include "tests/apps/ChildProcess.h"
#include "tests/apps/RunnerScript.h"
#include "tests/support/TempFolder.h"

namespace sprout {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

constexpr const char* kKey = "Kx7pQ2mZr9TbW4nYc1LsV8dA";             // 24 characters
constexpr const char* kSecret = "f3Hk9QzP2wLm7XcV5bN1rT8yJ4dS6gEa";  // 32 characters
constexpr const char* kStory = test::kStoryNext;
constexpr const char* kGuide = "Common/UILevel_GuidePanel/DialogBox/MessageRoot/NextButton";
// Indexed by the digit itself, so kWords[3] is "three".
const char* const kWords[] = {"zero", "one", "two",   "three", "four",
                              "five", "six", "seven", "eight", "nine"};

// The port in `address` is zero, which makes the kernel choose a free one; getsockname reads it
// back. Closing the socket leaves the port for the server to bind.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A program run to its end; false when it fails.
bool RunProgram(const std::string& program, const std::vector<std::string>& args) {
    ChildProcess child(program, args, {});
    // An empty result, when the program is still running after a minute, compares unequal to 0 and
    // counts as a failure. The program must be a full path, as ChildProcess does not search PATH.
    return child.Started() && child.WaitForExit(60s) == 0;
}

// Gives the digits as separate words for the speech program: {3, 0, 7} becomes "three zero seven".
std::string Words(std::vector<int> digits) {
    std::string words;
    for (const int d : digits)
        words += (words.empty() ? "" : " ") + std::string(kWords[d]);
    return words;
}

// Picks the first group whose first item has `length` digits and returns that group's item by
// reference into the set, so the set must outlive the result. An item index outside the group
// throws.
const std::vector<int>& FirstOfLength(const std::vector<Level_1_1_Topics::DataGroup>& set,
                                      std::size_t length, std::size_t item) {
    for (const auto& group : set)
        if (group.Datas.front().Topic.size() == length)
            return group.Datas.at(item).Topic;
    throw std::runtime_error("no group of that length");
}

class RunnerHearingTest : public ::testing::Test {
  protected:
    // One recording's answer: spoken words (registered with the server when `known`), silence
    // or noise.
    void Spoken(const std::string& name, const std::string& words, bool known = true) {
        // The raw recording stays outside `answers`, because that folder is what the microphone is
        // given, one file per recording.
        const auto raw = folder.Path() / (name + ".raw.wav");
        ASSERT_TRUE(RunProgram("/usr/bin/espeak-ng",
                               {"-v", "en-us", "-s", "160", "-w", raw.string(), words}));
        // Converts the speech to 16000 samples a second, one channel, 16 bits, the same form that
        // Silence and Noise produce.
        ASSERT_TRUE(RunProgram("/usr/bin/sox", {raw.string(), "-r", "16000", "-c", "1", "-b", "16",
                                                (answers / (name + ".wav")).string()}));
        // The text beside the sound tells the scripted recogniser what was said. Silence and Noise
        // write none, so nothing is known for them.
        if (known)
            std::ofstream(answers / (name + ".txt")) << words;
    }
    void Silence(const std::string& name) {
        // Without an input file (-n) sox gives endless silence; trim cuts it to 1.5 seconds.
        ASSERT_TRUE(
            RunProgram("/usr/bin/sox", {"-n", "-r", "16000", "-c", "1", "-b", "16",
                                        (answers / (name + ".wav")).string(), "trim", "0", "1.5"}));
    }
    void Noise(const std::string& name) {
        ASSERT_TRUE(RunProgram("/usr/bin/sox", {"-n", "-r", "16000", "-c", "1", "-b", "16",
                                                (answers / (name + ".wav")).string(), "synth",
                                                "1.5", "whitenoise", "vol", "0.3"}));
    }
    // The practice stage: the guide's lines, its pointer at play, the digits, its pointer at
    // stop, its verdict.
    static std::string PracticeItem() {
        // Each step that the guide interrupts first waits for its button and taps its lines away,
        // and only then presses the level's own button. Three such passes surround the play, the
        // recording and the verdict.
        return std::string("wait ") + kGuide + "\ntaps " + kGuide +
               "\n"
               "tap Common/UILevel_1_1/Normal/StartPlayButton\n"
               "wait " +
               kGuide + "\ntaps " + kGuide +
               "\n"
               "tap Common/UILevel_1_1/Normal/RecordingButton\n"
               "sleep 2\n"
               "tap Common/UILevel_1_1/Normal/RecordingStopButton\n"
               "wait " +
               kGuide + "\ntaps " + kGuide +
               "\n"
               "tap Common/UILevel_1_1/Normal/NextButton\n";
    }
    // A test item has no guide, so the taps follow one another directly. The two seconds between
    // start and stop leave room for the 1.5 seconds of silence or noise.
    static std::string TestItem() {
        return "tap Common/UILevel_1_1/Normal/StartPlayButton\n"
               "tap Common/UILevel_1_1/Normal/RecordingButton\n"
               "sleep 2\n"
               "tap Common/UILevel_1_1/Normal/RecordingStopButton\n"
               "tap Common/UILevel_1_1/Normal/NextButton\n";
    }
    // Waits for the log line of this very group before looking for the button, so a button left
    // from an earlier story is not taken for this one's.
    static std::string Story(int group) {
        return "waitlog Dialogue group " + std::to_string(group) + " plays\nwait " +
               std::string(kStory) + "\ntaps " + kStory + "\n";
    }

    sprout::testing::TempFolder folder;
    // Initialised from `folder`, which must therefore be declared before it.
    std::filesystem::path answers = folder.Path() / "answers";
};

TEST_F(RunnerHearingTest, AFourYearOldsSpokenAnswersReachTheHostAsTheRecord) {
    // The folder must exist before the first recording, since neither sox nor ofstream creates it.
    std::filesystem::create_directories(answers);
    const auto& topics = TopicsData::Level_1_1_Topics();
    // These are the items the level is expected to show first at lengths 4 and 3; the spoken
    // answers are built from the same tables the runner reads.
    const auto forward = FirstOfLength(topics.OrdinalNumberDatas, 4, 0);
    auto backward = FirstOfLength(topics.CountBackwardsDatas, 3, 0);
    // The right answer to a backward item is its digits reversed: for 2 5 9 the child says 9 5 2.
    std::vector<int> backwardSaid(backward.rbegin(), backward.rend());
    // Four: forward 4 (right, silence) passes, 5 (wrong, noise) fails; backward 3 (right,
    // wrong) passes, 4 (silence, noise) fails. Spans 4 and 3, score 3.
    Spoken("01", "one two three");
    // The files are numbered in the order the script records: 01 and 06 are the two practice
    // answers, 02 to 05 the forward items, 07 to 10 the backward ones.
    Spoken("02", Words(forward));
    Silence("03");
    // Five words, because passing length 4 leads to length 5; the record must later show them as
    // "99999".
    Spoken("04", "nine nine nine nine nine");
    Noise("05");
    Spoken("06", "three two one");
    Spoken("07", Words(backwardSaid));
    Spoken("08", "one one one");
    Silence("09");
    Noise("10");

    const int port = FreePort();
    // The server gets the same key and secret that the runner gets below, and the folder with the
    // recordings and their texts.
    ChildProcess server(SPROUT_SERVER_BINARY, {},
                        {"SPROUT_SERVER_PORT=" + std::to_string(port),
                         std::string("SPROUT_SERVER_CLIENT_ID=") + kKey,
                         std::string("SPROUT_SERVER_CLIENT_SECRET=") + kSecret,
                         "SPROUT_SERVER_RECOGNIZER1737=scripted",
                         "SPROUT_SERVER_SCRIPTED_FOLDER=" + answers.string()});
    // The runner starts only when the server listens, so its first request cannot come too early.
    ASSERT_TRUE(server.WaitForStderr("sprout-server listening on", 30s)) << server.Stderr();

    std::string script = test::ToTheLevel(true);
    script += Story(1001) + PracticeItem() + Story(1002);
    // Four items for each direction: two at the first length and two at the next.
    for (int item = 0; item < 4; ++item)
        script += TestItem();
    script += Story(2001) + PracticeItem() + Story(2002);
    for (int item = 0; item < 4; ++item)
        script += TestItem();
    const auto scriptFile = folder.Path() / "hearing.txt";
    std::ofstream(scriptFile) << script;

    std::time_t now = std::time(nullptr);
    // tm_year counts from 1900. A birthday on 1 January four years back makes the child four on
    // every day of the current year.
    const int year = std::localtime(&now)->tm_year + 1900;
    // The backslashes are part of the text: this JSON travels as a string inside the envelope's
    // "text", so its quotes must arrive escaped.
    const std::string start =
        R"({\"code\":\"startdata\",\"data\":{\"id\":\"hear-1\",\"code\":\"\",\"nowcode\":\"hearing\",)"
        R"(\"sex\":1,\"birthday\":\")" +
        std::to_string(year - 4) +
        R"(-1-1\",\"userid\":\"u\",\"firstname\":\"Bo\",\"lastname\":\"Li\",\"lang\":\"en\"}})";
    ChildProcess runner(
        SPROUT_RUNNER_BINARY, {"--headless", "--input-script", scriptFile.string()},
        {"SPROUT_DATA_FOLDER=" + (folder.Path() / "data").string(),
         "SPROUT_API_BASE_URL=http://127.0.0.1:" + std::to_string(port),
         std::string("SPROUT_SPEECH_API_KEY=") + kKey,
         std::string("SPROUT_SPEECH_SECRET_KEY=") + kSecret,
         "SPROUT_MICROPHONE_WAV_FILE=" + answers.string(), "SPROUT_AUDIO_DEVICE=null"});
    ASSERT_TRUE(runner.Started());
    // The newline ends the message, as the runner is given one JSON envelope per line.
    ASSERT_TRUE(
        runner.Write(std::string(R"({"call":"ReceiveFlutterData","text":")") + start + "\"}\n"));
    // The log line on stderr shows that the answer has been sent; stdout is collected during the
    // same wait.
    const bool answered = runner.WaitForStderr("发送数据到flutter {\"code\":\"answer\"", 240s);
    runner.CloseStdin();
    // The waits for both exits also drain the pipes, so the output searched below includes what
    // each process wrote while closing down.
    runner.WaitForExit(30s);
    server.Signal(SIGTERM);
    server.WaitForExit(10s);
    // Checked only after both processes were told to end. On failure the last 6000 bytes of the
    // log are shown.
    ASSERT_TRUE(answered) << runner.Stderr().substr(
        runner.Stderr().size() > 6000 ? runner.Stderr().size() - 6000 : 0);

    nlohmann::json record;
    for (std::size_t at = 0; at < runner.Stdout().size();) {
        // A last line without a newline gives npos, which min turns into the end of the text.
        const std::size_t end = std::min(runner.Stdout().find('\n', at), runner.Stdout().size());
        const auto envelope =
            nlohmann::json::parse(runner.Stdout().substr(at, end - at), nullptr, false);
        at = end + 1;
        // The envelope's "data" is itself JSON in a string and needs a second parse. If several
        // answers came, the last one would be kept.
        if (envelope.is_object() && envelope.value("code", "") == "answer")
            record = nlohmann::json::parse(envelope["data"].get<std::string>());
    }
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record["scaleCode"], "hearing");
    // The spans 4 and 3 average 3.5, and the record carries 3.
    EXPECT_EQ(record["score"], 3);
    // The record holds digits as one unbroken text, so 3 8 2 5 is compared as "3825".
    std::string forwardText, backwardText, backwardSaidText;
    for (const int d : forward)
        forwardText += std::to_string(d);
    for (const int d : backward)
        backwardText += std::to_string(d);
    for (const int d : backwardSaid)
        backwardSaidText += std::to_string(d);
    // Four forward and four backward items; the two practice answers are not in the record.
    ASSERT_EQ(record["questions"].size(), 8u);
    // One pair of heard text and score for each test item, in order. Silence and noise both arrive
    // as an empty text with score 0, while a wrong answer keeps the digits that were heard.
    const std::vector<std::pair<std::string, int>> heard = {
        {forwardText, 1},      {"", 0},    {"99999", 0}, {"", 0},
        {backwardSaidText, 1}, {"111", 0}, {"", 0},      {"", 0}};
    for (std::size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record["questions"][i]["answer"], heard[i].first);
        EXPECT_EQ(record["questions"][i]["score"], heard[i].second);
    }
    EXPECT_EQ(record["questions"][0]["title"], forwardText);
    // The title keeps the digits as they were presented, while the right answer to the same
    // question is their reverse.
    EXPECT_EQ(record["questions"][4]["title"], backwardText);
    EXPECT_NE(runner.Stderr().find("Level1 正数:4 倒数:3 平均:3"), std::string::npos);

    // Neither process ever writes a credential.
    for (const std::string* output :
         {&runner.Stdout(), &runner.Stderr(), &server.Stdout(), &server.Stderr()}) {
        EXPECT_EQ(output->find(kKey), std::string::npos);
        EXPECT_EQ(output->find(kSecret), std::string::npos);
        // The test has no token value to search for, so these two look for the text that would
        // stand at the start of one.
        EXPECT_EQ(output->find("token=24."), std::string::npos);
        EXPECT_EQ(output->find("\"access_token\":\"24."), std::string::npos);
    }
}

}  // namespace
}  // namespace sprout
