/*
 * Runs a real server on the loopback interface and talks to it over HTTP, checking the token and
 * voice endpoints as a client sees them. A client first gets a token with its credentials, then
 * posts audio with that token in the URL; a scripted recogniser that knows one synthetic clip
 * answers, so no speech model is needed. Voice errors come back as JSON codes inside an HTTP 200,
 * while routing and size limits show in the HTTP status. Raw sockets are used where an HTTP
 * library would not send broken, unfinished or silent requests.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "engine/core/Log.h"
#include "server/ScriptedRecognizer.h"
#include "tests/server/ServerTestSupport.h"

namespace sprout::server::test {
namespace {

using nlohmann::json;

const std::string kTokenPath = "/apibaidutoken/oauth/2.0/token";

// A scripted recogniser that knows one synthetic clip, so the endpoint tests need no model.
std::shared_ptr<ScriptedRecognizer> OneClip(const Pcm& clip, const std::string& text) {
    auto recognizer = std::make_shared<ScriptedRecognizer>();
    recognizer->AddClip("clip", clip, text);
    return recognizer;
}

// Makes a tone that rises in pitch. The phase is 2 pi (200t + 400t^2), so the frequency is 200 +
// 800t: 200 Hz at the start and 1000 Hz after one second. Unlike a steady tone it does not repeat
// itself, so it matches only when properly aligned. The peak of 12000 stays well inside 16 bits.
Pcm Chirp(std::size_t samples) {
    Pcm out(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        double t = static_cast<double>(i) / kSampleRate;
        out[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * (200 + 400 * t) * t));
    }
    return out;
}

TEST(TokenEndpointTest, CredentialsTable) {
    RunningServer server;
    struct Case {
        const char* name;
        std::string query;
        long status;
        std::string error;
        std::string description;
    };
    // Valid credentials without a grant type, so that the cases using them can fail only on the
    // grant type.
    const std::string good =
        std::string("client_id=") + kClientId + "&client_secret=" + kClientSecret;
    const std::vector<Case> cases = {
        {"wrong id",
         "grant_type=client_credentials&client_id=nobody&client_secret=" +
             std::string(kClientSecret),
         401, "invalid_client", "unknown client id"},
        {"wrong secret",
         std::string("grant_type=client_credentials&client_id=") + kClientId + "&client_secret=no",
         401, "invalid_client", "Client authentication failed"},
        {"no secret", std::string("grant_type=client_credentials&client_id=") + kClientId, 401,
         "invalid_client", "Client authentication failed"},
        {"no grant type", good, 400, "unsupported_grant_type", ""},
        {"other grant type", "grant_type=password&" + good, 400, "unsupported_grant_type", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpReply reply = Get(server.Url(kTokenPath + "?" + c.query));
        EXPECT_EQ(reply.status, c.status);
        json body = reply.Json();
        EXPECT_EQ(body.value("error", ""), c.error);
        // An empty description in the table means the text is not checked, not that it must be
        // empty.
        if (!c.description.empty())
            EXPECT_EQ(body.value("error_description", ""), c.description);
        EXPECT_FALSE(body.contains("access_token"));
    }
    // Refusals must not leave a token behind. This count has to come before the successful request
    // and before server.Token(), which both add to the store.
    EXPECT_EQ(server.Server().Tokens().Size(), 0u);

    HttpReply ok = Get(server.Url(kTokenPath + "?grant_type=client_credentials&" + good));
    ASSERT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(ok.contentType, "application/json");
    json body = ok.Json();
    // Thirty days in seconds: 30 * 86400.
    EXPECT_EQ(body["expires_in"], 2592000);
    std::string token = body["access_token"];
    EXPECT_TRUE(server.Server().Tokens().IsValid(token));
    EXPECT_NE(token, server.Token()) << "every request gets its own token";
}

// With no credentials configured, empty ones in a request would equal the empty settings in a
// plain comparison. The server has to refuse them all the same, whether the fields are sent empty
// or left out.
TEST(TokenEndpointTest, UnconfiguredServerRefusesEveryone) {
    ServerSettings settings = TestSettings();
    settings.clientId.clear();
    settings.clientSecret.clear();
    RunningServer server(settings);
    for (const std::string& query :
         {std::string("grant_type=client_credentials&client_id=&client_secret="),
          std::string("grant_type=client_credentials")}) {
        SCOPED_TRACE(query);
        HttpReply reply = Get(server.Url(kTokenPath + "?" + query));
        EXPECT_EQ(reply.status, 401);
        EXPECT_EQ(reply.Json().value("error", ""), "invalid_client");
    }
}

// Gives each test a fresh server whose recogniser knows one clip for dev_pid 1737, plus a valid
// token for it.
class VoiceEndpointTest : public ::testing::Test {
  protected:
    VoiceEndpointTest()
        : clip_(Chirp(kSampleRate)),
          server_(TestSettings(), 1737, OneClip(clip_, "three five eight")) {
        token_ = server_.Token();
    }
    // An empty token argument stands for the fixture's valid token. A request without any token
    // therefore cannot be built here, and the "no token" case writes its own URL.
    std::string VoiceUrl(const std::string& devPid = "1737", const std::string& token = "") {
        return server_.Url("/apivoice?dev_pid=" + devPid +
                           "&cuid=test-device&token=" + (token.empty() ? token_ : token));
    }

    // The order of these members matters: they are initialised as declared, and server_ is built
    // from clip_. The token is fetched in the constructor's body, once the server is running.
    Pcm clip_;
    RunningServer server_;
    std::string token_;
};

TEST_F(VoiceEndpointTest, TheModulesFormIsRecognised) {
    HttpReply reply = PostForm(VoiceUrl(), PcmToBytes(ModuleRecording(clip_, clip_.size())));
    ASSERT_EQ(reply.status, 200) << reply.error;
    EXPECT_EQ(reply.contentType, "application/json");
    json body = reply.Json();
    EXPECT_EQ(body["err_no"], 0);
    EXPECT_EQ(body["err_msg"], "success.");
    EXPECT_EQ(body["result"], json::array({"three five eight"}));
    // The serial number differs by request, so only its presence is checked.
    EXPECT_FALSE(body.value("sn", "").empty());

    // The same audio as a bare body.
    HttpReply raw = PostRaw(VoiceUrl(), PcmToBytes(clip_), "audio/pcm;rate=16000");
    EXPECT_EQ(raw.Json()["result"], json::array({"three five eight"}));
}

TEST_F(VoiceEndpointTest, BadRequestsGetTheServicesErrors) {
    const std::string audio = PcmToBytes(clip_);
    // The opening line of a hand-made form. Posted as a raw body it lets the cases below send
    // forms that a proper client would never produce.
    const std::string boundary = "--xyz\r\n";
    struct Case {
        const char* name;
        std::string url;
        std::string body;
        std::string contentType;
        bool form;  // posted as the module's multipart form
        int errNo;
        std::string errMsg;
    };
    // Each case breaks one thing in an otherwise good request. Several kinds of emptiness share
    // 3309: an empty form part, an empty body and a single byte, which is less than one 16-bit
    // sample. Well-formed audio that cannot be recognised, such as a constant value or silence, is
    // 3301 instead. An empty errMsg means the text is not checked.
    const std::vector<Case> cases = {
        {"bad token", VoiceUrl("1737", "24.forged"), audio, "audio/pcm;rate=16000", true, 3302,
         "authentication failed"},
        {"no token", server_.Url("/apivoice?dev_pid=1737&cuid=x"), audio, "audio/pcm;rate=16000",
         true, 3302, "authentication failed"},
        {"unknown dev_pid", VoiceUrl("1936"), audio, "audio/pcm;rate=16000", true, 3300, ""},
        {"dev_pid not a number", VoiceUrl("17x7"), audio, "audio/pcm;rate=16000", true, 3300, ""},
        {"wrong rate", VoiceUrl(), audio, "audio/pcm;rate=8000", true, 3311, "param rate invalid"},
        {"no rate", VoiceUrl(), audio, "audio/pcm", true, 3311, "param rate invalid"},
        {"not audio", VoiceUrl(), audio, "text/plain", false, 3312, ""},
        {"empty form part", VoiceUrl(), "", "audio/pcm;rate=16000", true, 3309, ""},
        {"empty body", VoiceUrl(), "", "audio/pcm;rate=16000", false, 3309, ""},
        {"one byte", VoiceUrl(), "x", "audio/pcm;rate=16000", false, 3309, ""},
        {"garbage form", VoiceUrl(), boundary + "garbage", "audio/pcm;rate=16000", false, 3300, ""},
        {"form without audio", VoiceUrl(),
         boundary + "Content-Disposition: form-data; name=\"file\"\r\n\r\nabc\r\n--xyz--\r\n",
         "audio/pcm;rate=16000", false, 3300, ""},
        {"garbage PCM", VoiceUrl(), std::string(64000, '\x5a'), "audio/pcm;rate=16000", false, 3301,
         "speech quality error"},
        {"silence", VoiceUrl(), PcmToBytes(Pcm(30 * kSampleRate, 0)), "audio/pcm;rate=16000", true,
         3301, "speech quality error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpReply reply =
            c.form ? PostForm(c.url, c.body, c.contentType) : PostRaw(c.url, c.body, c.contentType);
        // An empty error shows that the exchange itself worked, so the checks below judge an
        // answer from the server and not a failed transfer.
        ASSERT_EQ(reply.error, "");
        // Refusals at this endpoint still answer 200; a client has to look at err_no to learn the
        // outcome.
        EXPECT_EQ(reply.status, 200);
        json body = reply.Json();
        // A reply without err_no reads as 0 here, which no case expects, so it fails as well.
        EXPECT_EQ(body.value("err_no", 0), c.errNo) << reply.body;
        if (!c.errMsg.empty())
            EXPECT_EQ(body.value("err_msg", ""), c.errMsg);
        EXPECT_EQ(body["result"], json::array());
    }
    // Still serving.
    EXPECT_EQ(PostForm(VoiceUrl(), audio).Json()["err_no"], 0);
}

TEST_F(VoiceEndpointTest, OversizedBodiesAreRefusedBeforeTheyAreRead) {
    const std::size_t cap = server_.Server().Settings().maxBodyBytes;
    // Announced size over the cap: the answer comes before any of the body is sent.
    std::string head = "POST /apivoice?dev_pid=1737&cuid=x&token=" + token_ +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: audio/pcm;rate=16000\r\n"
                       "Content-Length: " +
                       std::to_string(cap + 1000) + "\r\n\r\n";
    std::string reply = RawExchange(server_.Server().Port(), head);
    // The body is cut out after the blank line. If that were missing, npos + 4 would wrap round to
    // 3 and the parse would start inside the status line, so the test stops here first.
    ASSERT_NE(reply.find("\r\n\r\n"), std::string::npos) << reply;
    // Twelve characters cover "HTTP/1.1 " and the three digits of the status.
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 413");
    json body = json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false);
    EXPECT_EQ(body.value("err_no", 0), 3310);
    EXPECT_EQ(body.value("err_msg", ""), "audio too large");

    // A client that sends it all (libcurl asks with Expect: 100-continue first).
    HttpReply sent = PostForm(VoiceUrl(), std::string(cap + 1, '\1'));
    // One byte over the limit is already too much, and the form's own headers come on top of that.
    EXPECT_EQ(sent.Json().value("err_no", 0), 3310) << sent.error;

    // Chunked, so no size is announced: cut off once past the cap.
    std::string chunked = "POST /apivoice?dev_pid=1737&cuid=x&token=" + token_ +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: audio/pcm;rate=16000\r\n"
                          "Transfer-Encoding: chunked\r\n\r\n";
    char size[16];
    // A chunk starts with its size in hex, so 65536 is written as 10000 and a line end.
    std::snprintf(size, sizeof(size), "%zx\r\n", std::size_t{65536});
    // The chunks add up to more than the cap plus 65536 bytes. No zero-length chunk ends the body,
    // so the server cannot be waiting for the end when it answers; the refusal has to come from
    // its running count.
    for (std::size_t sentBytes = 0; sentBytes <= cap + 65536; sentBytes += 65536)
        chunked += size + std::string(65536, '\2') + "\r\n";
    reply = RawExchange(server_.Server().Port(), chunked);
    ASSERT_NE(reply.find("\r\n\r\n"), std::string::npos) << reply.substr(0, 200);
    body = json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false);
    EXPECT_EQ(body.value("err_no", 0), 3310);

    // Refusing a body halfway must not damage the server for the next, normal request.
    EXPECT_EQ(PostForm(VoiceUrl(), PcmToBytes(clip_)).Json()["err_no"], 0) << "still serving";
}

TEST(ServerRoutingTest, UnknownPathsAndMethodsAreRefusedWithoutReadingTheBody) {
    RunningServer server;
    // A path that does not exist gives 404, and a known path with the wrong method gives 405. The
    // method is checked before any token, since none of these requests carries one.
    const std::vector<std::tuple<std::string, std::string, int>> cases = {
        {"POST", "/nowhere", 404},
        {"GET", "/apivoice", 405},
        {"POST", "/text2audio", 405},
        {"DELETE", kTokenPath, 405},
    };
    for (const auto& [method, path, status] : cases) {
        SCOPED_TRACE(method + " " + path);
        // A huge announced body that is never sent: the answer cannot wait for it.
        std::string reply = RawExchange(
            server.Server().Port(),
            method + " " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\n\r\n",
            3000);
        EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 " + std::to_string(status)) << reply;
    }
    // Bytes that form no request line still get a proper answer, 400, and not just a closed
    // connection.
    std::string garbage = RawExchange(server.Server().Port(), "\x01\x02garbage\r\n\r\n", 3000);
    EXPECT_EQ(garbage.substr(0, 12), "HTTP/1.1 400");
}

TEST(ServerConnectionTest, ASilentClientNeitherBlocksOthersNorHoldsItsWorker) {
    ServerSettings settings = TestSettings();
    // With two workers, the silent client can hold one while the other serves everybody else. The
    // short read time-out lets the test see the held worker released within seconds.
    settings.workerThreads = 2;
    settings.readTimeoutSeconds = 1;
    RunningServer server(settings);

    // A bare socket, because an HTTP client would finish the request it started.
    int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(server.Server().Port()));
    // The bytes sent next are one request line without the blank line that ends the headers, so
    // the server keeps waiting for more. MSG_NOSIGNAL turns a write to a closed connection into an
    // error instead of a SIGPIPE that would end the test program.
    ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::send(silent, "POST /apivoice HTTP/1.1\r\n", 25, MSG_NOSIGNAL);  // and then nothing

    // Others are served meanwhile, several at once.
    std::vector<std::future<std::string>> others;
    // The async policy starts a thread for each request at once; the default policy could put them
    // off until get() and run them one after another.
    for (int i = 0; i < 4; ++i)
        others.push_back(std::async(std::launch::async, [&] { return server.Token(); }));
    for (auto& other : others)
        EXPECT_FALSE(other.get().empty());

    // The silent connection is closed by the server after its read time-out (bounded wait).
    timeval wait{5, 0};
    ::setsockopt(silent, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    char buffer[512];
    auto started = std::chrono::steady_clock::now();
    ssize_t n = 0;
    // The server may send an answer before it closes, so anything received is read and dropped. At
    // the end, 0 means the server closed the connection, while our own five-second receive
    // time-out gives -1. That difference is what the check below relies on.
    do {
        n = ::recv(silent, buffer, sizeof(buffer), 0);
    } while (n > 0 && std::chrono::steady_clock::now() - started < std::chrono::seconds(5));
    EXPECT_EQ(n, 0) << "closed by the server, not by our own time-out";
    ::close(silent);
}

TEST(ServerLoggingTest, TokensAndSecretsNeverReachTheLog) {
    // Capturing starts before the server does, so that lines logged while it starts are searched
    // too.
    engine::log::ScopedLogCapture capture;
    RunningServer server;
    std::string token = server.Token();
    Get(server.Url(kTokenPath + "?grant_type=client_credentials&client_id=" + kClientId +
                   "&client_secret=wrong-secret"));
    PostForm(server.Url("/apivoice?dev_pid=1737&cuid=x&token=" + token), "abcd");
    // The refused token contains the valid one, so logging it whole would also be caught by the
    // search for the valid one.
    Get(server.Url("/text2audio?tex=hi&tok=" + token + "x"));
    // Proves that requests are logged and captured at all. Without this, an empty log would pass
    // the checks below.
    ASSERT_TRUE(capture.Contains("/apivoice"));
    for (const std::string& secret :
         {token, std::string(kClientSecret), std::string("wrong-secret")})
        EXPECT_FALSE(capture.Contains(secret)) << secret;
}

}  // namespace
}  // namespace sprout::server::test
