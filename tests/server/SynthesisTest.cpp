/*
 * Tests the text-to-speech endpoint over HTTP and the RunChild helper with ordinary command-line
 * programs. A spoken reply passes when it is labelled as MP3, holds an MPEG frame header and
 * ffprobe can read its format and duration, so ffprobe has to be installed. Refused requests must
 * come back as JSON with an error number. The RunChild test needs no server and covers argument
 * passing, time and size limits, exit codes and unread input.
 */
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <fstream>

#include "server/ChildProcess.h"
#include "tests/server/ServerTestSupport.h"

namespace sprout::server::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

std::string Escape(const std::string& text) {
    // Percent-encodes the UTF-8 bytes, so "你" becomes %E4%BD%A0. A length of 0 makes libcurl
    // measure the string itself, which still gives an empty result for empty text. The buffer is
    // libcurl's, hence the copy and curl_free.
    char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    std::string out = escaped;
    curl_free(escaped);
    return out;
}

// Position of the first MPEG audio frame header (11 set sync bits, layer III), after any ID3 tag.
std::size_t FirstMpegFrame(const std::string& bytes) {
    std::size_t at = 0;
    // An ID3 tag has a ten-byte header whose last four bytes hold the tag size, seven bits in
    // each. Sizes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the search starts at 267. A tag that
    // reaches past the end leaves nothing to search.
    if (bytes.starts_with("ID3") && bytes.size() >= 10)
        at = 10 + ((bytes[6] & 0x7f) << 21 | (bytes[7] & 0x7f) << 14 | (bytes[8] & 0x7f) << 7 |
                   (bytes[9] & 0x7f));
    // Mask 0xe6 keeps the last three sync bits and the two layer bits, and 0xe2 is all sync bits
    // set with layer III. The common second byte 0xfb gives 0xe2 and matches.
    for (; at + 1 < bytes.size(); ++at)
        if (static_cast<unsigned char>(bytes[at]) == 0xff &&
            (static_cast<unsigned char>(bytes[at + 1]) & 0xe6) == 0xe2)
            return at;
    return std::string::npos;
}

std::string SynthesisUrl(RunningServer& server, const std::string& text, const std::string& token,
                         const std::string& language = "zh") {
    // Only the text is escaped; token and language go in as they are and must already be fit for a
    // URL.
    return server.Url("/text2audio?tex=" + Escape(text) + "&tok=" + token +
                      "&cuid=test&ctp=1&lan=" + language + "&spd=5&pit=8&vol=10&per=0");
}

TEST(SynthesisEndpointTest, SpeaksTextAsMp3) {
    RunningServer server;
    std::string token = server.Token();
    // "--help" must be spoken, not taken for an option.
    for (const auto& [text, language] : std::vector<std::pair<std::string, std::string>>{
             {"小朋友，你好", "zh"}, {"--help", "en"}}) {
        SCOPED_TRACE(text);
        HttpReply reply = Get(SynthesisUrl(server, text, token, language));
        ASSERT_EQ(reply.status, 200) << reply.body.substr(0, 200);
        EXPECT_EQ(reply.contentType, "audio/mp3");
        EXPECT_NE(FirstMpegFrame(reply.body), std::string::npos);
        auto file = TempFolder("tts") / "speech.mp3";
        // The temporary stream closes at the end of this statement, so ffprobe sees the whole
        // file.
        std::ofstream(file, std::ios::binary) << reply.body;
        ChildResult probe = RunChild({"ffprobe", "-v", "error", "-show_entries",
                                      "format=format_name,duration", "-of", "json", file.string()},
                                     {}, 20s, 1 << 20);
        // Removes the folder before the assertion, which would leave the test on failure and skip
        // a later cleanup.
        std::filesystem::remove_all(file.parent_path());
        ASSERT_TRUE(probe.Ok()) << probe.errors;
        json format = json::parse(probe.output)["format"];
        EXPECT_EQ(format["format_name"], "mp3");
        // ffprobe writes the duration as a JSON string, hence the conversion. The bound rejects a
        // well-formed but nearly empty clip.
        EXPECT_GT(std::stod(format["duration"].get<std::string>()), 0.3);
    }
}

