/*
 * Builds up a request through chained setters that each return the same object. Every body setter
 * goes through one step that drops the previous body, then stores its own data and adjusts the
 * Content-Type header. Because that header is written when the kind is chosen, the order of calls
 * decides whether a caller's own Content-Type survives. The form encoder is separate from this
 * state and turns a list of fields into text on demand.
 */
#include "engine/net/WebRequest.h"

namespace engine {

namespace {
constexpr std::string_view kContentType = "Content-Type";
constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void AppendEncoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char ch : text) {
        // The shift and mask below need a non-negative value; a plain char may be signed, and a
        // byte such as 0xC3 would then index outside kHex.
        auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // High half first, then low: a space (0x20) becomes %20, and the two UTF-8 bytes C3 A9
            // become %C3%A9.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
}
}  // namespace

std::string_view MethodName(WebMethod method) {
    return method == WebMethod::Post ? "POST" : "GET";
}

WebRequest::WebRequest(WebMethod method, std::string url) : method_(method), url_(std::move(url)) {}

WebRequest& WebRequest::SetHeader(std::string_view name, std::string value) {
    headers_.Set(name, std::move(value));
    return *this;
}

void WebRequest::ChooseBody(BodyKind kind) {
    bodyKind_ = kind;
    // Emptying all three stores keeps the rule that at most the one named by bodyKind_ holds data.
    // WebTransfer relies on it when it sends the raw bytes for a request without a body.
    raw_.clear();
    form_.clear();
    parts_.clear();
}

WebRequest& WebRequest::SetBody(std::vector<std::uint8_t> bytes, std::string_view contentType) {
    ChooseBody(BodyKind::Raw);
    raw_ = std::move(bytes);
    // A Content-Type left by an earlier body or SetHeader must go too, or it would label these
    // bytes.
    if (contentType.empty()) {
        headers_.Remove(kContentType);
    } else {
        headers_.Set(kContentType, std::string(contentType));
    }
    return *this;
}

WebRequest& WebRequest::SetBody(std::string_view text, std::string_view contentType) {
    return SetBody(std::vector<std::uint8_t>(text.begin(), text.end()), contentType);
}

WebRequest& WebRequest::SetForm(std::vector<FormField> fields) {
    ChooseBody(BodyKind::Form);
    form_ = std::move(fields);
    headers_.Set(kContentType, std::string(kFormType));
    return *this;
}

WebRequest& WebRequest::AddFormField(std::string name, std::string value) {
    // Only the switch to a form writes the header, so a Content-Type set between two added fields
    // is kept.
    if (bodyKind_ != BodyKind::Form)
        SetForm({});
    form_.push_back({std::move(name), std::move(value)});
    return *this;
}

WebRequest& WebRequest::AddMultipartField(std::string name, std::string value) {
    return AddMultipartFile(std::move(name), {}, {},
                            std::vector<std::uint8_t>(value.begin(), value.end()));
}

WebRequest& WebRequest::AddMultipartFile(std::string name, std::string filename,
                                         std::string contentType, std::vector<std::uint8_t> bytes) {
    if (bodyKind_ != BodyKind::Multipart) {
        ChooseBody(BodyKind::Multipart);
        headers_.Remove(kContentType);
    }
    parts_.push_back(
        {std::move(name), std::move(filename), std::move(contentType), std::move(bytes)});
    return *this;
}

WebRequest& WebRequest::SetTimeout(double seconds) {
    // Written as a test for greater than zero, this also turns NaN into 0, meaning no limit.
    timeoutSeconds_ = seconds > 0 ? seconds : 0;
    return *this;
}

std::string WebRequest::EncodeForm(std::span<const FormField> fields) {
    std::string out;
    for (const FormField& field : fields) {
        // The '=' below is written even for an empty name and value, so an empty `out` means
        // exactly the first field: {a,1},{b,} gives "a=1&b=".
        if (!out.empty())
            out.push_back('&');
        AppendEncoded(out, field.name);
        out.push_back('=');
        AppendEncoded(out, field.value);
    }
    return out;
}

}  // namespace engine
