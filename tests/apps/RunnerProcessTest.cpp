// The real `sprout` binary as a child process, talked to over pipes like a host would.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/store/SqliteStore.h"
#include "tests/apps/ChildProcess.h"
#include "tests/support/TempFolder.h"

namespace sprout {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

// Matches do not overlap, since the search resumes behind the last hit: "aa" is found once in
// "aaa". The needle must not be empty, or the search would never move on.
size_t CountOf(const std::string& haystack, const std::string& needle) {
    size_t count = 0;
    for (size_t pos = haystack.find(needle); pos != std::string::npos;
         pos = haystack.find(needle, pos + needle.size()))
        ++count;
    return count;
}

class RunnerProcessTest : public ::testing::Test {
  protected:
    // Every run keeps its progress in the test's own folder, never in the user's.
    std::string DataFolder() const {
        return "SPROUT_DATA_FOLDER=" + (folder.Path() / "data").string();
    }
    testing::TempFolder folder;
};

TEST_F(RunnerProcessTest, EchoesCallsToStderrSkipsMalformedLinesAndExitsAtEndOfInput) {
    auto logFile = folder.Path() / "sprout.log";
    // One secret comes from the settings file and the other from the environment, so the masking
    // checks below cover both sources.
    auto settings = folder.Write("settings.json", R"({"speechKey": "sk-file-91ab77",
        "logFile": ")" + logFile.string() + R"("})");
    ChildProcess child(
        SPROUT_RUNNER_BINARY, {},
        {"SPROUT_SETTINGS=" + settings.string(), "SPROUT_LLM_TOKEN=tok-env-55cd13", DataFolder()});
    ASSERT_TRUE(child.Started());
    // The runner gets five lines: a call, broken JSON, a blank line, a second call and a JSON
    // array. The line numbers 2 and 5 checked below therefore count the blank line.
    ASSERT_TRUE(child.Write(R"({"call":"Ping","text":"{\"a\":1}"})"
                            "\n"
                            "this is not json\n"
                            "\n"
                            R"({"call":"Echo","text":"k=sk-file-91ab77 t=tok-env-55cd13"})"
                            "\n"
                            R"(["Ping"])"
                            "\n"));
    // End of input is what the runner exits on here, with no signal and no "quit" call.
    child.CloseStdin();
    auto code = child.WaitForExit(10s);
    ASSERT_TRUE(code.has_value()) << child.Stderr();
    EXPECT_EQ(*code, 0) << child.Stderr();
    EXPECT_EQ(child.Stdout(), R"({"code":"gamestart","data":""})"
                              "\n");

    const std::string& err = child.Stderr();
    EXPECT_EQ(CountOf(err, R"(host call Ping: {"a":1})"), 1u) << err;
    EXPECT_EQ(CountOf(err, "host call Echo: k=*** t=***"), 1u) << err;
    // Two, not three: the blank line is passed over without a message.
    EXPECT_EQ(CountOf(err, "skipped"), 2u) << err;
    EXPECT_EQ(CountOf(err, "line 2 skipped (not valid JSON)"), 1u) << err;
    EXPECT_EQ(CountOf(err, "line 5 skipped (a JSON array"), 1u) << err;
    // The masked echoes alone would not rule out a leak on another stderr line, so the whole
    // output is searched.
    EXPECT_EQ(err.find("sk-file-91ab77"), std::string::npos);
    EXPECT_EQ(err.find("tok-env-55cd13"), std::string::npos);
    EXPECT_LT(err.find("Ping: "), err.find("Echo: "));

    std::string logged = testing::ReadFile(logFile);
    EXPECT_EQ(CountOf(logged, "host call Echo: k=*** t=***"), 1u) << logged;
    EXPECT_EQ(logged.find("sk-file-91ab77"), std::string::npos);
}

TEST_F(RunnerProcessTest, StopsCleanlyOnSigtermWhileInputStaysOpen) {
    ChildProcess child(SPROUT_RUNNER_BINARY, {}, {DataFolder()});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Write(R"({"call":"Ping","text":"ping"})"
                            "\n"));
    // Seeing the echo proves that the runner is up and reading before the signal goes out. A
    // SIGTERM during start-up could end the process by the signal's default action.
    ASSERT_TRUE(child.WaitForStderr("host call Ping: ping", 10s)) << child.Stderr();
    child.Signal(SIGTERM);
    auto code = child.WaitForExit(10s);
    ASSERT_TRUE(code.has_value()) << child.Stderr();
    EXPECT_EQ(*code, 0) << child.Stderr();
    EXPECT_NE(child.Stderr().find("Stopping on signal"), std::string::npos) << child.Stderr();
    EXPECT_EQ(child.Stdout(), R"({"code":"gamestart","data":""})"
                              "\n");
}

