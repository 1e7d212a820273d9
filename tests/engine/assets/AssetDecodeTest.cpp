// The decoders of each asset kind, on files the tests write: PNGs from libpng, WAVs assembled
// here, an MP3 from ffmpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/AssetError.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BytesAsset.h"
#include "engine/assets/PrefabAsset.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "tests/engine/assets/AssetFixtures.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

using sprout::testing::TempFolder;

// Copies by the string's length, so Bytes("") gives an empty vector. A literal is first turned
// into a std::string and so ends at its first NUL; input with embedded zeros has to be written as
// a byte list instead.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Runs `decode` and returns the AssetError's message; fails the test when nothing is thrown.
template <class Decode>
std::string ErrorOf(const std::string& address, Decode decode) {
    try {
        decode();
    } catch (const AssetError& e) {
        // EXPECT rather than ASSERT: a wrong address is recorded as a failure, and the message
        // still goes back for the caller to check. Exceptions of other types are not caught here
        // and end the test.
        EXPECT_EQ(e.Address(), address);
        return e.what();
    }
    // The empty string returned after this failure makes a caller's search for a reason fail as
    // well.
    ADD_FAILURE() << "no AssetError for " << address;
    return {};
}

std::vector<std::uint8_t> Pixels(const Texture& texture) {
    return texture.rgba;
}

TEST(AssetDecodeTest, SpriteKeepsRgbaPixelsAndAlpha) {
    // 3×2, rows top to bottom: red, green, blue / half-transparent white, clear, opaque black.
    std::vector<std::uint8_t> rgba = {255, 0,   0,   255, 0, 255, 0, 255, 0, 0, 255, 255,
                                      255, 255, 255, 128, 9, 8,   7, 0,   0, 0, 0,   255};
    auto png = test::EncodePng(3, 2, PNG_FORMAT_RGBA, rgba);
    // Colour type 6 shows that the writer really stored RGBA, so the comparison below covers the
    // path that needs no conversion.
    ASSERT_EQ(test::PngColourType(png), 6);
    Sprite sprite = Sprite::Decode("Assets/UI/bg01.png", png);
    EXPECT_EQ(sprite.address, "Assets/UI/bg01.png");
    EXPECT_EQ(sprite.name, "bg01");
    ASSERT_EQ(sprite.texture.width, 3);
    ASSERT_EQ(sprite.texture.height, 2);
    EXPECT_EQ(Pixels(sprite.texture), rgba);
    // Pixel takes x, then y: (0, 1) is the first pixel of the second row, bytes 12 to 15 of the
    // input. Premultiplying by alpha 128 would have turned its red from 255 into 128.
    const std::uint8_t* halfWhite = sprite.texture.Pixel(0, 1);
    EXPECT_EQ(halfWhite[3], 128);  // not premultiplied
    EXPECT_EQ(halfWhite[0], 255);
}

TEST(AssetDecodeTest, SpriteConvertsGreyAndPaletteToRgba) {
    // Each grey byte must spread over three channels and gain full alpha: 64 becomes 64, 64, 64,
    // 255.
    auto grey = test::EncodePng(2, 2, PNG_FORMAT_GRAY, {0, 64, 200, 255});
    ASSERT_EQ(test::PngColourType(grey), 0);
    EXPECT_EQ(Pixels(Sprite::Decode("g.png", grey).texture),
              (std::vector<std::uint8_t>{0, 0, 0, 255, 64, 64, 64, 255, 200, 200, 200, 255, 255,
                                         255, 255, 255}));

    // Three RGBA entries: 0 is opaque, 1 is fully transparent and 2 has alpha 77. Through the
    // indices {2, 0, 1, 0} the first pixel should come back as 1, 2, 3, 77.
    std::vector<std::uint8_t> colormap = {10, 20, 30, 255, 200, 100, 50, 0, 1, 2, 3, 77};
    auto palette = test::EncodePng(4, 1, PNG_FORMAT_RGBA_COLORMAP, {2, 0, 1, 0}, colormap);
    ASSERT_EQ(test::PngColourType(palette), 3);
    Texture texture = Sprite::Decode("p.png", palette).texture;
    ASSERT_EQ(texture.width, 4);
    ASSERT_EQ(texture.height, 1);
    // Must stay equal to the indices given to EncodePng above, as the expected colours are looked
    // up through it.
    const std::vector<int> indices = {2, 0, 1, 0};
    for (int x = 0; x < 4; ++x) {
        const std::uint8_t* pixel = texture.Pixel(x, 0);
        // Entries are four bytes wide, so index 2 starts at byte 8 of the colormap.
        const std::uint8_t* entry = colormap.data() + indices[x] * 4;
        // A fully transparent entry's colour is not kept by every writer; its alpha is.
        int channels = entry[3] == 0 ? 0 : 3;
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ(pixel[c], entry[c]) << "pixel " << x << " channel " << c;
        EXPECT_EQ(pixel[3], entry[3]) << "pixel " << x;
    }
}

