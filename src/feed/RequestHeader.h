// The parsed opening request of a WebSocket client. Parsing follows two patterns:
//   request line  ^(GET|POST|PUT|DELETE|OPTIONS) (.+) HTTP/([0-9.]+)   (method, URI, version)
//   header line   ([A-Za-z0-9-]+): ?([^\n^\r]+)                         (name, value), anywhere
// with every capture trimmed. They are matched by hand rather than with std::regex, whose
// recursive matcher can exhaust the stack on one long line; tests hold the two to the same results.
// Header names are case-insensitive (RFC 7230): a name repeated in any case is one header, and
// its first value and spelling are kept.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sprout {

// ASCII only, as HTTP's tokens are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// Orders header names regardless of case; finds by std::string_view as well.
struct HeaderNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

class RequestHeader {
  public:
    using Headers = std::map<std::string, std::string, HeaderNameLess>;

    // `text` is the request as received, decoded as UTF-8 (invalid bytes become U+FFFD).
    static RequestHeader Parse(std::string_view text);

    // Value of a header, named in any case, or nullptr when the request does not have it.
    const std::string* Find(std::string_view name) const;

    std::string method;
    std::string uri;
    std::string version;
    Headers headers;
};

}  // namespace sprout
