// libFuzzer target: any byte string as a client's opening request. The hand-written parser must
// agree with the std::regex reference of its two patterns (on short inputs), and the handshake
// must reply exactly when it accepts. A crash, a sanitizer report or a failed check (a trap) is a
// finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "src/feed/RequestHeader.h"
#include "src/feed/WebSocketHandshake.h"
#include "src/feed/WebSocketUtf8.h"
#include "tests/src/feed/RegexRequestHeader.h"

namespace {

// std::regex recurses per character: longer inputs could exhaust the stack in the reference.
constexpr std::size_t kMaxReferenceSize = 512;

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

bool SameRequest(const sprout::RequestHeader& a, const sprout::RequestHeader& b) {
    return a.method == b.method && a.uri == b.uri && a.version == b.version &&
           a.headers == b.headers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that AddressSanitizer sees any read past the end.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto end = sprout::FindRequestEnd(text);
    Check(!end || *end <= text.size());
    const auto answer = sprout::AnswerHandshake(text);
    Check(answer.accepted == !answer.reply.empty());
    if (text.size() > kMaxReferenceSize)
        return 0;
    // The reference sees the text after UTF-8 replacement, as the parser does.
    std::string decoded = text;
    sprout::MakeValidUtf8(decoded);
    Check(SameRequest(sprout::RequestHeader::Parse(text),
                      sprout::testing::RegexRequestHeader(decoded)));
    return 0;
}