TEST(AssetDecodeTest, SpriteRefusesWhatIsNotAPng) {
    auto png = test::EncodePng(3, 2, PNG_FORMAT_RGBA, std::vector<std::uint8_t>(24, 7));
    // The signature takes 8 bytes and the IHDR chunk 25, so a cut at 40 leaves a valid header and
    // breaks off inside the header of the next chunk. The size is readable but there are no
    // pixels.
    std::vector<std::uint8_t> truncated(png.begin(), png.begin() + 40);
    std::vector<std::uint8_t> corrupt = png;
    const std::string idat = "IDAT";
    auto chunk = std::search(corrupt.begin(), corrupt.end(), idat.begin(), idat.end());
    // Has to be an ASSERT: without a match, chunk would be the end iterator and the write below
    // would go out of bounds.
    ASSERT_NE(chunk, corrupt.end());
    // chunk points at the 'I' of the type name, so the data starts at chunk + 4 and this flips the
    // third data byte, just after the two-byte zlib header.
    chunk[6] ^= 0xFF;  // inside the compressed pixels: their CRC no longer holds
    // Wrong signature, no bytes at all, a file that stops early, and a complete file with damaged
    // data: each must end in an AssetError.
    for (const auto& bytes : {Bytes("GIF89a not a png at all"), Bytes(""), truncated, corrupt}) {
        std::string message =
            ErrorOf("Assets/bad.png", [&] { Sprite::Decode("Assets/bad.png", bytes); });
        EXPECT_NE(message.find("Assets/bad.png"), std::string::npos) << message;
    }
}

// One WAV file and what it should decode to. The label also becomes the file name, so it doubles
// as the expected clip name; samples are interleaved by channel.
struct WavCase {
    std::string label;
    std::vector<std::uint8_t> file;
    int channels;
    int frequency;
    std::vector<float> samples;
};

// Signed formats are divided by their negative limit, so the lowest value is exactly -1 and the
// highest falls just short of 1. In 24 bits, the little-endian bytes 00 00 40 are 4194304, and
// 4194304 / 8388608 = 0.5. Eight-bit samples are unsigned around 128: (192 - 128) / 128 = 0.5 and
// 0 gives -1.
std::vector<WavCase> WavCases() {
    return {
        {"Pcm16Stereo",
         test::EncodeWav(1, 2, 22050, 16, test::Pcm16({0, 16384, -32768, 32767, -16384, 1})),
         2,
         22050,
         {0.0f, 0.5f, -1.0f, 32767 / 32768.0f, -0.5f, 1 / 32768.0f}},
        {"Float32Mono",
         test::EncodeWav(3, 1, 48000, 32, test::Float32({0.25f, -0.75f, 1.0f})),
         1,
         48000,
         {0.25f, -0.75f, 1.0f}},
        {"Pcm24Mono",
         test::EncodeWav(1, 1, 8000, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF}),
         1,
         8000,
         {0.5f, -1.0f, -1 / 8388608.0f}},
        {"Pcm8Mono",
         test::EncodeWav(1, 1, 11025, 8, {128, 0, 192, 0}),
         1,
         11025,
         {0.0f, -1.0f, 0.5f, -1.0f}},
    };
}

TEST(AssetDecodeTest, WavDecodesToInterleavedFloats) {
    for (const WavCase& c : WavCases()) {
        SCOPED_TRACE(c.label);
        AudioClip clip = AudioClip::Decode("Assets/Audio/" + c.label + ".wav", c.file);
        EXPECT_EQ(clip.name, c.label);
        EXPECT_EQ(clip.channels, c.channels);
        EXPECT_EQ(clip.frequency, c.frequency);
        // Compared without tolerance, which works because each expected value has an exact float
        // representation.
        EXPECT_EQ(clip.samples, c.samples);
        // A frame is one sample for each channel: the stereo case has 6 samples, so 3 frames.
        EXPECT_EQ(clip.Frames(), c.samples.size() / c.channels);
        EXPECT_DOUBLE_EQ(clip.Length(), static_cast<double>(clip.Frames()) / c.frequency);
    }
}

