/*
 * Carries one request through curl, from checks to the finished response. Prepare() rejects what
 * cannot be sent, then creates the handle and applies general options, body and headers in turn,
 * stopping at the first failure. While the transfer runs, curl calls the two static callbacks,
 * which get the object back from their user pointer and fill response_. TakeResponse() adds
 * status, content type and error text at the end and moves the result out. The object must stay at
 * its address and alive while the handle is in use, since curl holds pointers to it and its
 * members.
 */
#include "engine/net/WebTransfer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace engine {

namespace {

// A body larger than this is still received; it is just not reserved up front on the server's word.
constexpr curl_off_t kMaxReserve = 64 * 1024 * 1024;

// A colon would end the name early and blanks or line breaks would break the header line, so these
// are refused along with an empty name.
bool ValidName(std::string_view name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return c == ':' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
    });
}

bool ValidValue(std::string_view value) {
    // The explicit length 3 puts the zero byte in the search set; built from the bare literal, the
    // view would end before it. A zero byte in a value would cut the line short at c_str() in
    // SetHeaders().
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Line ends are stripped at the back alone, where a received header line has them: "
// text/html\r\n" becomes "text/html".
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

WebTransfer::WebTransfer(std::uint64_t id, WebRequest request)
    : id_(id), request_(std::move(request)) {}

WebTransfer::~WebTransfer() = default;

// Runs before anything reaches curl, which sends custom header lines as given: a line break inside
// a value would start another header.
std::string WebTransfer::ValidateHeaders() const {
    for (const auto& header : request_.Headers()) {
        if (!ValidName(header.name))
            return "invalid header name";
        if (!ValidValue(header.value))
            return "invalid value for header " + header.name + ": line breaks are not allowed";
    }
    return {};
}

std::string WebTransfer::Prepare() {
    // SetBody() returns early for GET without looking at the body, so without this check the body
    // would be dropped silently.
    if (request_.Method() == WebMethod::Get && request_.Body() != WebRequest::BodyKind::None)
        return "a GET request cannot carry a body";
    if (std::string invalid = ValidateHeaders(); !invalid.empty())
        return invalid;

    easy_.reset(curl_easy_init());
    if (!easy_)
        return "curl_easy_init failed";
    CURL* easy = easy_.get();

    CURLcode code = CURLE_OK;
    // The first error sticks in `code` and turns the remaining calls into no-ops, so one check
    // after the whole group is enough.
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK)
            code = curl_easy_setopt(easy, option, value);
    };
    set(CURLOPT_ERRORBUFFER, errorText_.data());
    set(CURLOPT_URL, request_.Url().c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &WebTransfer::OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_HEADERFUNCTION, &WebTransfer::OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    if (request_.TimeoutSeconds() > 0) {
        // curl reads 0 ms as no limit, so a tiny positive time-out must not round down to it:
        // 0.0004 s gives lround(0.4) = 0, raised to 1 ms, while 1.5 s gives 1500.
        long ms = std::max(1L, std::lround(request_.TimeoutSeconds() * 1000));
        set(CURLOPT_TIMEOUT_MS, ms);
    }
    if (code == CURLE_OK)
        code = SetBody();
    if (code == CURLE_OK)
        code = SetHeaders();
    // curl does not write the error buffer for every failure; an empty one falls back to the
    // generic text for the code.
    if (code != CURLE_OK)
        return errorText_[0] != '\0' ? std::string(errorText_.data()) : curl_easy_strerror(code);
    return {};
}

CURLcode WebTransfer::SetBody() {
    CURL* easy = easy_.get();
    if (request_.Method() == WebMethod::Get)
        return curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);

    switch (request_.Body()) {
        case WebRequest::BodyKind::Multipart: {
            // The handle uses the multipart tree without taking ownership, so mime_ keeps it for
            // the life of the transfer. It is also held there if a part below fails, and is then
            // freed with this object.
            mime_.reset(curl_mime_init(easy));
            if (!mime_)
                return CURLE_OUT_OF_MEMORY;
            for (const MultipartPart& part : request_.MultipartParts()) {
                curl_mimepart* field = curl_mime_addpart(mime_.get());
                if (!field)
                    return CURLE_OUT_OF_MEMORY;
                CURLcode code = curl_mime_name(field, part.name.c_str());
                // The size is passed explicitly, so zero bytes inside a file are kept.
                if (code == CURLE_OK)
                    code = curl_mime_data(field, reinterpret_cast<const char*>(part.bytes.data()),
                                          part.bytes.size());
                if (code == CURLE_OK && !part.filename.empty())
                    code = curl_mime_filename(field, part.filename.c_str());
                if (code == CURLE_OK && !part.contentType.empty())
                    code = curl_mime_type(field, part.contentType.c_str());
                if (code != CURLE_OK)
                    return code;
            }
            return curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime_.get());
        }
        case WebRequest::BodyKind::Form:
            // Kept in a member because CURLOPT_POSTFIELDS stores the pointer and does not copy; a
            // local string would be gone before the transfer runs.
            formBody_ = WebRequest::EncodeForm(request_.FormFields());
            break;
        case WebRequest::BodyKind::Raw:
        case WebRequest::BodyKind::None:
            break;
    }
    // With no body chosen this vector is empty, so the POST goes out with length 0.
    const std::vector<std::uint8_t>& raw = request_.RawBody();
    const char* data = request_.Body() == WebRequest::BodyKind::Form
                           ? formBody_.data()
                           : reinterpret_cast<const char*>(raw.data());
    auto size = static_cast<curl_off_t>(
        request_.Body() == WebRequest::BodyKind::Form ? formBody_.size() : raw.size());
    CURLcode code = curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // Without an explicit size curl would measure the data with strlen and stop at the first zero
    // byte.
    if (code == CURLE_OK)
        code = curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
    // An empty vector may return a null pointer, and a null here would make curl ask its read
    // callback for the body instead.
    if (code == CURLE_OK)
        code = curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data ? data : "");
    return code;
}

