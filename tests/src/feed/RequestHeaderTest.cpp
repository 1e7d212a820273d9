#include "src/feed/RequestHeader.h"

#include <gtest/gtest.h>

#include <regex>

#include "tests/src/feed/RegexRequestHeader.h"

namespace sprout {
namespace {

TEST(RequestHeader, ParsesTheRequestLineAndTrimmedHeaders) {
    const auto request = RequestHeader::Parse(
        "GET /feed?a=b HTTP/1.1\r\nHost:  127.0.0.1:8080 \r\nUpgrade:websocket\r\n"
        "Sec-WebSocket-Key: k==\r\n\r\n");
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.uri, "/feed?a=b");
    EXPECT_EQ(request.version, "1.1");
    const std::map<std::string, std::string> headers(request.headers.begin(),
                                                     request.headers.end());
    EXPECT_EQ(headers, (std::map<std::string, std::string>{{"Host", "127.0.0.1:8080"},
                                                           {"Upgrade", "websocket"},
                                                           {"Sec-WebSocket-Key", "k=="}}));
}

// Names are case-insensitive (RFC 7230): a name repeated in another case is the same header.
TEST(RequestHeader, FindsNamesInAnyCaseAndKeepsTheFirstValueOfARepeatedName) {
    const auto request = RequestHeader::Parse(
        "GET / HTTP/1.1\r\nupgrade: websocket\r\nUpgrade: h2c\r\nUPGRADE: x\r\n\r\n");
    for (const char* name : {"Upgrade", "upgrade", "UPGRADE", "uPgRaDe"})
        EXPECT_EQ(request.Find(name) ? *request.Find(name) : "(none)", "websocket") << name;
    EXPECT_EQ(request.headers.size(), 1u);
    EXPECT_EQ(request.headers.begin()->first, "upgrade");  // the name as it was first written
    EXPECT_EQ(request.Find("Upgrad"), nullptr);
    EXPECT_EQ(request.Find("Upgrade2"), nullptr);
}

TEST(RequestHeader, ReplacesInvalidUtf8) {
    const auto request = RequestHeader::Parse(
        "GET / HTTP/1.1\r\nX-Name: a\xff"
        "b\r\n\r\n");
    EXPECT_EQ(*request.Find("X-Name"),
              "a\xEF\xBF\xBD"
              "b");
}

// The hand-written matcher against the two patterns run by std::regex, on the patterns' corners.
TEST(RequestHeader, MatchesTheRegularExpressions) {
    const char* const requests[] = {
        "GET / HTTP/1.1\r\n",
        "GET  / HTTP/1.1\r\n",                        // URI " /", trimmed
        "GET /a HTTP/1.1 HTTP/2\r\n",                 // the URI runs to the last " HTTP/"
        "GET /a HTTP/x HTTP/\r\n",                    // no version character: no match
        "GET HTTP/1.1\r\n",                           // no URI
        "GET x HTTP/1.1",                             // no line end
        "GET x\nHTTP/1.1\r\n",                        // the URI cannot span lines
        "GET x\r HTTP/1.1\r\n",                       // but may hold a CR
        "get / HTTP/1.1\r\n",                         // methods are upper case
        "OPTIONS * HTTP/1.0\r\nPOST / HTTP/1.1\r\n",  // only the first line counts
        "DELETEX / HTTP/1.1\r\n",
        "\r\nGET / HTTP/1.1\r\n",
        "GET ws://h:1/ HTTP/1.1\r\n",                  // header pattern matches inside the URI
        "GET / HTTP/1.1\r\nA: b^c: d\r\n",             // '^' ends a value
        "GET / HTTP/1.1\r\nA:\r\nB: \r\nC:  x  \r\n",  // empty and blank values
        "GET / HTTP/1.1\r\nA B: c\r\nD_E: f\r\n-: g\r\n",
        "GET / HTTP/1.1\r\nKey:: v\r\nK2: v: w\r\n",
        "GET / HTTP/1.1\nLf-Only: yes\n\n",
        "GET / HTTP/1.1\r\nA: 1\r\na: 2\r\nB-c: 3\r\nb-C: 4\r\n",  // names in another case
        "",
        ":::",
    };
    for (const char* text : requests) {
        const auto expected = testing::RegexRequestHeader(text);
        const auto actual = RequestHeader::Parse(text);
        EXPECT_EQ(actual.method, expected.method) << text;
        EXPECT_EQ(actual.uri, expected.uri) << text;
        EXPECT_EQ(actual.version, expected.version) << text;
        EXPECT_EQ(actual.headers, expected.headers) << text;
    }
}

}  // namespace
}  // namespace sprout
