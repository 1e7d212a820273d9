#include "src/feed/WebSocketDataFrame.h"

#include <gtest/gtest.h>

#include "src/feed/WebSocketUtf8.h"
#include "tests/src/feed/TestWebSocketClient.h"

namespace sprout {
namespace {

using testing::MakeFrame;

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Payload(std::size_t size) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(' ' + i % 95);
    return text;
}

// Each length form: where the key starts, the payload length, the frame's size, and the text; every
// shorter prefix of the frame is incomplete.
TEST(WebSocketDataFrame, ReadsEachLengthForm) {
    struct Case {
        std::size_t length;
        std::size_t offset;
    };
    const Case cases[] = {{0, 2},   {1, 2},     {125, 2},    {126, 4},
                          {200, 4}, {65535, 4}, {65536, 10}, {70000, 10}};
    for (const Case& c : cases) {
        const std::string bytes = MakeFrame(1, Payload(c.length)) + "next";
        const auto read = ReadDataFrame(Bytes(bytes), 1 << 20);
        ASSERT_EQ(read.status, WebSocketFrameStatus::Complete) << c.length;
        EXPECT_TRUE(read.frame.fin);
        EXPECT_TRUE(read.frame.mask);
        EXPECT_EQ(read.frame.opcode, 1);
        EXPECT_EQ(read.frame.offset, c.offset);
        EXPECT_EQ(read.frame.length, c.length);
        EXPECT_EQ(read.size, bytes.size() - 4);
        EXPECT_EQ(read.frame.data.size(), read.size);
        EXPECT_EQ(DecodeText(read.frame), Payload(c.length)) << c.length;
        for (std::size_t cut :
             {std::size_t{0}, std::size_t{1}, c.offset - 1, c.offset + 3, read.size - 1}) {
            const auto part = ReadDataFrame(Bytes(bytes).first(cut), 1 << 20);
            EXPECT_EQ(part.status, WebSocketFrameStatus::Incomplete) << c.length << " " << cut;
            EXPECT_GT(part.size, cut);  // it always asks for more than it has
        }
    }
}

TEST(WebSocketDataFrame, ReadsFlagsAndUnmaskedPayloads) {
    const std::string bytes = MakeFrame(9, "ping", false, false);
    const auto read = ReadDataFrame(Bytes(bytes), 100);
    ASSERT_EQ(read.status, WebSocketFrameStatus::Complete);
    EXPECT_FALSE(read.frame.fin);
    EXPECT_FALSE(read.frame.mask);
    EXPECT_EQ(read.frame.opcode, 9);
    EXPECT_EQ(read.frame.rsv, 0);
    EXPECT_EQ(read.size, 6u);
    EXPECT_EQ(DecodeText(read.frame), "");  // unmasked: no text
}

// The reserved bits sit between fin and the opcode, which they must not change.
TEST(WebSocketDataFrame, ReadsTheReservedBitsApartFromTheOpcode) {
    for (int rsv = 0; rsv < 8; ++rsv) {
        std::string bytes = MakeFrame(1, "x");
        bytes[0] = static_cast<char>(bytes[0] | rsv << 4);
        const auto read = ReadDataFrame(Bytes(bytes), 100);
        ASSERT_EQ(read.status, WebSocketFrameStatus::Complete);
        EXPECT_EQ(read.frame.rsv, rsv);
        EXPECT_TRUE(read.frame.fin);
        EXPECT_EQ(read.frame.opcode, 1);
    }
}

// The declared length is checked before anything is sized from it, in the 64-bit form before
// it is narrowed.
TEST(WebSocketDataFrame, RefusesLengthsOverTheBound) {
    struct Case {
        std::string header;
        std::uint64_t declared;
    };
    const Case cases[] = {
        {std::string("\x81\xfe\x03\xe9", 4), 1001},
        {std::string("\x81\xff\x00\x00\x00\x01\x00\x00\x00\x05", 10), (1ull << 32) + 5},
        {std::string("\x81\xff\xff\xff\xff\xff\xff\xff\xff\xff", 10), ~0ull},
        {std::string("\x81\x7f\x80\x00\x00\x00\x00\x00\x00\x00", 10), 1ull << 63},
    };
    for (const Case& c : cases) {
        const auto read = ReadDataFrame(Bytes(c.header), 1000);
        EXPECT_EQ(read.status, WebSocketFrameStatus::TooLarge) << c.declared;
        EXPECT_EQ(read.declaredLength, c.declared);
    }
    // No bound at all still refuses a length whose frame size would not fit in size_t.
    const auto unbounded = ReadDataFrame(Bytes(cases[2].header), SIZE_MAX);
    EXPECT_EQ(unbounded.status, WebSocketFrameStatus::TooLarge);
    const std::string atBound = MakeFrame(1, Payload(1000));
    EXPECT_EQ(ReadDataFrame(Bytes(atBound), 1000).status, WebSocketFrameStatus::Complete);
}

TEST(WebSocketDataFrame, DecodesUtf8AndReplacesInvalidSequences) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string bad = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"\xE5\xB7\xA6\xE8\x84\x9A \xF0\x9F\x91\x8D", "\xE5\xB7\xA6\xE8\x84\x9A \xF0\x9F\x91\x8D"},
        {"a\xFF"
         "b",
         "a" + bad + "b"},
        {"a\xE2\x82", "a" + bad},                     // cut short: one replacement
        {"\xC0\xAF", bad + bad},                      // overlong
        {"\xED\xA0\x80", bad + bad + bad},            // surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},  // past U+10FFFF
        {"\xE2\x28\xA1", bad + "(" + bad},
        {std::string(20, 'x') + "\x80", std::string(20, 'x') + bad},
    };
    // Decoding into a text reused from case to case, longer or shorter than the next.
    std::string reused = "left over from an earlier, longer message";
    for (const Case& c : cases) {
        std::string text = c.bytes;
        MakeValidUtf8(text);
        EXPECT_EQ(text, c.text);
        const std::string frame = MakeFrame(1, c.bytes);
        const WebSocketDataFrame read = ReadDataFrame(Bytes(frame), 100).frame;
        EXPECT_EQ(DecodeText(read), c.text);
        DecodeText(read, reused);
        EXPECT_EQ(reused, c.text);
    }
    const std::string unmasked = MakeFrame(1, "plain", false);
    DecodeText(ReadDataFrame(Bytes(unmasked), 100).frame, reused);
    EXPECT_EQ(reused, "");
}

}  // namespace
}  // namespace sprout
