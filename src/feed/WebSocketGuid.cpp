/*
 * Makes ids by drawing two 64-bit numbers from a generator seeded once per object, fixing the
 * version and variant bits, and writing them as hex between dashes.
 */
#include "src/feed/WebSocketGuid.h"

namespace sprout {

WebSocketGuid::WebSocketGuid() {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    random_.seed(seed);
}

std::string WebSocketGuid::Next() {
    std::string text;
    Next(text);
    return text;
}

void WebSocketGuid::Next(std::string& text) {
    std::uint64_t high = random_();
    std::uint64_t low = random_();
    high = (high & ~0xF000ull) | 0x4000ull;                // version 4
    // The top two bits become 10, so the digit at index 19 is 8, 9, a or b.
    low = (low & ~(0xC000ull << 48)) | (0x8000ull << 48);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    text.assign(36, '-');
    std::size_t at = 0;
    // `at` carries over between calls: the first ends at 18, a dash the second then skips.
    auto put = [&](std::uint64_t bits, int nibbles) {
        for (int i = nibbles - 1; i >= 0; --i) {
            if (at == 8 || at == 13 || at == 18 || at == 23)
                ++at;
            text[at++] = kHex[(bits >> (4 * i)) & 0xF];
        }
    };
    put(high, 16);
    put(low, 16);
}

}  // namespace sprout