TEST(SynthesisEndpointTest, ErrorsAreJson) {
    ServerSettings settings = TestSettings();
    // With a limit of 30 bytes, the 31 letters in the "too long" case are exactly one too many.
    settings.ttsMaxTextBytes = 30;
    RunningServer server(settings);
    std::string token = server.Token();
    // Token problems give 502 and parameter problems 501. The parameter cases carry the valid
    // token, so a 501 cannot be hidden by the token check.
    const std::vector<std::tuple<const char*, std::string, int>> cases = {
        {"bad token", SynthesisUrl(server, "你好", token + "x"), 502},
        {"no token", server.Url("/text2audio?tex=hi"), 502},
        {"empty text", SynthesisUrl(server, "", token), 501},
        {"too long", SynthesisUrl(server, std::string(31, 'a'), token), 501},
        {"unknown language", SynthesisUrl(server, "hi", token, "xx"), 501},
        {"speed not a number", server.Url("/text2audio?tex=hi&tok=" + token + "&spd=fast"), 501},
    };
    for (const auto& [name, url, errNo] : cases) {
        SCOPED_TRACE(name);
        HttpReply reply = Get(url);
        EXPECT_EQ(reply.contentType, "application/json");
        json body = reply.Json();
        // A missing err_no falls back to 0, which matches no expected number and so fails the
        // check.
        EXPECT_EQ(body.value("err_no", 0), errNo) << reply.body;
        EXPECT_EQ(body["idx"], 1);
        EXPECT_FALSE(body.value("sn", "").empty());
        if (errNo == 502)
            EXPECT_EQ(body["err_msg"], "token invalid");
    }
}

TEST(ServerChildProcessTest, ArgumentVectorsLimitsAndFailures) {
    // Shell syntax sent through standard input must come back byte for byte.
    ChildResult echoed = RunChild({"cat"}, "a; rm -rf / $(x)", 5s, 1024);
    EXPECT_TRUE(echoed.Ok());
    EXPECT_EQ(echoed.output, "a; rm -rf / $(x)");

    // A shell would have run both echo commands and expanded the star; printf shows the argument
    // exactly as it was received.
    ChildResult argument = RunChild({"printf", "%s", "$(echo no) `no` *"}, {}, 5s, 1024);
    EXPECT_EQ(argument.output, "$(echo no) `no` *") << "no shell in between";

    auto started = std::chrono::steady_clock::now();
    ChildResult slow = RunChild({"sleep", "30"}, {}, 200ms, 1024);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.Ok());
    // The bound is loose enough for a slow machine yet far below the 30 s the child would sleep if
    // it were not stopped at 200 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);

    // `yes` writes without end, so only the size limit can stop it early. The output kept must not
    // exceed that limit.
    ChildResult flood = RunChild({"yes"}, {}, 5s, 4096);
    EXPECT_TRUE(flood.outputTooLarge);
    EXPECT_LE(flood.output.size(), 4096u);

    // A program that cannot be started is reported through Ok(), not by an exception.
    ChildResult missing = RunChild({"/nonexistent/program"}, {}, 5s, 1024);
    EXPECT_FALSE(missing.Ok());

    ChildResult failing = RunChild({"sh", "-c", "echo oops >&2; exit 3"}, {}, 5s, 1024);
    EXPECT_EQ(failing.exitCode, 3);
    EXPECT_EQ(failing.errors, "oops\n");

    // A child that does not read its input must not stall or kill the caller.
    ChildResult deaf = RunChild({"true"}, std::string(1 << 20, 'x'), 5s, 1024);
    // 1 MiB is more than a Linux pipe holds by default, and `true` exits without reading, so the
    // caller is still writing when the pipe closes. The child's own exit code must come through
    // all the same.
    EXPECT_EQ(deaf.exitCode, 0);
}

}  // namespace
}  // namespace sprout::server::test
