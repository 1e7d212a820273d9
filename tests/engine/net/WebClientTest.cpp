#include "engine/net/WebClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"
#include "tests/engine/net/TestServer.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using test::RecordedRequest;
using test::TestServer;

std::vector<std::uint8_t> Pattern(size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    return bytes;
}

std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Task<void> StoreResult(Task<WebResponse> send, std::optional<WebResponse>& out) {
    out = co_await std::move(send);
}

class WebClientTest : public ::testing::Test {
  protected:
    // Steps frames until `done`, sleeping 1 ms a frame: the manual clock stands still, the network
    // does not. Bounded by frame count and by wall time.
    template <class Pred>
    bool PumpUntil(Pred done) {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        for (int frame = 0; frame < 10000 && std::chrono::steady_clock::now() < deadline; ++frame) {
            if (done())
                return true;
            loop.Step();
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }

    WebResponse Fetch(WebRequest request) {
        std::optional<WebResponse> result;
        Lifetime scope;  // ends the chain if it has not finished in time
        StoreResult(client->Send(std::move(request)), result).Forget(scope);
        EXPECT_TRUE(PumpUntil([&] { return result.has_value(); })) << "no response in time";
        return result ? std::move(*result) : WebResponse{};
    }

    RecordedRequest LastRequest() const {
        auto requests = server.Requests();
        return requests.empty() ? RecordedRequest{} : requests.back();
    }

    // Destroyed in reverse: the client first (curl closes its connections), then the server.
    TestLoop loop;
    TestServer server;
    std::unique_ptr<WebClient> client = std::make_unique<WebClient>(loop.loop);
};

TEST_F(WebClientTest, GetReturnsStatusBodyContentTypeAndHeaders) {
    WebResponse response = Fetch(WebRequest::Get(server.Url("/hello?name=a%20b")));

    EXPECT_TRUE(response.Succeeded());
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.error, "");
    EXPECT_EQ(response.Text(), "hello world");
    EXPECT_EQ(response.contentType, "text/plain; charset=utf-8");
    ASSERT_TRUE(response.headers.Contains("content-length"));
    EXPECT_EQ(*response.headers.Find("Content-Length"), "11");
    RecordedRequest seen = LastRequest();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.params.find("name")->second, "a b");
    EXPECT_EQ(client->ActiveCount(), 0u);
}

TEST_F(WebClientTest, PostsRawBodiesWithTheirContentType) {
    struct Case {
        std::vector<std::uint8_t> body;
        std::string contentType;
        bool serverSeesType;
    };
    const std::vector<Case> cases = {
        {{0, 1, 2, 0, 255}, "application/octet-stream", true},
        {{'{', '}'}, "application/json", true},
        {{'x'}, "", false},  // curl's form default must not slip in
        {{}, "text/plain", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        WebResponse response =
            Fetch(WebRequest::Post(server.Url("/echo")).SetBody(c.body, c.contentType));
        EXPECT_TRUE(response.Succeeded());
        EXPECT_EQ(response.body, c.body);
        RecordedRequest seen = LastRequest();
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.headers.count("Content-Type"), c.serverSeesType ? 1u : 0u);
        if (c.serverSeesType) {
            EXPECT_EQ(seen.headers.find("Content-Type")->second, c.contentType);
        }
        EXPECT_EQ(seen.headers.count("Expect"), 0u);
    }
}

TEST_F(WebClientTest, FormFieldsReachTheServerEncodedAndInOrder) {
    WebRequest request = WebRequest::Post(server.Url("/record"));
    request.AddFormField("name", "小明")
        .AddFormField("note", "a b&c=d")
        .AddFormField("pct", "100%");
    request.AddFormField("empty", "");

    WebResponse response = Fetch(std::move(request));

    ASSERT_TRUE(response.Succeeded()) << response.error;
    RecordedRequest seen = LastRequest();
    EXPECT_EQ(seen.headers.find("Content-Type")->second, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.body, "name=%E5%B0%8F%E6%98%8E&note=a%20b%26c%3Dd&pct=100%25&empty=");
    EXPECT_EQ(seen.params.find("name")->second, "小明");
    EXPECT_EQ(seen.params.find("note")->second, "a b&c=d");
    EXPECT_EQ(seen.params.find("pct")->second, "100%");
    EXPECT_EQ(seen.params.find("empty")->second, "");
}

TEST_F(WebClientTest, MultipartCarriesTextFieldsAndFileParts) {
    std::vector<std::uint8_t> picture = Pattern(70000);
    picture[10] = 0;  // binary, with zeros and a line break
    picture[11] = '\n';
    WebRequest request = WebRequest::Post(server.Url("/record"));
    request.AddMultipartField("player", "Ada")
        .AddMultipartFile("drawing", "drawing.png", "image/png", picture);

    WebResponse response = Fetch(std::move(request));

    ASSERT_TRUE(response.Succeeded()) << response.error;
    RecordedRequest seen = LastRequest();
    EXPECT_TRUE(
        seen.headers.find("Content-Type")->second.starts_with("multipart/form-data; boundary="));
    ASSERT_EQ(seen.files.count("player"), 1u);
    EXPECT_EQ(seen.files.find("player")->second.content, "Ada");
    EXPECT_EQ(seen.files.find("player")->second.filename, "");
    ASSERT_EQ(seen.files.count("drawing"), 1u);
    const auto& file = seen.files.find("drawing")->second;
    EXPECT_EQ(file.filename, "drawing.png");
    EXPECT_EQ(file.content_type, "image/png");
    EXPECT_EQ(file.content, AsText(picture));
}

