// libFuzzer target: any byte string as the frames a client sends after its handshake. The frame
// reader must stay inside the bytes it was given, refuse lengths over its bound, and give valid
// UTF-8. A crash, a sanitizer report or a failed check (a trap) is a finding.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "src/feed/WebSocketDataFrame.h"
#include "src/feed/WebSocketUtf8.h"

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

void ReadFrames(std::span<const std::uint8_t> bytes, std::size_t maxLength) {
    while (true) {
        const auto read = sprout::ReadDataFrame(bytes, maxLength);
        if (read.status == sprout::WebSocketFrameStatus::TooLarge) {
            Check(read.declaredLength > maxLength);
            return;
        }
        if (read.status == sprout::WebSocketFrameStatus::Incomplete) {
            Check(read.size > bytes.size());
            return;
        }
        Check(read.size <= bytes.size() && read.frame.data.size() == read.size);
        Check(read.frame.length <= maxLength);
        std::string text = sprout::DecodeText(read.frame);
        Check(text.empty() == (!read.frame.mask || read.frame.length == 0));
        const std::string again = text;
        sprout::MakeValidUtf8(text);
        Check(text == again);
        bytes = bytes.subspan(read.size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so that AddressSanitizer sees any read past the end.
    const std::vector<std::uint8_t> bytes(data, data + size);
    // The first byte picks the bound, so that lengths near it are reached.
    const std::size_t maxLength = size ? std::size_t{1} << (bytes[0] % 21) : 125;
    ReadFrames(bytes, maxLength);
    return 0;
}
