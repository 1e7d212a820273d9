// The two text helpers of Utils: composite formatting and simplified-to-traditional conversion.
#include <gtest/gtest.h>
#include <opencc.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/ui/toolkit/Utils.h"

namespace sprout {
namespace {

// Code points in well-formed UTF-8.
size_t CodePoints(const std::string& text) {
    size_t count = 0;
    // Counts the bytes that are not continuation bytes (10xxxxxx), one for each character: "爱a" is
    // E7 88 B1 61 and gives 2. This holds only for well-formed text.
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

struct SeatCase {
    const char* name;
    std::string text;
    std::vector<std::string> seats;
    std::string expected;
};

TEST(UtilsSetSeatTest, ReplacesEachPlaceholder) {
    // Braces are read from left to right in pairs: in "{{{0}}}" the first two give "{", then {0}
    // gives "a", and the last two give "}". An inserted string is not scanned again, so "{1}" put
    // in for {0} stays as it is. Indexes are decimal numbers of any length, so {01} means 1 and
    // {10} means ten, and strings without a placeholder are ignored.
    const std::vector<SeatCase> cases = {
        {"no placeholder", "你好", {}, "你好"},
        {"empty text", "", {"a"}, ""},
        {"one", "第{0}关", {"1"}, "第1关"},
        {"in order", "{0}-{1}", {"a", "b"}, "a-b"},
        {"reordered", "{1}{0}", {"a", "b"}, "ba"},
        {"repeated", "{0}{0}", {"x"}, "xx"},
        {"unused strings", "{1}", {"a", "b", "c"}, "b"},
        {"two digits", "{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
        {"leading zero", "{01}", {"a", "b"}, "b"},
        {"empty string", "[{0}]", {""}, "[]"},
        {"braces in a string stay", "{0}", {"{1}"}, "{1}"},
        {"escaped open", "{{", {}, "{"},
        {"escaped close", "}}", {}, "}"},
        {"escaped placeholder", "{{0}}", {"a"}, "{0}"},
        {"escaped around a placeholder", "{{{0}}}", {"a"}, "{a}"},
        {"Chinese around", "玩家{0}获得{1}颗水晶", {"小明", "3"}, "玩家小明获得3颗水晶"},
    };
    for (const SeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utils::SetSeat(c.text, c.seats), c.expected);
    }
}

TEST(UtilsSetSeatTest, MalformedFormatsThrowNamingTheProblem) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> seats;
        std::string fragment;
    };
    // Positions are byte offsets from 0: in "{0}}" the placeholder takes bytes 0 to 2, so the
    // stray brace is at byte 3. The huge index does not fit into 64 bits and must count as out of
    // range, not wrap round to a small valid one. In "{{0}" the first two braces are an escape,
    // which leaves the last one without a partner.
    const std::vector<Case> cases = {
        {"index without a string", "{1}", {"a"}, "placeholder {1} has no string (1 given)"},
        {"no strings at all", "a{0}", {}, "at byte 1"},
        {"huge index", "{99999999999999999999999}", {"a"}, "has no string"},
        {"empty braces", "{}", {"a"}, "\"{}\" is not a placeholder"},
        {"name", "{name}", {"a"}, "\"{name}\" is not a placeholder"},
        {"alignment", "{0,5}", {"a"}, "\"{0,5}\" is not a placeholder"},
        {"format", "{0:D}", {"a"}, "is not a placeholder"},
        {"space", "{ 0}", {"a"}, "is not a placeholder"},
        {"negative", "{-1}", {"a"}, "is not a placeholder"},
        {"open never closed", "abc{0", {"a"}, "'{' is never closed"},
        {"lone close", "a}b", {}, "'}' without an opening '{'"},
        {"close after placeholder", "{0}}", {"a"}, "at byte 3"},
        {"half escape", "{{0}", {"a"}, "'}' without an opening '{'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Caught by hand so that the message can be examined; a missing exception is recorded and
        // the loop goes on to the next case.
        try {
            Utils::SetSeat(c.text, c.seats);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const std::invalid_argument& e) {
            std::string message = e.what();
            EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
            // The message must quote the whole format text, so that a bad string can be found
            // among many from the log alone.
            EXPECT_NE(message.find(c.text), std::string::npos) << "names the text: " << message;
        }
    }
}

TEST(UtilsJTToFTStringTest, ConvertsSimplifiedCharactersOneForOne) {
    struct Case {
        const char* name;
        std::string jt;
        std::string expected;
    };
    // Bytes that form no valid character must be copied as they are, without stopping the
    // conversion of what surrounds them. E7 88 is the start of 爱 (E7 88 B1) cut off before its
    // last byte, and C0 80 is an overlong form that UTF-8 forbids.
    const std::vector<Case> cases = {
        {"爱", "爱", "愛"},
        {"碍", "碍", "礙"},
        {"皑", "皑", "皚"},
        {"办", "办", "辦"},
        {"empty", "", ""},
        {"ASCII only", "Level 1 {0}!", "Level 1 {0}!"},
        {"already traditional", "愛礙皚辦", "愛礙皚辦"},
        {"shared characters", "我们的", "我們的"},
        {"a phrase", "开始游戏", "開始遊戲"},
        {"mixed with ASCII and emoji", "爱🙂a办\n😀", "愛🙂a辦\n😀"},
        {"Japanese kana pass", "かな爱", "かな愛"},
        {"invalid UTF-8 bytes pass", "\xFF爱\xC0\x80", "\xFF愛\xC0\x80"},
        {"truncated sequence passes", "爱\xE7\x88", "愛\xE7\x88"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utils::JTToFTString(c.jt), c.expected);
    }
}

TEST(UtilsJTToFTStringTest, KeepsTheLengthInCharacters) {
    // The last two texts hold characters beyond U+FFFF, four bytes each. The thumb with its skin
    // tone is two code points, and both must survive.
    const std::vector<std::string> texts = {
        "爱碍皑办",
        "简体中文转换为繁体中文",
        "Emoji 🙂👍🏽 and 汉字",
        "𠀀𪚥 rare planes",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Compares characters rather than bytes, since the conversion promises one for one in
        // characters and a replacement may be encoded in a different number of bytes.
        EXPECT_EQ(CodePoints(Utils::JTToFTString(text)), CodePoints(text));
    }
}

// OpenCC's own converter, character by character, is the independent reference: for a single
// character its phrase tables do not apply, so it gives the first candidate of its character table.
TEST(UtilsJTToFTStringTest, AgreesWithOpenCCCharacterByCharacter) {
    opencc_t converter = opencc_open("/usr/share/opencc/s2t.json");
    if (converter == reinterpret_cast<opencc_t>(-1))
        GTEST_SKIP() << "OpenCC's s2t configuration is not installed";
    std::unique_ptr<void, int (*)(opencc_t)> closer(converter, opencc_close);
    // Passed to OpenCC whole, this sentence would go through its phrase tables, which can choose
    // another candidate from the context. JTToFTString sees no context, so the expected text is
    // built from single characters.
    const std::string text = "这个游戏里的孩子们听见声音后说出数字，画图并回答问题：为什么？";
    std::string expected;
    // There is no step in the header: i advances by the byte length of the character just
    // converted, so it always stands on a lead byte.
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        while (i + length < text.size() &&
               (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
            ++length;
        // The length is needed because the pointer leads into the middle of the text, where no
        // terminator follows the character.
        char* converted = opencc_convert_utf8(converter, text.data() + i, length);
        ASSERT_NE(converted, nullptr);
        expected += converted;
        // The returned buffer belongs to OpenCC and must go back through its own free function,
        // after its text has been copied.
        opencc_convert_utf8_free(converted);
        i += length;
    }
    EXPECT_EQ(Utils::JTToFTString(text), expected);
}

}  // namespace
}  // namespace sprout
