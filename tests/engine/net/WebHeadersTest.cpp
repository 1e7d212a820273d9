#include "engine/net/WebHeaders.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

Lines ToLines(const WebHeaders& headers) {
    Lines lines;
    for (const auto& entry : headers)
        lines.emplace_back(entry.name, entry.value);
    return lines;
}

TEST(WebHeadersTest, SetReplacesSameNameInPlaceWhateverTheCase) {
    WebHeaders headers;
    headers.Set("Content-Type", "text/plain");
    headers.Set("X-Key", "one");
    headers.Set("content-type", "application/json");
    EXPECT_EQ(ToLines(headers), (Lines{{"content-type", "application/json"}, {"X-Key", "one"}}));
}

TEST(WebHeadersTest, SetCollapsesRepeatsThatAddCreated) {
    WebHeaders headers;
    headers.Add("Set-Cookie", "a=1");
    headers.Add("Accept", "*/*");
    headers.Add("SET-COOKIE", "b=2");
    ASSERT_EQ(headers.Size(), 3u);
    EXPECT_EQ(*headers.Find("set-cookie"), "a=1");  // the first of a repeated name

    headers.Set("Set-Cookie", "c=3");
    EXPECT_EQ(ToLines(headers), (Lines{{"Set-Cookie", "c=3"}, {"Accept", "*/*"}}));
}

TEST(WebHeadersTest, FindAndRemoveIgnoreCase) {
    WebHeaders headers;
    headers.Set("Authorization", "Bearer x");
    EXPECT_TRUE(headers.Contains("AUTHORIZATION"));
    EXPECT_EQ(headers.Find("Authorisation"), nullptr);
    EXPECT_FALSE(headers.Remove("Accept"));
    EXPECT_TRUE(headers.Remove("authorization"));
    EXPECT_TRUE(headers.Empty());
}

}  // namespace
}  // namespace engine
