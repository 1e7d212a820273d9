#include "src/feed/RequestHeader.h"

#include <algorithm>

#include "src/feed/WebSocketUtf8.h"

namespace sprout {

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string Trimmed(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsValueChar(char c) {
    return c != '\n' && c != '^' && c != '\r';
}

bool IsVersionChar(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

// ^(GET|POST|PUT|DELETE|OPTIONS) (.+) HTTP/([0-9.]+): `.` stops at '\n', and the greedy URI
// ends at the last " HTTP/<version char>" of the first line.
void ParseRequestLine(std::string_view text, RequestHeader& request) {
    static constexpr std::string_view kMethods[] = {"GET", "POST", "PUT", "DELETE", "OPTIONS"};
    std::string_view method;
    for (std::string_view m : kMethods) {
        if (text.size() > m.size() && text.substr(0, m.size()) == m && text[m.size()] == ' ') {
            method = m;
            break;
        }
    }
    if (method.empty())
        return;
    const std::size_t uriBegin = method.size() + 1;
    const std::size_t lineEnd = std::min(text.find('\n', uriBegin), text.size());
    constexpr std::string_view kHttp = " HTTP/";
    for (std::size_t uriEnd = lineEnd; uriEnd-- > uriBegin + 1;) {
        const std::size_t versionBegin = uriEnd + kHttp.size();
        if (versionBegin >= text.size() || text.substr(uriEnd, kHttp.size()) != kHttp ||
            !IsVersionChar(text[versionBegin]))
            continue;
        std::size_t versionEnd = versionBegin;
        while (versionEnd < text.size() && IsVersionChar(text[versionEnd]))
            ++versionEnd;
        request.method = std::string(method);
        request.uri = Trimmed(text.substr(uriBegin, uriEnd - uriBegin));
        request.version = Trimmed(text.substr(versionBegin, versionEnd - versionBegin));
        return;
    }
}

// Every match of ([A-Za-z0-9-]+): ?([^\n^\r]+), scanning on from the end of the last one. A run of
// name characters can only match as a whole (':' must follow its last character), and the value
// is the longest run of value characters after the colon (a leading space is trimmed anyway).
void ParseHeaderLines(std::string_view text, RequestHeader& request) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        if (!IsNameChar(text[i])) {
            ++i;
            continue;
        }
        const std::size_t nameBegin = i;
        while (i < n && IsNameChar(text[i]))
            ++i;
        const std::size_t nameEnd = i;
        if (i >= n || text[i] != ':')
            continue;
        const std::size_t valueBegin = i + 1;
        std::size_t valueEnd = valueBegin;
        while (valueEnd < n && IsValueChar(text[valueEnd]))
            ++valueEnd;
        if (valueEnd == valueBegin)
            continue;  // the scan goes on at the colon, which cannot start a match
        request.headers.try_emplace(Trimmed(text.substr(nameBegin, nameEnd - nameBegin)),
                                    Trimmed(text.substr(valueBegin, valueEnd - valueBegin)));
        i = valueEnd;
    }
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

bool HeaderNameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return LowerAscii(x) < LowerAscii(y);
    });
}

RequestHeader RequestHeader::Parse(std::string_view text) {
    std::string decoded(text);
    MakeValidUtf8(decoded);
    RequestHeader request;
    ParseRequestLine(decoded, request);
    ParseHeaderLines(decoded, request);
    return request;
}

const std::string* RequestHeader::Find(std::string_view name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? nullptr : &it->second;
}

}  // namespace sprout