TEST_F(WebClientTest, LaterHeadersReplaceEarlierOnesOfTheSameName) {
    WebRequest request = WebRequest::Post(server.Url("/record"));
    request.AddFormField("a", "1")
        .SetHeader("X-Custom", "one")
        .SetHeader("content-type", "application/json")
        .SetHeader("x-custom", "two");

    ASSERT_TRUE(Fetch(std::move(request)).Succeeded());

    RecordedRequest seen = LastRequest();
    ASSERT_EQ(seen.headers.count("Content-Type"), 1u);
    EXPECT_EQ(seen.headers.find("Content-Type")->second, "application/json");
    ASSERT_EQ(seen.headers.count("X-Custom"), 1u);
    EXPECT_EQ(seen.headers.find("X-Custom")->second, "two");
}

TEST_F(WebClientTest, StatusCodesAreReturnedAsTheyAreAndRedirectsNotFollowed) {
    struct Case {
        int status;
        bool succeeded;
        std::string body;
        std::string location;
        bool logged;
    };
    const std::vector<Case> cases = {
        {200, true, "status 200", "", false},
        {304, false, "", "", false},
        {302, false, "status 302", "/elsewhere", false},
        {401, false, "status 401", "", true},
        {500, false, "status 500", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        log::ScopedLogCapture logs;
        std::string path = "/status/" + std::to_string(c.status);

        WebResponse response = Fetch(WebRequest::Get(server.Url(path)));

        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.error, "");
        EXPECT_EQ(response.Succeeded(), c.succeeded);
        EXPECT_EQ(response.Text(), c.body);
        const std::string* location = response.headers.Find("Location");
        EXPECT_EQ(location ? *location : "", c.location);
        EXPECT_EQ(LastRequest().path, path);  // a redirect was not followed
        std::string line =
            "Web request failed: GET " + server.Url(path) + ": HTTP " + std::to_string(c.status);
        EXPECT_EQ(logs.Count(line), c.logged ? 1u : 0u);
    }
}

TEST_F(WebClientTest, ConnectionRefusedIsAResponseWithErrorText) {
    log::ScopedLogCapture logs;
    std::string url = "http://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/x";

    WebResponse response = Fetch(WebRequest::Get(url + "?token=abc"));

    EXPECT_FALSE(response.Succeeded());
    EXPECT_EQ(response.status, 0);
    EXPECT_NE(response.error.find("Failed to connect"), std::string::npos) << response.error;
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(logs.Count("Web request failed: GET " + url + ": " + response.error), 1u);
    EXPECT_FALSE(logs.Contains("token"));
}

TEST_F(WebClientTest, TimeOutEndsAStalledRequest) {
    log::ScopedLogCapture logs;

    WebResponse response = Fetch(WebRequest::Get(server.Url("/slow")).SetTimeout(0.3));

    EXPECT_FALSE(response.Succeeded());
    EXPECT_EQ(response.status, 0);
    EXPECT_NE(response.error.find("timed out"), std::string::npos) << response.error;
    EXPECT_TRUE(logs.Contains("Web request failed: GET " + server.Url("/slow") + ": "));
}

TEST_F(WebClientTest, TenMegabytesRoundTripByteExact) {
    std::vector<std::uint8_t> payload = Pattern(10 * 1024 * 1024);

    WebResponse response =
        Fetch(WebRequest::Post(server.Url("/echo")).SetBody(payload, "application/octet-stream"));

    ASSERT_TRUE(response.Succeeded()) << response.error;
    EXPECT_EQ(LastRequest().body.size(), payload.size());
    ASSERT_EQ(response.body.size(), payload.size());
    EXPECT_TRUE(response.body == payload);
}

TEST_F(WebClientTest, ConcurrentRequestsCompleteInTheOrderResponsesArrive) {
    std::vector<std::string> completed;
    Lifetime scope;
    auto fetch = [&](std::string name) -> Task<void> {
        WebResponse response = co_await client->Send(WebRequest::Get(server.Url("/gate/" + name)));
        completed.push_back(response.Text());
    };
    for (const char* name : {"first", "second", "third"})
        fetch(name).Forget(scope);

    // All three are at the server at once before any is answered.
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 3; }));
    EXPECT_EQ(client->ActiveCount(), 3u);
    for (const char* name : {"second", "third", "first"}) {
        server.OpenGate(name);
        size_t before = completed.size();
        ASSERT_TRUE(PumpUntil([&] { return completed.size() > before; }));
    }
    EXPECT_EQ(completed, (std::vector<std::string>{"second", "third", "first"}));
}

