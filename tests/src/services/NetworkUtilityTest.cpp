// The game-server utility on a real loopback server: the query as the server expects it, what
// counts as success (304 does, 302 does not), one callback per request, and a callback that
// throws.
#include "src/architecture/network/NetworkUtility.h"

#include <optional>

#include "tests/engine/net/TestServer.h"
#include "tests/src/services/ServicesFixture.h"

namespace sprout::test {
namespace {

// What the callback reported. Calls are counted rather than flagged, so that a second one can be
// noticed.
struct Outcome {
    int calls = 0;
    bool success = false;
    std::string text;
};

class NetworkUtilityTest : public ServicesTest {
  protected:
    // Sends a request and drives the loop until it is answered. Replaces any CallBack already in
    // the parameter.
    Outcome Run(INetworkUtility::RequestParameter parameter) {
        // Shared with the callback, so an answer that arrives after the wait has given up still
        // writes to live memory.
        auto outcome = std::make_shared<Outcome>();
        parameter.CallBack = [outcome](bool success, const std::string& text) {
            ++outcome->calls;
            outcome->success = success;
            outcome->text = text;
        };
        utility.Request(std::move(parameter));
        EXPECT_TRUE(PumpUntil([&] { return outcome->calls > 0; })) << "no callback";
        // A few more steps after the first callback give a repeated one the chance to be counted.
        loop.Steps(5);
        return *outcome;
    }

    engine::test::TestServer server;
    NetworkUtility utility;
};

TEST_F(NetworkUtilityTest, TheQueryEncodesEachPairAndKeepsTheLastAmpersand) {
    INetworkUtility::RequestParameter parameter;
    parameter.API = "A";
    parameter.ServerParameter = INetworkUtility::ServerParameter{
        .QueryParams = std::map<std::string, std::string>{{"a", "1"}, {"b", "x y"}}};
    // Each pair ends in an ampersand, the last included, and the space becomes %20. Pairs come in
    // key order, as the map keeps them.
    EXPECT_EQ(NetworkUtility::Address(parameter), "A?a=1&b=x%20y&");
    // Without query parameters the address is the bare API, with no question mark.
    parameter.ServerParameter->QueryParams.reset();
    EXPECT_EQ(NetworkUtility::Address(parameter), "A");
}

TEST_F(NetworkUtilityTest, TheQueryAndHeadersReachTheServer) {
    INetworkUtility::RequestParameter parameter;
    parameter.API = server.Url("/record");
    parameter.ServerParameter = INetworkUtility::ServerParameter{
        .QueryParams = std::map<std::string, std::string>{{"b", "x y"}, {"a", "1"}},
        .Headers = std::map<std::string, std::string>{{"X-Run", "7"}}};
    const Outcome outcome = Run(parameter);
    EXPECT_TRUE(outcome.success);
    ASSERT_EQ(server.RequestCount(), 1u);
    const auto request = server.Requests().front();
    // Sent as %20 and decoded by the server, so the value arrives with its space.
    EXPECT_EQ(request.params.find("b")->second, "x y");
    EXPECT_EQ(request.headers.find("X-Run")->second, "7");
    // Not set by this request, so it is the utility's default type, kept alongside the custom
    // header.
    EXPECT_EQ(request.headers.find("Content-Type")->second, "application/json");
}

TEST_F(NetworkUtilityTest, APostSendsItsBodyAndAHeaderReplacesTheDefaultType) {
    INetworkUtility::RequestParameter parameter;
    parameter.API = server.Url("/echo");
    parameter.Type = INetworkUtility::ServerHTTPMethods::Post;
    parameter.ServerParameter = INetworkUtility::ServerParameter{
        .Headers = std::map<std::string, std::string>{{"Content-Type", "text/plain"}},
        .Body = std::string("小芽 body")};
    const Outcome outcome = Run(parameter);
    EXPECT_TRUE(outcome.success);
    // The server returns the body it received, so this covers the way out and back, including the
    // multi-byte characters.
    EXPECT_EQ(outcome.text, "小芽 body");
    // The caller's type stands in place of application/json.
    EXPECT_EQ(server.Requests().front().headers.find("Content-Type")->second, "text/plain");
    EXPECT_TRUE(Logged(server.Url("/echo") + " 小芽 body")) << "a POST logs its address and answer";
}

// One row per status; name becomes the suffix of the test's name, where gtest accepts letters and
// digits but no spaces or dashes.
struct StatusCase {
    const char* name;
    int status;
    bool success;
    bool failedLine;  // the "请求失败" line
};
class NetworkUtilityStatusTest : public NetworkUtilityTest,
                                 public ::testing::WithParamInterface<StatusCase> {};

// The log line is checked separately from the flag because they don't go together: 404 and 500
// fail without the line, while 302 fails with it.
TEST_P(NetworkUtilityStatusTest, EndsInOneCallbackWithTheRightFlag) {
    const auto& c = GetParam();
    INetworkUtility::RequestParameter parameter;
    parameter.API = server.Url("/status/" + std::to_string(c.status));
    const Outcome outcome = Run(parameter);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.success, c.success);
    EXPECT_EQ(Logged("请求失败"), c.failedLine);
}

INSTANTIATE_TEST_SUITE_P(Statuses, NetworkUtilityStatusTest,
                         ::testing::Values(StatusCase{"ok", 200, true, false},
                                           StatusCase{"created", 201, true, false},
                                           StatusCase{"notModified", 304, true, false},
                                           StatusCase{"found", 302, false, true},
                                           StatusCase{"notFound", 404, false, false},
                                           StatusCase{"serverError", 500, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetworkUtilityTest, AnUnreachableServerEndsInOneFailedCallback) {
    INetworkUtility::RequestParameter parameter;
    // Nothing is listening on an unused port, so the connection itself fails and there is no HTTP
    // status to judge by.
    parameter.API = "http://127.0.0.1:" + std::to_string(engine::test::UnusedPort()) + "/x";
    const Outcome outcome = Run(parameter);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.success);
    EXPECT_FALSE(outcome.text.empty()) << "the transport's error text";
}

TEST_F(NetworkUtilityTest, ACallbackThatThrowsIsLoggedAndNotCalledAgain) {
    int calls = 0;
    INetworkUtility::RequestParameter parameter;
    parameter.API = server.Url("/hello");
    // Set directly instead of going through Run, which would put its own callback in place of this
    // one. The count goes up before the throw, so the wait below can see the call.
    parameter.CallBack = [&calls](bool, const std::string&) {
        ++calls;
        throw std::runtime_error("the level was gone");
    };
    utility.Request(std::move(parameter));
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    // Room for a second call: reporting the exception must not lead to the callback being run
    // again as a failure.
    loop.Steps(10);
    EXPECT_EQ(calls, 1);
    // The log names the address and the exception's text. The address is built anew because
    // parameter has been moved from.
    EXPECT_TRUE(Logged("RequestServer " + server.Url("/hello") + " the level was gone"));
}

TEST_F(NetworkUtilityTest, AMethodOtherThanGetOrPostDoesNothing) {
    INetworkUtility::RequestParameter parameter;
    parameter.API = server.Url("/hello");
    // A value outside the two methods: the request is dropped silently, without even a failed
    // callback.
    parameter.Type = static_cast<INetworkUtility::ServerHTTPMethods>(7);
    bool called = false;
    parameter.CallBack = [&called](bool, const std::string&) { called = true; };
    utility.Request(std::move(parameter));
    // There is no event to wait for, so the loop runs a fixed number of steps in which a stray
    // request or callback would show up.
    loop.Steps(30);
    EXPECT_FALSE(called);
    EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
}  // namespace sprout::test