TEST(AssetDecodeTest, AudioRefusesMalformedFiles) {
    auto good = test::EncodeWav(1, 1, 8000, 16, test::Pcm16({1, 2, 3}));
    // Three 16-bit samples take 6 bytes and the chunk's name and size 8. The fmt chunk before them
    // stays whole, so only the missing data can be the cause of the error.
    std::vector<std::uint8_t> noData(good.begin(), good.end() - 6 - 8);  // cut the data chunk
    // The label is passed as the address too, and reason is a part of the message that must
    // appear, not the whole text.
    struct Case {
        std::string label;
        std::vector<std::uint8_t> bytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"NoDataChunk", noData, "no data chunk"},
        {"Pcm12Bits", test::EncodeWav(1, 1, 8000, 12, {0, 0}), "unsupported WAV encoding"},
        {"Float64", test::EncodeWav(3, 1, 8000, 64, std::vector<std::uint8_t>(8)),
         "unsupported WAV encoding"},
        {"NoChannels", test::EncodeWav(1, 0, 8000, 16, {}), "no channels"},
        {"Text", Bytes("this is not audio, neither WAV nor MP3"), "not an MP3 or WAV"},
        {"Empty", {}, "not an MP3 or WAV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string message = ErrorOf(c.label, [&] { AudioClip::Decode(c.label, c.bytes); });
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

TEST(AssetDecodeTest, Mp3DecodesHalfASecondOfSine) {
    TempFolder folder;
    auto path = folder.Path() / "sine.mp3";
    if (!test::EncodeSineMp3(path))
        GTEST_SKIP() << "ffmpeg is not installed";
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    AudioClip clip = AudioClip::Decode("Assets/Voice/sine.mp3", bytes);
    EXPECT_EQ(clip.channels, 1);
    EXPECT_GT(clip.frequency, 0);
    // MP3 audio is stored in whole frames, 1152 samples or about 26 ms at 44.1 kHz, so a margin of
    // 10 ms leaves no room for an extra frame of padding.
    EXPECT_NEAR(clip.Length(), 0.5, 0.01);
    // A 440 Hz sine crosses zero 880 times a second; ffmpeg's default amplitude is 1/8.
    int crossings = 0;
    double energy = 0;
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        energy += clip.samples[i] * clip.samples[i];
        // Zero counts as not negative, so a sample that lands exactly on zero between two signs
        // adds one crossing, not two.
        if (i > 0 && (clip.samples[i - 1] < 0) != (clip.samples[i] < 0))
            ++crossings;
    }
    double rms = std::sqrt(energy / static_cast<double>(clip.samples.size()));
    // The RMS of a sine is its amplitude over the square root of 2, here about 0.088. A clip with
    // the wrong scale fails here, one with the wrong pitch fails the crossing count below.
    EXPECT_NEAR(rms, 0.125 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(crossings, 440, 20);
}

TEST(AssetDecodeTest, PrefabKeepsMemberOrderAndNamesBadJson) {
    PrefabAsset prefab = PrefabAsset::Decode(
        "Assets/Prefabs/Panel.json",
        Bytes(R"({"name":"Panel","z":1,"a":2,"children":[{"name":"Button"}]})"));
    EXPECT_EQ(prefab.name, "Panel");
    std::vector<std::string> keys;
    for (const auto& [key, value] : prefab.document.items())
        keys.push_back(key);
    // "z" is placed before "a" on purpose: an object that sorts its keys would give a, children,
    // name, z.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "z", "a", "children"}));
    EXPECT_EQ(prefab.document["children"][0]["name"], "Button");

    std::string message = ErrorOf("Assets/Prefabs/Broken.json", [] {
        PrefabAsset::Decode("Assets/Prefabs/Broken.json", Bytes(R"({"name": )"));
    });
    EXPECT_NE(message.find("not a JSON prefab"), std::string::npos) << message;
}

TEST(AssetDecodeTest, TextDropsTheByteOrderMarkAndBytesStayAsTheyAre) {
    // The last hex escape ends at 'h' only because 'h' is not a hex digit; text starting with a to
    // f would be drawn into the escape.
    EXPECT_EQ(TextAsset::Decode("a.txt", Bytes("\xEF\xBB\xBFhello\n")).text, "hello\n");
    EXPECT_EQ(TextAsset::Decode("a.txt", Bytes("plain")).text, "plain");
    // Starts with the same three mark bytes that TextAsset drops, and holds a zero, so neither
    // trimming nor stopping at a NUL would go unnoticed.
    std::vector<std::uint8_t> raw = {0xEF, 0xBB, 0xBF, 0, 1, 255};
    EXPECT_EQ(BytesAsset::Decode("Assets/raw.bytes", raw).bytes, raw);
    EXPECT_EQ(BytesAsset::Decode("Assets/raw.bytes", raw).name, "raw");
}

}  // namespace
}  // namespace engine
