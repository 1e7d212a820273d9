// The parsed opening request of a WebSocket client. Parsing follows two patterns:
//   request line  ^(GET|POST|PUT|DELETE|OPTIONS) (.+) HTTP/([0-9.]+)   (method, URI, version)
//   header line   ([A-Za-z0-9-]+): ?([^\n^\r]+)                         (name, value), anywhere
// with every capture trimmed. They are matched by hand rather than with std::regex, whose
// recursive matcher can exhaust the stack on one long line; tests hold the two to the same results.
// Header names are case-sensitive; when a name repeats, the first value is kept.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sprout {

class RequestHeader {
  public:
    // `text` is the request as received, decoded as UTF-8 (invalid bytes become U+FFFD).
    static RequestHeader Parse(std::string_view text);

    // Value of a header, or nullptr when the request does not have it.
    const std::string* Find(const std::string& name) const;

    std::string method;
    std::string uri;
    std::string version;
    std::map<std::string, std::string> headers;
};

}  // namespace sprout
