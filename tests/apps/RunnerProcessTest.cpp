// The real `sprout` binary as a child process, talked to over pipes like a host would.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/apps/ChildProcess.h"
#include "tests/engine/host/TempFolder.h"

namespace sprout {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

size_t CountOf(const std::string& haystack, const std::string& needle) {
    size_t count = 0;
    for (size_t pos = haystack.find(needle); pos != std::string::npos;
         pos = haystack.find(needle, pos + needle.size()))
        ++count;
    return count;
}

class RunnerProcessTest : public ::testing::Test {
  protected:
    engine::test::TempFolder folder;
};

TEST_F(RunnerProcessTest, EchoesCallsToStderrSkipsMalformedLinesAndExitsAtEndOfInput) {
    auto logFile = folder.Path() / "sprout.log";
    auto settings = folder.Write("settings.json", R"({"speechKey": "sk-file-91ab77",
        "logFile": ")" + logFile.string() + R"("})");
    ChildProcess child(SPROUT_RUNNER_BINARY, {},
                       {"SPROUT_SETTINGS=" + settings.string(), "SPROUT_LLM_TOKEN=tok-env-55cd13"});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(
        child.Write(R"({"call":"ReceiveFlutterData","text":"{\"a\":1}"})"
                    "\n"
                    "this is not json\n"
                    "\n"
                    R"({"call":"HandleWebFnCall","text":"k=sk-file-91ab77 t=tok-env-55cd13"})"
                    "\n"
                    R"(["ReceiveFlutterData"])"
                    "\n"));
    child.CloseStdin();
    auto code = child.WaitForExit(10s);
    ASSERT_TRUE(code.has_value()) << child.Stderr();
    EXPECT_EQ(*code, 0) << child.Stderr();
    EXPECT_EQ(child.Stdout(), "");

    const std::string& err = child.Stderr();
    EXPECT_EQ(CountOf(err, R"(host call ReceiveFlutterData: {"a":1})"), 1u) << err;
    EXPECT_EQ(CountOf(err, "host call HandleWebFnCall: k=*** t=***"), 1u) << err;
    EXPECT_EQ(CountOf(err, "skipped"), 2u) << err;
    EXPECT_EQ(CountOf(err, "line 2 skipped (not valid JSON)"), 1u) << err;
    EXPECT_EQ(CountOf(err, "line 5 skipped (a JSON array"), 1u) << err;
    EXPECT_EQ(err.find("sk-file-91ab77"), std::string::npos);
    EXPECT_EQ(err.find("tok-env-55cd13"), std::string::npos);
    EXPECT_LT(err.find("ReceiveFlutterData: "), err.find("HandleWebFnCall: "));

    std::string logged = engine::test::ReadWholeFile(logFile);
    EXPECT_EQ(CountOf(logged, "host call HandleWebFnCall: k=*** t=***"), 1u) << logged;
    EXPECT_EQ(logged.find("sk-file-91ab77"), std::string::npos);
}

TEST_F(RunnerProcessTest, StopsCleanlyOnSigtermWhileInputStaysOpen) {
    ChildProcess child(SPROUT_RUNNER_BINARY, {}, {});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Write(R"({"call":"ReceiveFlutterData","text":"ping"})"
                            "\n"));
    ASSERT_TRUE(child.WaitForStderr("host call ReceiveFlutterData: ping", 10s)) << child.Stderr();
    child.Signal(SIGTERM);
    auto code = child.WaitForExit(10s);
    ASSERT_TRUE(code.has_value()) << child.Stderr();
    EXPECT_EQ(*code, 0) << child.Stderr();
    EXPECT_NE(child.Stderr().find("Stopping on signal"), std::string::npos) << child.Stderr();
    EXPECT_EQ(child.Stdout(), "");
}

TEST_F(RunnerProcessTest, MalformedSettingsFileIsAnErrorNamingIt) {
    auto settings = folder.Write("broken.json", "{\"apiBaseUrl\": ");
    ChildProcess child(SPROUT_RUNNER_BINARY, {"--settings", settings.string()}, {});
    ASSERT_TRUE(child.Started());
    child.CloseStdin();
    auto code = child.WaitForExit(10s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 2);
    EXPECT_NE(child.Stderr().find(settings.string()), std::string::npos) << child.Stderr();
    EXPECT_EQ(child.Stdout(), "");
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
