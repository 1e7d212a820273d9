// The reasoning level end to end in the real `sprout` binary, headless: the host's "rpm" on
// stdin, the child's taps from an input script (the runner's testing aid), the "answer" on
// stdout; and the same with the process killed between two items, resumed from the SQLite store.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "src/config/TopicsData.h"
#include "tests/apps/ChildProcess.h"
#include "tests/apps/RunnerScript.h"
#include "tests/support/TempFolder.h"

namespace sprout {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::ToTheLevel;

constexpr const char* kQuestion = "Common/UILevel_1_4/Normal/QuestionImg";
constexpr const char* kSlots = "Common/UILevel_1_4/Normal/SelectImgs/Select";
constexpr const char* kNext = test::kStoryNext;

std::string StartLine() {
    const std::string text =
        R"({\"code\":\"startdata\",\"data\":{\"id\":\"rpm-1\",\"code\":\"\",\"nowcode\":\"rpm\",)"
        R"(\"sex\":2,\"birthday\":\"2019-5-5\",\"userid\":\"u\",\"firstname\":\"Ann\",)"
        R"(\"lastname\":\"Lee\",\"lang\":\"en\"}})";
    return std::string(R"({"call":"ReceiveFlutterData","text":")") + text + "\"}\n";
}

// The answer the test gives to item `index`: right on even items, the next one on odd ones.
int Choice(int index) {
    const auto& items = TopicsData::Level_1_4_Topics();
    const std::string& name = items.QuestionImgs.at(static_cast<size_t>(index));
    const int right = items.QuestionAnswer.at(name);
    if (index % 2 == 0)
        return right;
    const int count = name.find_first_of("CDE") != std::string::npos ? 8 : 6;
    return right % count + 1;
}

class RunnerLevelTest : public ::testing::Test {
  protected:
    std::string DataFolder() const {
        return "SPROUT_DATA_FOLDER=" + (folder.Path() / "data").string();
    }
    std::string WriteScript(const std::string& name, const std::string& text) {
        const auto file = folder.Path() / name;
        std::ofstream(file) << text;
        return file.string();
    }
    static std::string Answers(int from, int to) {
        std::string script;
        for (int index = from; index < to; ++index) {
            script += "wait " + std::string(kQuestion) + "\n";
            script += "tap " + std::string(kSlots) + std::to_string(Choice(index)) + "\n";
            if (index == 0)
                script += "taps " + std::string(kNext) + "\n";  // the feedback story
        }
        return script;
    }
    static std::string FirstStories() {
        return "waitlog Dialogue group 9001 plays\n"
               "taps " +
               std::string(kNext) +
               "\n"
               "taps Common/UILevel_GuidePanel/DialogBox/MessageRoot/NextButton\n";
    }
    // The runner on `script` until the host receives "answer"; returns its parsed data.
    nlohmann::json PlayToAnswer(const std::string& script) {
        ChildProcess child(SPROUT_RUNNER_BINARY, {"--headless", "--input-script", script},
                           {DataFolder()});
        EXPECT_TRUE(child.Started());
        EXPECT_TRUE(child.Write(StartLine()));
        const bool answered = child.WaitForStderr("发送数据到flutter {\"code\":\"answer\"", 120s);
        child.CloseStdin();
        child.WaitForExit(30s);
        EXPECT_TRUE(answered) << child.Stderr().substr(
            child.Stderr().size() > 4000 ? child.Stderr().size() - 4000 : 0);
        for (size_t start = 0; start < child.Stdout().size();) {
            const size_t end = child.Stdout().find('\n', start);
            const auto line = child.Stdout().substr(start, end - start);
            start = end == std::string::npos ? child.Stdout().size() : end + 1;
            const auto envelope = nlohmann::json::parse(line, nullptr, false);
            if (envelope.is_object() && envelope.value("code", "") == "answer")
                return nlohmann::json::parse(envelope["data"].get<std::string>());
        }
        return {};
    }
    static void ExpectAllAnswers(const nlohmann::json& record) {
        ASSERT_TRUE(record.is_object());
        EXPECT_EQ(record["scaleCode"], "rpm");
        EXPECT_EQ(record["score"], 12);
        ASSERT_EQ(record["questions"].size(), 24u);
        for (int index = 0; index < 24; ++index)
            EXPECT_EQ(record["questions"][static_cast<size_t>(index)]["selected"], Choice(index))
                << index;
    }
    sprout::testing::TempFolder folder;
};

TEST_F(RunnerLevelTest, TheHostsRpmIsPlayedByTapsToItsAnswer) {
    const auto script = WriteScript("rpm.txt", ToTheLevel(true) + FirstStories() + Answers(0, 24));
    ExpectAllAnswers(PlayToAnswer(script));
}

TEST_F(RunnerLevelTest, AKilledRunnerResumesAtTheNextItemFromItsStore) {
    {
        // Five answers, then the script idles on a line of its own until the kill.
        const std::string played = ToTheLevel(true) + FirstStories() + Answers(0, 5) + "wait " +
                                   std::string(kQuestion) + "\n";
        const auto idle = std::to_string(std::count(played.begin(), played.end(), '\n') + 1);
        const auto script = WriteScript("first.txt", played + "waitlog never\n");
        ChildProcess child(SPROUT_RUNNER_BINARY, {"--headless", "--input-script", script},
                           {DataFolder()});
        ASSERT_TRUE(child.Started());
        ASSERT_TRUE(child.Write(StartLine()));
        ASSERT_TRUE(child.WaitForStderr("input script: line " + idle + ": waitlog never", 120s))
            << child.Stderr();
        child.Signal(SIGKILL);  // between two items: no goodbye, no flush on exit
        child.WaitForExit(30s);
    }
    const auto script = WriteScript("second.txt", ToTheLevel(false) + Answers(5, 24));
    ExpectAllAnswers(PlayToAnswer(script));
}

}  // namespace
}  // namespace sprout