TEST_F(RunnerProcessTest, MalformedSettingsFileIsAnErrorNamingIt) {
    // The object breaks off after the colon, so parsing has to fail.
    auto settings = folder.Write("broken.json", "{\"apiBaseUrl\": ");
    ChildProcess child(SPROUT_RUNNER_BINARY, {"--settings", settings.string()}, {});
    ASSERT_TRUE(child.Started());
    child.CloseStdin();
    auto code = child.WaitForExit(10s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 2);
    EXPECT_NE(child.Stderr().find(settings.string()), std::string::npos) << child.Stderr();
    // The settings error must end the run before "gamestart" is announced to the host.
    EXPECT_EQ(child.Stdout(), "");
}

TEST_F(RunnerProcessTest, AHugeLineIsRefusedWithItsStartAndTheNextLineIsServed) {
    ChildProcess child(SPROUT_RUNNER_BINARY, {}, {DataFolder(), "SPROUT_MAX_HOST_LINE_BYTES=4096"});
    ASSERT_TRUE(child.Started());
    // 8 << 20 is 8,388,608 characters, 2,048 times the limit of 4096 set above, even before the
    // JSON around them is counted.
    const std::string huge =
        R"({"call":"ReceiveFlutterData","text":")" + std::string(8 << 20, 'x') + "\"}";
    ASSERT_TRUE(child.Write(huge + "\n" +
                            R"({"call":"ReceiveFlutterData","text":"{\"code\":\"gamerestart\"}"})" +
                            "\n"));
    child.CloseStdin();
    auto code = child.WaitForExit(20s);
    ASSERT_TRUE(code.has_value()) << child.Stderr().substr(0, 2000);
    EXPECT_EQ(*code, 0);
    // Start-up gives one "gamestart", as in the other runs, and the "gamerestart" call gives the
    // second, so the line after the refused one was handled.
    EXPECT_EQ(CountOf(child.Stdout(), "gamestart"), 2u) << child.Stdout();
    const std::string& err = child.Stderr();
    // The size in the message is the full length of the line without its newline, not just the
    // part that gets logged.
    EXPECT_EQ(CountOf(err, "line 1 skipped (" + std::to_string(huge.size()) +
                               " bytes, longer than the limit of 4096)"),
              1u)
        << err.substr(0, 2000);
    EXPECT_LT(err.size(), 16u * 1024) << "only the line's start reaches the log";
}

TEST_F(RunnerProcessTest, UnknownArgumentIsAUsageError) {
    ChildProcess child(SPROUT_RUNNER_BINARY, {"--frobnicate"}, {});
    ASSERT_TRUE(child.Started());
    child.CloseStdin();
    auto code = child.WaitForExit(10s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 2);
    EXPECT_NE(child.Stderr().find("usage"), std::string::npos);
}

}  // namespace
}  // namespace sprout

namespace sprout {
namespace {

// A host's "startdata" line for the runner's stdin.
std::string StartDataLine(const std::string& lang, const std::string& birthday) {
    // Both arguments go into the JSON as they are, so they must hold no quotes or backslashes.
    std::string text = R"({"code":"startdata","data":{"id":"e2e-1","code":"","nowcode":"",)"
                       R"("sex":2,"birthday":")" +
                       birthday + R"(","userid":"u","firstname":"Ann","lastname":"Lee","lang":")" +
                       lang + R"("}})";
    // The data travels as JSON inside a JSON string, so its quotes get a backslash: {"code" turns
    // into {\"code\".
    std::string escaped;
    for (char c : text) {
        if (c == '"')
            escaped += '\\';
        escaped += c;
    }
    return R"({"call":"ReceiveFlutterData","text":")" + escaped + "\"}\n";
}

class RunnerModuleTest : public RunnerProcessTest {
  protected:
    // Runs the runner on `input` until it exits by itself; returns its stderr.
    std::string RunToEnd(const std::string& input) {
        // Each call starts a new process on the same data folder, so a later run in a test finds
        // what an earlier one saved.
        ChildProcess child(SPROUT_RUNNER_BINARY, {}, {DataFolder()});
        EXPECT_TRUE(child.Started());
        EXPECT_TRUE(child.Write(input));
        child.CloseStdin();
        auto code = child.WaitForExit(30s);
        EXPECT_TRUE(code.has_value()) << child.Stderr();
        // After a timeout there is no code to read, and -1 then fails the check instead of reading
        // an empty optional. ASSERT macros do not fit in this method, because they return without
        // a value.
        EXPECT_EQ(code.value_or(-1), 0) << child.Stderr();
        stdout_ = child.Stdout();
        return child.Stderr();
    }
    std::string stdout_;
};

