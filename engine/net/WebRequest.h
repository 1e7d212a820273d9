// A web request as a value: method, URL, headers, one body and an optional time-out. WebClient
// sends it; building one touches no network.
//
// Headers follow WebHeaders::Set: a later header replaces an earlier one of the same name, case
// aside. Choosing a body kind writes its Content-Type at that moment (raw: the given type, form:
// application/x-www-form-urlencoded; multipart removes any Content-Type so that curl writes
// "multipart/form-data" with its boundary). A header set afterwards overrides it. Adding a field
// or part to a body of the same kind leaves the headers alone; choosing another kind replaces the
// body.
//
// Redirects are never followed: a 3xx comes back as the response.
//
// A plain value: no threading of its own. Nothing here throws except allocation; requests that
// cannot be sent (a GET with a body, a header with a line break) fail when sent, as a response
// with error text (see WebClient).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/WebHeaders.h"

namespace engine {

enum class WebMethod { Get, Post };
std::string_view MethodName(WebMethod method);

struct FormField {
    std::string name;
    std::string value;
};

// A multipart part: a text field when `filename` is empty, else a file. An empty content type
// lets curl choose (none for a text field, application/octet-stream for a file).
struct MultipartPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::vector<std::uint8_t> bytes;
};

class WebRequest {
  public:
    enum class BodyKind { None, Raw, Form, Multipart };

    WebRequest() = default;
    WebRequest(WebMethod method, std::string url);
    static WebRequest Get(std::string url) { return WebRequest(WebMethod::Get, std::move(url)); }
    static WebRequest Post(std::string url) { return WebRequest(WebMethod::Post, std::move(url)); }

    WebRequest& SetHeader(std::string_view name, std::string value);

    // Raw bytes. An empty content type sends none (curl's form default is suppressed).
    WebRequest& SetBody(std::vector<std::uint8_t> bytes, std::string_view contentType);
    WebRequest& SetBody(std::string_view text, std::string_view contentType);

    // URL-encoded form, fields kept in order.
    WebRequest& SetForm(std::vector<FormField> fields);
    WebRequest& AddFormField(std::string name, std::string value);

    WebRequest& AddMultipartField(std::string name, std::string value);
    WebRequest& AddMultipartFile(std::string name, std::string filename, std::string contentType,
                                 std::vector<std::uint8_t> bytes);

    // Whole-transfer limit in seconds; 0 (or less) means none.
    WebRequest& SetTimeout(double seconds);

    WebMethod Method() const { return method_; }
    const std::string& Url() const { return url_; }
    const WebHeaders& Headers() const { return headers_; }
    BodyKind Body() const { return bodyKind_; }
    const std::vector<std::uint8_t>& RawBody() const { return raw_; }
    const std::vector<FormField>& FormFields() const { return form_; }
    const std::vector<MultipartPart>& MultipartParts() const { return parts_; }
    double TimeoutSeconds() const { return timeoutSeconds_; }

    // The form as application/x-www-form-urlencoded: unreserved characters (RFC 3986) as they
    // are, every other byte as %XX, pairs joined by '&'.
    static std::string EncodeForm(std::span<const FormField> fields);

  private:
    void ChooseBody(BodyKind kind);

    WebMethod method_ = WebMethod::Get;
    std::string url_;
    WebHeaders headers_;
    BodyKind bodyKind_ = BodyKind::None;
    std::vector<std::uint8_t> raw_;
    std::vector<FormField> form_;
    std::vector<MultipartPart> parts_;
    double timeoutSeconds_ = 0;
};

}  // namespace engine
