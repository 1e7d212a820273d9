// The request patterns run by std::regex: the reference the hand-written parser is held to (tests
// and the fuzzer; short inputs only, std::regex recurses per character). `.` is written as [^\n],
// its meaning in the patterns' own dialect, where only a line feed ends it.
#pragma once

#include <regex>
#include <string>

#include "src/feed/RequestHeader.h"

namespace sprout::testing {

inline std::string RegexTrimmed(const std::string& text) {
    const char* space = " \t\n\v\f\r";
    const auto begin = text.find_first_not_of(space);
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

inline RequestHeader RegexRequestHeader(const std::string& text) {
    static const std::regex line("^(GET|POST|PUT|DELETE|OPTIONS) ([^\\n]+) HTTP/([0-9.]+)");
    static const std::regex header("([A-Za-z0-9-]+): ?([^\\n^\\r]+)");
    RequestHeader request;
    std::smatch match;
    if (std::regex_search(text, match, line)) {
        request.method = RegexTrimmed(match[1]);
        request.uri = RegexTrimmed(match[2]);
        request.version = RegexTrimmed(match[3]);
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), header);
         it != std::sregex_iterator(); ++it)
        request.headers.try_emplace(RegexTrimmed((*it)[1]), RegexTrimmed((*it)[2]));
    return request;
}

}  // namespace sprout::testing