TEST_F(WebClientTest, EndingTheOwnerRemovesTheTransfer) {
    std::vector<std::string> steps;
    struct Witness {
        std::vector<std::string>& steps;
        ~Witness() { steps.push_back("chain destroyed"); }
    };
    auto owner = std::make_unique<Lifetime>();
    auto fetch = [&]() -> Task<void> {
        Witness witness{steps};
        steps.push_back("sent");
        co_await client->Send(WebRequest::Get(server.Url("/slow")));
        steps.push_back("completed");
    };
    fetch().Forget(*owner);
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1; }));
    EXPECT_EQ(client->ActiveCount(), 1u);

    owner.reset();

    EXPECT_EQ(client->ActiveCount(), 0u);
    EXPECT_EQ(steps, (std::vector<std::string>{"sent", "chain destroyed"}));
    loop.Steps(10);
    EXPECT_EQ(steps.size(), 2u);
    // The client goes on working after a removal.
    EXPECT_TRUE(Fetch(WebRequest::Get(server.Url("/hello"))).Succeeded());
}

TEST_F(WebClientTest, CallbackRunsOnceInALaterFrame) {
    int calls = 0;
    std::string text;
    client->Send(WebRequest::Get(server.Url("/hello")), [&](const WebResponse& response) {
        ++calls;
        text = response.Text();
    });
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
    loop.Steps(5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(text, "hello world");
}

TEST_F(WebClientTest, CallbackOfAnEndedOwnerIsNeverCalled) {
    int calls = 0;
    auto owner = std::make_unique<Lifetime>();
    client->Send(WebRequest::Get(server.Url("/slow")), *owner,
                 [&](const WebResponse&) { ++calls; });
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1; }));

    owner.reset();
    loop.Step();

    EXPECT_EQ(client->ActiveCount(), 0u);
    EXPECT_EQ(calls, 0);
}

TEST_F(WebClientTest, RequestsThatCannotBeSentFailWithoutThrowing) {
    struct Case {
        const char* name;
        WebRequest request;
        std::string error;
    };
    std::vector<Case> cases;
    cases.push_back({"get with body",
                     WebRequest::Get(server.Url("/hello")).SetBody("x", "text/plain"),
                     "a GET request cannot carry a body"});
    cases.push_back({"line break in a value",
                     WebRequest::Get(server.Url("/hello")).SetHeader("X-Key", "a\r\nX-Evil: 1"),
                     "invalid value for header X-Key: line breaks are not allowed"});
    cases.push_back({"colon in a name",
                     WebRequest::Get(server.Url("/hello")).SetHeader("X:Key", "a"),
                     "invalid header name"});
    cases.push_back({"scheme other than http", WebRequest::Get("file:///etc/hostname"),
                     "Protocol \"file\" not supported"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        log::ScopedLogCapture logs;
        int calls = 0;
        WebResponse response;
        client->Send(std::move(c.request), [&](const WebResponse& r) {
            ++calls;
            response = r;
        });
        EXPECT_EQ(calls, 0);  // never inside Send
        ASSERT_TRUE(PumpUntil([&] { return calls > 0; }));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(response.status, 0);
        EXPECT_NE(response.error.find(c.error), std::string::npos) << response.error;
        EXPECT_TRUE(logs.Contains(response.error));
    }
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(WebClientTest, NoSecretReachesTheLog) {
    log::ScopedLogCapture logs;
    std::string path = "/status/500";
    std::string url = "http://player:pw-secret@127.0.0.1:" + std::to_string(server.Port()) + path;
    WebRequest request = WebRequest::Post(url + "?key=query-secret#frag-secret");
    request.SetHeader("Authorization", "Bearer header-secret").SetBody("body-secret", "text/plain");

    WebResponse response = Fetch(std::move(request));

    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(LastRequest().body, "body-secret");
    EXPECT_EQ(logs.Count("Web request failed: POST " + server.Url(path) + ": HTTP 500"), 1u);
    EXPECT_FALSE(logs.Contains("secret"));
}

TEST_F(WebClientTest, DestroyingTheClientAbortsWhatIsInFlight) {
    std::optional<WebResponse> result;
    Lifetime scope;
    StoreResult(client->Send(WebRequest::Get(server.Url("/slow"))), result).Forget(scope);
    ASSERT_TRUE(PumpUntil([&] { return server.RequestCount() == 1; }));

    client.reset();

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->error, "aborted: the web client was destroyed");
    EXPECT_FALSE(result->Succeeded());
    loop.Steps(3);
}

TEST_F(WebClientTest, ACallbackMayDestroyTheClient) {
    std::optional<WebResponse> slow;
    Lifetime scope;
    StoreResult(client->Send(WebRequest::Get(server.Url("/slow"))), slow).Forget(scope);
    bool called = false;
    client->Send(WebRequest::Get(server.Url("/hello")), [&](const WebResponse&) {
        called = true;
        client.reset();
    });

    ASSERT_TRUE(PumpUntil([&] { return called; }));

    EXPECT_EQ(client, nullptr);
    ASSERT_TRUE(slow.has_value());
    EXPECT_EQ(slow->error, "aborted: the web client was destroyed");
    loop.Steps(3);
}

}  // namespace
}  // namespace engine
