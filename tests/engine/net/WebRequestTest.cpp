#include "engine/net/WebRequest.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace engine {
namespace {

const char* ContentType(const WebRequest& request) {
    const std::string* type = request.Headers().Find("Content-Type");
    return type ? type->c_str() : "(none)";
}

struct BodyCase {
    const char* name;
    std::function<void(WebRequest&)> build;
    WebRequest::BodyKind kind;
    const char* contentType;
};

void PrintTo(const BodyCase& c, std::ostream* out) {
    *out << c.name;
}

class WebRequestBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(WebRequestBodyTest, BodyKindAndContentTypeFollowTheLastChoice) {
    WebRequest request = WebRequest::Post("http://127.0.0.1/x");
    GetParam().build(request);
    EXPECT_EQ(request.Body(), GetParam().kind);
    EXPECT_STREQ(ContentType(request), GetParam().contentType);
}

const std::vector<std::uint8_t> kBytes{0, 1, 2};

INSTANTIATE_TEST_SUITE_P(
    WebRequestTest, WebRequestBodyTest,
    ::testing::Values(
        BodyCase{"None", [](WebRequest&) {}, WebRequest::BodyKind::None, "(none)"},
        BodyCase{"Raw", [](WebRequest& r) { r.SetBody(kBytes, "image/png"); },
                 WebRequest::BodyKind::Raw, "image/png"},
        BodyCase{"RawWithoutType", [](WebRequest& r) { r.SetBody(kBytes, ""); },
                 WebRequest::BodyKind::Raw, "(none)"},
        BodyCase{"Form", [](WebRequest& r) { r.AddFormField("a", "1"); },
                 WebRequest::BodyKind::Form, "application/x-www-form-urlencoded"},
        BodyCase{"HeaderAfterForm",
                 [](WebRequest& r) {
                     r.AddFormField("a", "1").SetHeader("content-type", "text/x-custom");
                 },
                 WebRequest::BodyKind::Form, "text/x-custom"},
        BodyCase{"FieldAfterHeaderKeepsHeader",
                 [](WebRequest& r) {
                     r.AddFormField("a", "1")
                         .SetHeader("Content-Type", "text/x-custom")
                         .AddFormField("b", "2");
                 },
                 WebRequest::BodyKind::Form, "text/x-custom"},
        BodyCase{"BodyAfterHeaderReplacesIt",
                 [](WebRequest& r) {
                     r.SetHeader("Content-Type", "text/x-custom").SetBody("{}", "application/json");
                 },
                 WebRequest::BodyKind::Raw, "application/json"},
        BodyCase{"MultipartDropsFormType",
                 [](WebRequest& r) { r.AddFormField("a", "1").AddMultipartField("b", "2"); },
                 WebRequest::BodyKind::Multipart, "(none)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebRequestTest, ChoosingAnotherBodyKindDropsTheOldBody) {
    WebRequest request = WebRequest::Post("http://127.0.0.1/x");
    request.AddFormField("a", "1").AddFormField("b", "2");
    EXPECT_EQ(request.FormFields().size(), 2u);
    request.AddMultipartFile("f", "f.bin", "application/octet-stream", {1, 2});
    EXPECT_TRUE(request.FormFields().empty());
    ASSERT_EQ(request.MultipartParts().size(), 1u);
    request.SetBody("text", "text/plain");
    EXPECT_TRUE(request.MultipartParts().empty());
    EXPECT_EQ(request.RawBody().size(), 4u);
}

TEST(WebRequestTest, TimeoutBelowZeroMeansNone) {
    EXPECT_EQ(WebRequest::Get("u").SetTimeout(-1).TimeoutSeconds(), 0);
    EXPECT_EQ(WebRequest::Get("u").SetTimeout(0.25).TimeoutSeconds(), 0.25);
}

TEST(WebRequestTest, EncodeFormEscapesAllButUnreservedCharacters) {
    struct Case {
        std::vector<FormField> fields;
        std::string encoded;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{{"a", "1"}, {"b", ""}}, "a=1&b="},
        {{{"safe", "AZaz09-._~"}}, "safe=AZaz09-._~"},
        {{{"note", "a b&c=d+e/f?"}}, "note=a%20b%26c%3Dd%2Be%2Ff%3F"},
        {{{"pct", "100%"}, {"nl", "x\r\n"}}, "pct=100%25&nl=x%0D%0A"},
        {{{"名字", "小明"}}, "%E5%90%8D%E5%AD%97=%E5%B0%8F%E6%98%8E"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WebRequest::EncodeForm(c.fields), c.encoded);
}

}  // namespace
}  // namespace engine
