/*
 * Checks how the server's settings are put together, first in process and then through the server
 * program itself. The first test lays environment strings over a JSON text and reads the resulting
 * fields, then feeds in texts that must be refused. The second spawns the program with a settings
 * file and a prepared environment, polls its token endpoint until it answers, sends SIGTERM, and
 * looks at its standard error after waiting for the exit.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/server/ServerTestSupport.h"

extern char** environ;

namespace sprout::server::test {
namespace {

using namespace std::chrono_literals;

TEST(ServerSettingsTest, FileThenEnvironmentThenDefaults) {
    std::string env1 = "SPROUT_SERVER_MAX_BODY_BYTES=4096";
    std::string env2 = "SPROUT_SERVER_RECOGNIZER1537=scripted";
    std::string env3 = "SPROUT_PORT=1";  // the module's variables are not the server's
    std::string env4 = "SPROUT_SERVER_PORT=9001";
    // Has the shape of `environ`: pointers to NAME=value strings, ended by a null pointer.
    char* environment[] = {env1.data(), env2.data(), env3.data(), env4.data(), nullptr};
    auto variables = ServerSettings::ServerEnvironment(environment);
    EXPECT_EQ(variables.size(), 3u);

    auto settings = ServerSettings::From(engine::Settings::FromJsonText(
        R"({"port": 7000, "clientId": "id", "localGrammar": "words", "maxBodyBytes": 9999})",
        variables));
    // Port and body limit are set in both places, and the environment wins: 9001 over 7000 and
    // 4096 over 9999. The id comes from the JSON text alone, and recogniser 1737 is set nowhere
    // and shows a default.
    EXPECT_EQ(settings.port, 9001);
    EXPECT_EQ(settings.maxBodyBytes, 4096u);
    EXPECT_EQ(settings.clientId, "id");
    EXPECT_EQ(settings.clientSecret, "");
    EXPECT_EQ(settings.localGrammar, "words");
    EXPECT_EQ(settings.recognizers.at(1537), RecognizerKind::Scripted);
    EXPECT_EQ(settings.recognizers.at(1737), RecognizerKind::Local);
    EXPECT_EQ(settings.bind, "127.0.0.1");
    EXPECT_EQ(settings.readTimeoutSeconds, 10);

    // Each text holds a single unacceptable value, so a missing exception points at one rule;
    // 70000, for instance, exceeds the highest port, 65535.
    for (const char* bad :
         {R"({"port": 70000})", R"({"recognizer1737": "cloud"})", R"({"localGrammar": "all"})",
          R"({"maxBodyBytes": 0})", R"({"workerThreads": 0})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ServerSettings::From(engine::Settings::FromJsonText(bad)), std::runtime_error);
    }
}

// The program itself: settings from a file and the environment, a token, SIGTERM ends it, and its
// log holds neither the secret nor the token.
TEST(ServerProgramTest, ServesFromItsSettingsAndStopsOnSigterm) {
    auto folder = TempFolder("program");
    // The test must know the port before the program runs, so port 0 would not do here.
    int port = FreePort();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program reads it. It leaves out the secret, which comes from the environment.
    std::ofstream(folder / "settings.json")
        << R"({"clientId": "ProgramId", "workerThreads": 2, "port": )" << port << "}";
    std::string settingsPath = (folder / "settings.json").string();
    std::string logPath = (folder / "stderr.txt").string();

    std::vector<std::string> environment = {"SPROUT_SERVER_CLIENT_SECRET=ProgramSecret"};
    // Drops inherited server variables, which would otherwise override the file, and passes on the
    // rest.
    for (char** e = environ; *e != nullptr; ++e)
        if (!std::string_view(*e).starts_with("SPROUT_SERVER_"))
            environment.emplace_back(*e);
    // Pointers are collected only after `environment` has stopped growing, because a reallocation
    // would move the strings and leave them dangling.
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = SPROUT_SERVER_PROGRAM;
    std::vector<char*> argv = {program.data(), const_cast<char*>("--settings"), settingsPath.data(),
                               nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the log as the child's descriptor 2, its standard error.
    posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    std::string url = "http://127.0.0.1:" + std::to_string(port) +
                      "/apibaidutoken/oauth/2.0/token?grant_type=client_credentials&client_id="
                      "ProgramId&client_secret=ProgramSecret";
    HttpReply reply;
    for (int i = 0; i < 100 && reply.status != 200; ++i) {  // up to 5 s for the start
        reply = Get(url);
        // Before the program listens, the connection fails and the status stays 0, so this counts
        // as one more try.
        if (reply.status != 200)
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(reply.status, 200) << reply.error;
    std::string token = reply.Json()["access_token"];

    ::kill(pid, SIGTERM);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so this polls for its exit for
    // up to 100 waits of 50 ms.
    for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(50ms);
    if (!WIFEXITED(status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "sprout-server did not stop on SIGTERM";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::stringstream log;
    log << std::ifstream(logPath).rdbuf();
    EXPECT_NE(log.str().find("listening on http://127.0.0.1:" + std::to_string(port)),
              std::string::npos)
        << log.str();
    EXPECT_EQ(log.str().find("ProgramSecret"), std::string::npos);
    EXPECT_EQ(log.str().find(token), std::string::npos);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sprout::server::test