CURLcode WebTransfer::SetHeaders() {
    const WebHeaders& headers = request_.Headers();
    auto append = [&](const std::string& line) {
        // Given a null list, curl starts a new one. On failure it returns null and leaves the
        // existing list intact, still owned by headerList_.
        curl_slist* head = curl_slist_append(headerList_.get(), line.c_str());
        if (!head)
            return false;
        // Calling reset() again with the same head would free the list that was just extended.
        if (!headerList_)
            headerList_.reset(head);  // later appends return this same head
        return true;
    };
    for (const auto& header : headers) {
        // "Name:" would remove the header in curl; "Name;" sends it with an empty value.
        if (!append(header.value.empty() ? header.name + ";" : header.name + ": " + header.value))
            return CURLE_OUT_OF_MEMORY;
    }
    // curl would otherwise label a raw POST as a form, and stall large bodies on 100-continue.
    bool rawPost =
        request_.Method() == WebMethod::Post && (request_.Body() == WebRequest::BodyKind::Raw ||
                                                 request_.Body() == WebRequest::BodyKind::None);
    if (rawPost && !headers.Contains("Content-Type") && !append("Content-Type:"))
        return CURLE_OUT_OF_MEMORY;
    // A caller's own Expect header is left to stand. Either way at least one line has been
    // appended, so the list passed below is not null.
    if (!headers.Contains("Expect") && !append("Expect:"))
        return CURLE_OUT_OF_MEMORY;
    // curl keeps this pointer rather than a copy, which is why the list lives in a member.
    return curl_easy_setopt(easy_.get(), CURLOPT_HTTPHEADER, headerList_.get());
}

// Called once per received chunk. Returning a count other than the bytes offered would make curl
// abort the transfer with a write error.
std::size_t WebTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<WebTransfer*>(self);
    std::vector<std::uint8_t>& body = transfer.response_.body;
    std::size_t bytes = size * count;
    // Reserves before the first chunk. curl reports -1 when the length is unknown, which skips it;
    // an announced 200 MiB reserves 64 MiB and the vector grows from there.
    if (body.empty()) {
        curl_off_t expected = -1;
        if (curl_easy_getinfo(transfer.easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                              &expected) == CURLE_OK &&
            expected > 0)
            body.reserve(static_cast<std::size_t>(std::min(expected, kMaxReserve)));
    }
    body.insert(body.end(), reinterpret_cast<std::uint8_t*>(data),
                reinterpret_cast<std::uint8_t*>(data) + bytes);
    return bytes;
}

// curl hands over one complete header line per call, without a terminating zero, so the length
// must come from size and count.
std::size_t WebTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<WebTransfer*>(self);
    std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        transfer.response_.headers.Clear();  // a new response (after 100 Continue, say)
        return bytes;
    }
    std::size_t colon = line.find(':');
    // The blank line that closes the header block has no colon and is passed over.
    if (colon == std::string_view::npos)
        return bytes;
    // Splits at the first colon, so "Date: 10:30" keeps "10:30" whole. Add() rather than Set()
    // preserves repeated names.
    transfer.response_.headers.Add(Trim(line.substr(0, colon)),
                                   std::string(Trim(line.substr(colon + 1))));
    return bytes;
}

// Call it once, after a successful Prepare(): it queries the handle and leaves response_ moved
// from.
WebResponse WebTransfer::TakeResponse(CURLcode result) {
    // curl writes a long through this pointer, so it cannot point at the int field directly.
    long status = 0;
    if (curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        response_.status = static_cast<int>(status);
    // The text belongs to the handle and is null when the server sent no type, hence the test and
    // the copy.
    char* contentType = nullptr;
    if (curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK &&
        contentType)
        response_.contentType = contentType;
    // An HTTP error such as 404 still ends with CURLE_OK here, so `error` stays empty and the
    // status tells the outcome.
    if (result != CURLE_OK)
        response_.error =
            errorText_[0] != '\0' ? std::string(errorText_.data()) : curl_easy_strerror(result);
    return std::move(response_);
}

}  // namespace engine
