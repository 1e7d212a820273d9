/*
 * Encodes small generated textures with JpegEncoder or EncodeJpeg, decodes the bytes again with
 * TurboJPEG and measures how far each channel has moved from the flattened source. Decode and
 * MeanAbsoluteError do this for the quality and alpha tests; Flattened computes the colour that a
 * pixel with alpha should have had before compression. The other tests look at the result itself:
 * error text and log lines for refused pictures, the clamped quality, the file's markers and
 * header, and equal bytes from an encoder used again.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/media/picture/JpegEncoder.h"

namespace engine::media {
namespace {

// Holds tightly packed RGB, three bytes a pixel. The defaults stand for a picture whose header
// could not be read.
struct Decoded {
    int width = 0;
    int height = 0;
    int subsampling = -1;
    std::vector<std::uint8_t> rgb;
};

// Decodes with TurboJPEG's decompressor, independent of the encoder's code.
Decoded Decode(const std::vector<std::uint8_t>& jpeg) {
    // The deleter frees the decompressor on the early return as well as at the end.
    std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    Decoded out;
    int colourspace = 0;
    if (tjDecompressHeader3(handle.get(), jpeg.data(), jpeg.size(), &out.width, &out.height,
                            &out.subsampling, &colourspace) != 0) {
        ADD_FAILURE() << "header: " << tjGetErrorStr2(handle.get());
        // The zero size differs from that of the source picture, so MeanAbsoluteError stops before
        // it indexes the empty pixels.
        return {};
    }
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    // A pitch of 0 means rows of width * 3 bytes without padding, the layout MeanAbsoluteError
    // indexes. The accurate DCT keeps the decoder's own rounding small, so the measured error is
    // mostly the encoder's.
    if (tjDecompress2(handle.get(), jpeg.data(), jpeg.size(), out.rgb.data(), out.width, 0,
                      out.height, TJPF_RGB, TJFLAG_ACCURATEDCT) != 0)
        ADD_FAILURE() << "decode: " << tjGetErrorStr2(handle.get());
    return out;
}

// A drawing-like picture: a smooth background, thick dark bars and a thin coloured line; opaque.
// Sides that are not multiples of 16 exercise the partial blocks at the edges.
Texture Drawing(int width = 150, int height = 100) {
    Texture t(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = t.Pixel(x, y);
            // Integer division keeps the gradients within a byte: at x = 149 of 150 red is 200 +
            // 54 = 254, and at y = 99 of 100 green is 180 + 74 = 254.
            p[0] = static_cast<std::uint8_t>(200 + 55 * x / width);
            p[1] = static_cast<std::uint8_t>(180 + 75 * y / height);
            p[2] = 230;
            p[3] = 255;
            // Bars are 10 pixels wide and repeat every 40: columns 0-9, 40-49 and so on, in rows
            // 21 to 79. A picture 20 rows high or less therefore has none.
            if ((x / 10) % 4 == 0 && y > 20 && y < 80)
                p[0] = p[1] = p[2] = 20;
            // Drawn after the bars so that the line crosses them unbroken; its sharp red edges are
            // what chroma subsampling blurs.
            if (y == x / 2)
                p[0] = 250, p[1] = 30, p[2] = 30;
        }
    }
    return t;
}

// The expected RGB of one pixel after flattening, in double precision.
struct Expected {
    double rgb[3];
};
// The two alpha modes part ways below 255. Black with alpha 128 over white becomes 255 * (1 - 128
// / 255) = 127 when composited, but plain white under OpaqueOnly. The background's own alpha plays
// no part.
Expected Flattened(const std::uint8_t* p, const JpegOptions& o) {
    const double bg[3] = {o.background.r * 255.0, o.background.g * 255.0, o.background.b * 255.0};
    const double a = p[3] / 255.0;
    Expected e{};
    for (int c = 0; c < 3; ++c) {
        if (o.alpha == JpegOptions::Alpha::OpaqueOnly)
            e.rgb[c] = p[3] == 255 ? p[c] : bg[c];
        else
            e.rgb[c] = p[c] * a + bg[c] * (1 - a);
    }
    return e;
}

struct ChannelError {
    double mean[3] = {0, 0, 0};
    // Taking the largest channel keeps a shift in one colour from being averaged away by the other
    // two.
    double Worst() const { return std::max({mean[0], mean[1], mean[2]}); }
};

// Compares with the flattened source, not the raw texture, since JPEG carries no alpha. The
// options must be those the picture was encoded with, or the expected background is wrong.
ChannelError MeanAbsoluteError(const Texture& picture, const Decoded& decoded,
                               const JpegOptions& options) {
    ChannelError error;
    EXPECT_EQ(decoded.width, picture.width);
    EXPECT_EQ(decoded.height, picture.height);
    // Indexing with the source's size would run past a smaller decoded picture. The huge error
    // makes the caller's bounds fail too.
    if (decoded.width != picture.width || decoded.height != picture.height)
        return {{1e9, 1e9, 1e9}};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Expected e = Flattened(picture.Pixel(x, y), options);
            const std::uint8_t* d = &decoded.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
            for (int c = 0; c < 3; ++c)
                error.mean[c] += std::fabs(d[c] - e.rgb[c]);
        }
    }
    for (double& m : error.mean)
        m /= static_cast<double>(picture.width) * picture.height;
    return error;
}

TEST(JpegEncoder, RoundTripErrorFallsAsQualityRises) {
    const Texture drawing = Drawing();
    // Listed in rising quality, because each case is compared with the one before it: the error
    // must shrink and the file must grow.
    const struct {
        int quality;
        double maxError;  // mean absolute error per channel, 0..255
    } cases[] = {{10, 15}, {50, 6}, {80, 4.5}, {90, 3.5}, {100, 3}};
    JpegEncoder encoder;
    // Starting values that the first case passes whatever it measures.
    double previousError = 1e9;
    size_t previousSize = 0;
    double errorAt10 = 0, errorAt90 = 0;
    for (const auto& c : cases) {
        JpegOptions options;
        options.quality = c.quality;
        const JpegResult result = encoder.Encode(drawing, options);
        ASSERT_TRUE(result.Ok()) << result.error;
        const ChannelError error = MeanAbsoluteError(drawing, Decode(result.bytes), options);
        SCOPED_TRACE("quality " + std::to_string(c.quality));
        for (double m : error.mean)
            EXPECT_LT(m, c.maxError);
        EXPECT_LT(error.Worst(), previousError);
        EXPECT_GT(result.bytes.size(), previousSize);
        previousError = error.Worst();
        previousSize = result.bytes.size();
        if (c.quality == 10)
            errorAt10 = error.Worst();
        if (c.quality == 90)
            errorAt90 = error.Worst();
    }
    // The limits in the table alone could be met by an encoder that ignores quality. The ratio
    // demands a real spread: an error of 2 at quality 90 requires more than 5 at quality 10.
    EXPECT_GT(errorAt10, 2.5 * errorAt90);

    // Without chroma subsampling the thin red line keeps its colour: less error at the same
    // quality.
    JpegOptions full;
    full.quality = 90;
    full.fullChroma = true;
    const JpegResult sharp = encoder.Encode(drawing, full);
    ASSERT_TRUE(sharp.Ok()) << sharp.error;
    const ChannelError sharpError = MeanAbsoluteError(drawing, Decode(sharp.bytes), full);
    EXPECT_LT(sharpError.Worst(), errorAt90);
    EXPECT_LT(sharpError.Worst(), 1.5);
}

TEST(JpegEncoder, PutsTranslucentPixelsOverTheBackground) {
    // Black and coloured pixels with alpha rising from 0 (left) to 255 (right): a drawing on a
    // transparent canvas. Quality 100 without chroma subsampling, so the flattening dominates.
    Texture picture(128, 64);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t* p = picture.Pixel(x, y);
            const bool black = y < 32;
            p[0] = black ? 0 : 40;
            p[1] = black ? 0 : 90;
            p[2] = black ? 0 : 200;
            // Column 64 gets 64 * 255 / 127 = 128, and only the last column reaches 255. Under
            // OpaqueOnly every other column must therefore turn into background.
            p[3] = static_cast<std::uint8_t>(x * 255 / (picture.width - 1));
        }
    }
    Texture transparent(64, 48);  // all zero: transparent black
    // The cases point at the two textures above, which must outlive the loop. One background has
    // alpha 0 and is still expected to show at full strength.
    const struct {
        const char* name;
        const Texture* picture;
        ui::Color background;
        JpegOptions::Alpha alpha;
    } cases[] = {
        {"transparent over white", &transparent, {1, 1, 1, 1}, JpegOptions::Alpha::Composite},
        {"transparent over a colour",
         &transparent,
         {0.2f, 0.4f, 0.6f, 1},
         JpegOptions::Alpha::Composite},
        {"alpha ramp over white", &picture, {1, 1, 1, 1}, JpegOptions::Alpha::Composite},
        {"alpha ramp over a colour",
         &picture,
         {0.9f, 0.1f, 0.5f, 0},
         JpegOptions::Alpha::Composite},
        {"alpha ramp, opaque only", &picture, {1, 1, 1, 1}, JpegOptions::Alpha::OpaqueOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JpegOptions options;
        options.quality = 100;
        options.fullChroma = true;
        options.background = c.background;
        options.alpha = c.alpha;
        const JpegResult result = EncodeJpeg(*c.picture, options);
        ASSERT_TRUE(result.Ok()) << result.error;
        const ChannelError error = MeanAbsoluteError(*c.picture, Decode(result.bytes), options);
        for (double m : error.mean)
            EXPECT_LT(m, 1.5);
    }
}

TEST(JpegEncoder, RefusesPicturesItCannotEncode) {
    // A 3 x 3 RGBA picture needs 36 bytes; only 10 are given, so the size and the data disagree.
    Texture mismatched;
    mismatched.width = 3;
    mismatched.height = 3;
    mismatched.rgba.resize(10);
    const struct {
        const char* name;
        Texture picture;
        const char* fragment;
    } cases[] = {
        {"default texture", Texture(), "empty"},
        {"no columns", Texture(0, 5), "empty"},
        {"no rows", Texture(5, 0), "empty"},
        {"bytes do not match the size", mismatched, "holds 10 bytes"},
        {"wider than JPEG allows", Texture(70000, 1), "at most 65535"},
    };
    JpegEncoder encoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture for each case makes the count of exactly one line apply to that refusal alone.
        log::ScopedLogCapture capture;
        const JpegResult result = encoder.Encode(c.picture);
        EXPECT_FALSE(result.Ok());
        EXPECT_TRUE(result.bytes.empty());
        EXPECT_NE(result.error.find(c.fragment), std::string::npos) << result.error;
        const auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, log::Level::Error);
        EXPECT_NE(lines[0].text.find(c.fragment), std::string::npos) << lines[0].text;
    }
    // The encoder still works after refusals.
    EXPECT_TRUE(encoder.Encode(Drawing()).Ok());
}

TEST(JpegEncoder, ClampsQualityOutOfRangeWithAWarning) {
    const Texture drawing = Drawing(40, 30);
    // Pairs an out-of-range quality with the nearest end of 1..100. Equal bytes from both show
    // that the clamped value is the one really used.
    const struct {
        int asked;
        int used;
    } cases[] = {{0, 1}, {-5, 1}, {101, 100}, {250, 100}};
    JpegEncoder encoder;
    for (const auto& c : cases) {
        SCOPED_TRACE("quality " + std::to_string(c.asked));
        JpegOptions asked, used;
        asked.quality = c.asked;
        used.quality = c.used;
        log::ScopedLogCapture capture;
        const JpegResult clamped = encoder.Encode(drawing, asked);
        ASSERT_TRUE(clamped.Ok()) << clamped.error;
        EXPECT_EQ(capture.Count("quality " + std::to_string(c.asked) + " is outside 1..100"), 1u);
        EXPECT_EQ(clamped.bytes, encoder.Encode(drawing, used).bytes);
    }
    // The default quality lies in range, so an ordinary encode must log nothing.
    log::ScopedLogCapture capture;
    EXPECT_TRUE(encoder.Encode(drawing).Ok());
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(JpegEncoder, WritesACompleteFileOfThePictureSize) {
    const struct {
        bool fullChroma;
        int subsampling;
    } cases[] = {{false, TJSAMP_420}, {true, TJSAMP_444}};
    for (const auto& c : cases) {
        JpegOptions options;
        options.fullChroma = c.fullChroma;
        // Neither 33 nor 17 is a multiple of 8 or 16, so the encoder has to pad its blocks; the
        // header must still give the true size, not the padded one.
        const JpegResult result = EncodeJpeg(Drawing(33, 17), options);
        ASSERT_TRUE(result.Ok()) << result.error;
        // Guards the indexing of the first and last two bytes below.
        ASSERT_GE(result.bytes.size(), 4u);
        EXPECT_EQ(result.bytes[0], 0xFF);  // start of image
        EXPECT_EQ(result.bytes[1], 0xD8);
        EXPECT_EQ(result.bytes[result.bytes.size() - 2], 0xFF);  // end of image
        EXPECT_EQ(result.bytes.back(), 0xD9);
        const Decoded decoded = Decode(result.bytes);
        EXPECT_EQ(decoded.width, 33);
        EXPECT_EQ(decoded.height, 17);
        EXPECT_EQ(decoded.subsampling, c.subsampling);
    }
}

// A small picture between two encodes of the large one would reveal buffers or settings left over
// from the previous call. The comparison with EncodeJpeg ties the reused encoder to the one-shot
// function.
TEST(JpegEncoder, GivesTheSameBytesWhenReusedAcrossSizes) {
    const Texture large = Drawing(150, 100);
    const Texture small = Drawing(20, 10);
    JpegEncoder encoder;
    const JpegResult first = encoder.Encode(large);
    const JpegResult other = encoder.Encode(small);
    const JpegResult again = encoder.Encode(large);
    ASSERT_TRUE(first.Ok() && other.Ok() && again.Ok());
    EXPECT_EQ(first.bytes, again.bytes);
    EXPECT_EQ(first.bytes, EncodeJpeg(large).bytes);
    EXPECT_EQ(Decode(other.bytes).width, 20);
}

}  // namespace
}  // namespace engine::media