TEST_F(RunnerModuleTest, StartDataInEachLanguageReachesTheHomePanel) {
    // The three runs share one folder, so the second and third start from the data the first left
    // behind.
    for (const char* lang : {"hans", "hant", "en"}) {
        std::string err = RunToEnd(StartDataLine(lang, "2021-5-5"));
        EXPECT_EQ(stdout_, R"({"code":"gamestart","data":""})"
                           "\n")
            << lang;
        EXPECT_EQ(CountOf(err, "接收到Flutter Data"), 1u) << err;
        EXPECT_EQ(CountOf(err, "UIHomePanel opened"), 1u) << lang << "\n" << err;
        EXPECT_EQ(CountOf(err, "Failed to load resource"), 0u) << err;
        EXPECT_EQ(CountOf(err, "获取url地址参数 失败"), 0u) << err;
    }
}

TEST_F(RunnerModuleTest, ASecondStartFindsTheSavedUserRecord) {
    std::string first = RunToEnd(StartDataLine("hans", "2021-5-5"));
    // In a fresh folder the first run reports a version mismatch and clears the data. The second
    // run must not, or the saved record would be lost.
    ASSERT_EQ(CountOf(first, "版本不对 清空数据"), 1u) << first;
    ASSERT_EQ(CountOf(first, "UIHomePanel opened"), 1u) << first;
    // The unreadable birthday gives this run nothing to work out an age from, yet the panel still
    // has to open.
    std::string second = RunToEnd(StartDataLine("hans", "not a date"));
    EXPECT_EQ(CountOf(second, "版本不对 清空数据"), 0u) << "the data version was saved\n" << second;
    EXPECT_EQ(CountOf(second, "无效的日期格式！"), 1u) << second;
    EXPECT_EQ(CountOf(second, "UIHomePanel opened"), 1u) << second;
    // The age can only come from the first run's saved record.
    auto store = engine::SqliteStore::Open(folder.Path() / "data" / "sprout.db");
    // Both runs have exited by now, so no runner is using the database while the test reads it.
    auto user = nlohmann::json::parse(store->GetString("UserDataStorage"));
    // This is a lower bound, because an age reckoned from a fixed birthday grows with the
    // calendar.
    EXPECT_GE(user["Age"].get<int>(), 5);
    EXPECT_EQ(user["Firstname"], "Ann");
    // The host sent 2 for "sex" and the record holds 1, so the two numberings differ.
    EXPECT_EQ(user["PlayerSex"], 1);
}

}  // namespace
}  // namespace sprout

namespace sprout {
namespace {

TEST_F(RunnerModuleTest, HostControlsUnloadTheModuleAndQuitTheRunner) {
    ChildProcess child(SPROUT_RUNNER_BINARY, {}, {DataFolder()});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Write(R"({"call":"HandleWebFnCall","text":"unload"})"
                            "\n"));
    ASSERT_TRUE(child.WaitForStderr("Module unloaded", 10s)) << child.Stderr();
    // Unloaded: the module's receive operations are gone, so the runner only echoes.
    ASSERT_TRUE(child.Write(R"({"call":"HandleWebFnCall","text":"quit"})"
                            "\n"));
    // After the unload "quit" is logged but not acted on, so closing stdin has to end the run.
    ASSERT_TRUE(child.WaitForStderr("host call HandleWebFnCall: quit", 10s)) << child.Stderr();
    child.CloseStdin();
    ASSERT_TRUE(child.WaitForExit(10s).has_value());

    // A fresh process has its module loaded again, which is what makes "quit" work this time.
    ChildProcess second(SPROUT_RUNNER_BINARY, {}, {DataFolder()});
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(second.Write(R"({"call":"HandleWebFnCall","text":"quit"})"
                             "\n"));
    // Stdin stays open: only "quit" can end the run.
    auto code = second.WaitForExit(10s);
    ASSERT_TRUE(code.has_value()) << second.Stderr();
    EXPECT_EQ(*code, 0) << second.Stderr();
}

}  // namespace
}  // namespace sprout
