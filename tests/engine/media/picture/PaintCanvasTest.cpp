/*
 * Draws on small canvases and reads the bytes back through Pixels(). A stroke goes in whole
 * through DrawStroke or step by step through BeginStroke, StrokeTo and EndStroke. Expected ink
 * comes from the Coverage distance reference, from the double-precision Over blend, or from pixels
 * chosen to lie clearly inside or outside the brush. The remaining tests cover what surrounds the
 * drawing: clearing in mid-stroke, the revision that tells of changed pixels, points and sizes
 * that cannot be used as given, and drawing without heap allocation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "StrokeReference.h"
#include "engine/core/Log.h"
#include "engine/media/picture/PaintCanvas.h"
#include "tests/support/alloc/AllocationCounter.h"

namespace engine::media {
namespace {

using ui::Color;
using ui::Vec2;

using test::Coverage;

// On a canvas that starts transparent, an opaque brush leaves its coverage in this byte: 0 for no
// ink, 255 for full ink.
int Alpha(const PaintCanvas& canvas, int x, int y) {
    return canvas.Pixels().Pixel(x, y)[3];
}

TEST(PaintCanvas, StrokeCoverageMatchesTheDistanceReference) {
    std::vector<Vec2> arc;
    // 25 points at steps of 0.25 radian reach 6 radians, a little short of the full circle, so the
    // two round ends stay apart.
    for (int i = 0; i <= 24; ++i)
        arc.push_back({50 + 30 * std::cos(i * 0.25f), 40 + 30 * std::sin(i * 0.25f)});
    const struct {
        const char* name;
        float width;
        std::vector<Vec2> points;
    } cases[] = {
        {"one-pixel dot", 1, {{20.5f, 20.5f}}},
        {"wide dot off the pixel grid", 9, {{20.3f, 17.8f}}},
        {"horizontal line", 12, {{10.5f, 30.5f}, {80.5f, 30.5f}}},
        {"thin diagonal off the grid", 3, {{5.2f, 7.9f}, {70.1f, 55.3f}}},
        {"zig-zag with sharp joins", 7, {{10, 10}, {60, 15}, {15, 30}, {70, 50}}},
        {"arc of short segments", 5, arc},
        {"partly off the canvas", 10, {{-20, 40}, {50, -10}, {120, 70}}},
        {"wider than the canvas is high", 100, {{30, 40}, {70, 40}}},
    };
    const Brush brushColour{0, {0.2f, 0.6f, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintCanvas canvas(100, 80);
        Brush brush = brushColour;
        brush.width = c.width;
        canvas.DrawStroke(c.points, brush);
        int worst = 0;
        for (int y = 0; y < canvas.Height(); ++y) {
            for (int x = 0; x < canvas.Width(); ++x) {
                // With an opaque brush on a transparent canvas, alpha is coverage alone, scaled to
                // a byte.
                const int expected =
                    static_cast<int>(std::lround(Coverage(x, y, c.points, c.width) * 255));
                const std::uint8_t* p = canvas.Pixels().Pixel(x, y);
                worst = std::max(worst, std::abs(p[3] - expected));
                if (p[3] > 0) {
                    // Pixels hold straight alpha: even a faint edge pixel keeps the brush's full
                    // colour, 0.2 * 255 = 51 and 0.6 * 255 = 153. Colour multiplied by coverage
                    // would fail here at the edges.
                    ASSERT_EQ(p[0], 51) << x << "," << y;
                    ASSERT_EQ(p[1], 153) << x << "," << y;
                    ASSERT_EQ(p[2], 255) << x << "," << y;
                }
            }
        }
        // Allows one step of a byte for rounding.
        EXPECT_LE(worst, 1);
    }
}

TEST(PaintCanvas, WidthAndRoundCapsBoundTheInk) {
    // A horizontal stroke through pixel centres, probed across it, beyond its ends and diagonally
    // past an end, where a square cap would still ink.
    for (const float width : {6.0f, 12.0f, 20.0f}) {
        SCOPED_TRACE("width " + std::to_string(width));
        PaintCanvas canvas(200, 100);
        const std::vector<Vec2> line{{50.5f, 50.5f}, {150.5f, 50.5f}};
        canvas.DrawStroke(line, Brush{width, {0, 0, 0, 1}});
        // The line runs through pixel centres, so a pixel k rows away is exactly k from it.
        // Distances r - 1 and r + 1 are clearly in and out; the pixel at r lies on the soft edge
        // and is not probed.
        const int r = static_cast<int>(width / 2);
        EXPECT_EQ(Alpha(canvas, 100, 50 - (r - 1)), 255);
        EXPECT_EQ(Alpha(canvas, 100, 50 + (r - 1)), 255);
        EXPECT_EQ(Alpha(canvas, 100, 50 - (r + 1)), 0);
        EXPECT_EQ(Alpha(canvas, 100, 50 + (r + 1)), 0);
        EXPECT_EQ(Alpha(canvas, 150 + (r - 1), 50), 255);
        EXPECT_EQ(Alpha(canvas, 150 + (r + 1), 50), 0);
        EXPECT_EQ(Alpha(canvas, 50 - (r - 1), 50), 255);
        EXPECT_EQ(Alpha(canvas, 50 - (r + 1), 50), 0);
        // Diagonal steps are sqrt(2) long. For width 12, r is 6: 3 steps reach 4.2, inside the
        // round cap, while 5 steps reach 7.1, outside it although both offsets are within 6.
        const int inside = static_cast<int>(std::floor((r - 1) / std::sqrt(2.0)));
        const int outside = static_cast<int>(std::ceil((r + 1) / std::sqrt(2.0)));
        ASSERT_LE(outside, r);  // inside a square cap
        EXPECT_EQ(Alpha(canvas, 150 + inside, 50 + inside), 255);
        EXPECT_EQ(Alpha(canvas, 150 + outside, 50 + outside), 0);
        EXPECT_EQ(Alpha(canvas, 50 - outside, 50 - outside), 0);
    }
}

TEST(PaintCanvas, OneFastMoveLeavesNoGap) {
    const struct {
        const char* name;
        Vec2 from, to;
    } cases[] = {
        {"diagonal", {10, 10}, {190, 190}},         {"horizontal", {3, 100}, {197, 100}},
        {"vertical", {100, 197}, {100, 3}},         {"steep", {20, 5}, {41, 195}},
        {"shallow, backwards", {195, 60}, {5, 83}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintCanvas canvas(200, 200);
        canvas.BeginStroke(c.from, Brush{4, {0, 0, 0, 1}});
        canvas.StrokeTo(c.to);
        canvas.EndStroke();
        // Every pixel the segment passes through is fully inked.
        for (float t = 0; t <= 1; t += 0.0005f) {
            const float x = c.from.x + (c.to.x - c.from.x) * t;
            const float y = c.from.y + (c.to.y - c.from.y) * t;
            ASSERT_EQ(Alpha(canvas, static_cast<int>(x), static_cast<int>(y)), 255)
                << "at " << x << "," << y;
        }
    }
    // Read without EndStroke: the ink must be in the pixels while the stroke is still open.
    PaintCanvas canvas(200, 200);
    canvas.BeginStroke({10, 10}, Brush{4, {0, 0, 0, 1}});
    canvas.StrokeTo({190, 190});
    for (int i = 10; i < 190; ++i)
        ASSERT_EQ(Alpha(canvas, i, i), 255) << i;
}

TEST(PaintCanvas, ATranslucentStrokeIsEvenAcrossItsJoinsAndCrossings) {
    // Samples 1.5 px apart on a loop that crosses itself: a naive per-segment blend would darken
    // every overlap. The stroke's colour is what one coat at its highest coverage gives.
    std::vector<Vec2> loop;
    // The curve closes at about 6.28, so running to 9.5 retraces its first part as well as
    // crossing itself.
    for (float t = 0; t < 9.5f; t += 0.05f)
        loop.push_back({60 + 35 * std::sin(t), 40 + 25 * std::sin(2 * t)});
    PaintCanvas canvas(120, 80, {1, 1, 1, 1});
    canvas.DrawStroke(loop, Brush{10, {0, 0, 0, 0.5f}});
    int worst = 0;
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            // Black at half strength over white gives 127.5 under full coverage, however often the
            // stroke passes. A second coat would bring it down to about 64.
            const double expected = 255 * (1 - 0.5 * Coverage(x, y, loop, 10));
            const std::uint8_t* p = canvas.Pixels().Pixel(x, y);
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst, static_cast<int>(std::lround(std::fabs(p[ch] - expected))));
            ASSERT_EQ(p[3], 255);
        }
    }
    EXPECT_LE(worst, 2);
}

// Straight-alpha "over" in double precision: the reference for blends between strokes.
struct Rgba {
    double r, g, b, a;  // 0..1
};
// Colours are weighted by alpha, then divided by the resulting alpha because they are stored
// unmultiplied. Half blue over half red gives alpha 0.75, red 0.25 / 0.75 = 0.33 and blue 0.67.
Rgba Over(Rgba src, Rgba dst) {
    const double a = src.a + dst.a * (1 - src.a);
    // Two fully transparent inputs would otherwise divide zero by zero.
    if (a == 0)
        return {0, 0, 0, 0};
    auto mix = [&](double s, double d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
    return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), a};
}

TEST(PaintCanvas, StrokesBlendOverWhatIsThere) {
    const Color red{1, 0, 0, 0.5f}, blue{0, 0, 1, 0.5f}, black{0, 0, 0, 0.25f};
    const struct {
        const char* name;
        Color fill;
        std::vector<Color> strokes;
    } cases[] = {
        {"half red on transparent", PaintCanvas::kTransparent, {red}},
        {"two coats of half red", PaintCanvas::kTransparent, {red, red}},
        {"half blue over half red", PaintCanvas::kTransparent, {red, blue}},
        {"quarter black on white", {1, 1, 1, 1}, {black}},
        {"half blue on opaque red", {1, 0, 0, 1}, {blue}},
        {"opaque green on white", {1, 1, 1, 1}, {{0, 1, 0, 1}}},
        {"invisible brush", {0.3f, 0.3f, 0.3f, 0.7f}, {{1, 0, 0, 0}}},
        {"four coats", {0, 0, 0, 1}, {{1, 1, 1, 0.3f}, {1, 1, 1, 0.3f}, red, black}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintCanvas canvas(40, 40, c.fill);
        // Colours reach the pixels as bytes, so the reference starts from the same rounded values:
        // 0.3 becomes 77 / 255. Without this the rounding would eat into the tolerance of 1, above
        // all after several coats.
        auto quantised = [](Color k) {
            auto q = [](float v) { return std::lround(v * 255) / 255.0; };
            return Rgba{q(k.r), q(k.g), q(k.b), q(k.a)};
        };
        Rgba expected = quantised(c.fill);
        for (const Color& colour : c.strokes) {
            const Vec2 centre{20, 20};
            // A single point draws a dot. With radius 8 around (20, 20) the probed pixel is fully
            // covered, which leaves only the blend to be tested.
            canvas.DrawStroke({&centre, 1}, Brush{16, colour});
            Rgba src = quantised(colour);
            src.a = colour.a;  // the brush's alpha is used as it is
            if (src.a > 0)
                expected = Over(src, expected);
        }
        const std::uint8_t* p = canvas.Pixels().Pixel(20, 20);
        const double want[4] = {expected.r, expected.g, expected.b, expected.a};
        for (int ch = 0; ch < 4; ++ch) {
            if (ch < 3 && want[3] == 0)
                continue;  // colour of a transparent pixel is undefined
            EXPECT_NEAR(p[ch], want[ch] * 255, 1.0) << "channel " << ch;
        }
    }
}

TEST(PaintCanvas, ClearPaintsEveryPixel) {
    // In the last case -1 becomes 0, 2 becomes 255, and 0.5 * 255 = 127.5 rounds up to 128.
    const struct {
        const char* name;
        Color fill;
        std::uint8_t bytes[4];
    } cases[] = {
        {"transparent", PaintCanvas::kTransparent, {0, 0, 0, 0}},
        {"white", {1, 1, 1, 1}, {255, 255, 255, 255}},
        {"translucent colour", {0.2f, 0.4f, 0.6f, 0.8f}, {51, 102, 153, 204}},
        {"out of range is clamped", {-1, 2, 0.5f, 1}, {0, 255, 128, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintCanvas canvas(30, 20, {0.5f, 0.5f, 0.5f, 1});
        // Gives the canvas two colours besides the fill, so a pixel that Clear misses would show.
        canvas.DrawStroke(std::vector<Vec2>{{5, 5}, {25, 15}}, Brush{6, {1, 0, 0, 1}});
        // Taken after the stroke, so that only Clear can account for the rise.
        const auto revision = canvas.Pixels().revision;
        canvas.Clear(c.fill);
        EXPECT_GT(canvas.Pixels().revision, revision);
        for (int y = 0; y < canvas.Height(); ++y)
            for (int x = 0; x < canvas.Width(); ++x)
                ASSERT_TRUE(std::equal(c.bytes, c.bytes + 4, canvas.Pixels().Pixel(x, y)))
                    << x << "," << y;
    }
}

TEST(PaintCanvas, AStrokeGoesOnAfterAClear) {
    PaintCanvas canvas(60, 20);
    canvas.BeginStroke({5.5f, 10.5f}, Brush{4, {0, 0, 0, 1}});
    canvas.StrokeTo({30.5f, 10.5f});
    // Wipes the pixels but must leave the stroke open, with its brush and last point, for the next
    // StrokeTo.
    canvas.Clear();
    EXPECT_EQ(Alpha(canvas, 20, 10), 0);
    ASSERT_TRUE(canvas.InStroke());
    canvas.StrokeTo({55.5f, 10.5f});
    // The new segment starts at the last point and inks again where the cleared part was.
    EXPECT_EQ(Alpha(canvas, 30, 10), 255);
    EXPECT_EQ(Alpha(canvas, 45, 10), 255);
    // Pixel 20 lies 10 pixels before the start of the new segment. Ink here would mean that the
    // whole stroke had been drawn again.
    EXPECT_EQ(Alpha(canvas, 20, 10), 0);
}

TEST(PaintCanvas, SharesItsTextureAndBumpsItsRevisionOnEveryChange) {
    PaintCanvas canvas(50, 40);
    // Both calls give the same object, so a holder of the shared texture sees later strokes
    // without fetching it again and can watch the revision for them.
    EXPECT_EQ(canvas.SharedTexture().get(), &canvas.Pixels());
    EXPECT_EQ(canvas.Pixels().width, 50);
    EXPECT_EQ(canvas.Pixels().height, 40);
    auto revision = canvas.Pixels().revision;
    // Each call also moves the baseline, so it reports only what happened since the previous call.
    // Calls must directly follow the step they check.
    auto bumped = [&] {
        const bool changed = canvas.Pixels().revision > revision;
        revision = canvas.Pixels().revision;
        return changed;
    };
    canvas.BeginStroke({10, 10}, Brush{});
    EXPECT_TRUE(bumped());
    canvas.StrokeTo({30, 20});
    EXPECT_TRUE(bumped());
    // The ink is already in place by now; a new revision here would announce a change that did not
    // happen.
    canvas.EndStroke();
    EXPECT_FALSE(bumped());
    const Texture captured = canvas.Capture();
    EXPECT_EQ(captured.rgba, canvas.Pixels().rgba);
    canvas.Clear({1, 1, 1, 1});
    EXPECT_TRUE(bumped());
    EXPECT_NE(captured.rgba, canvas.Pixels().rgba);  // the capture is a copy
    canvas.StrokeTo({40, 30});                       // no stroke in progress
    EXPECT_FALSE(bumped());
}

TEST(PaintCanvas, IgnoresPointsItCannotDraw) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Squaring 1e20 overflows a float and converting it to an int is undefined, so such points
    // have to be dealt with before any pixel range is computed. In the last two cases each point
    // has a coordinate that is not finite.
    const struct {
        const char* name;
        std::vector<Vec2> points;
    } cases[] = {
        {"no points", {}},
        {"wholly outside", {{-50, -50}, {-10, 100}}},
        {"far away", {{1e20f, 1e20f}, {-1e20f, 3e19f}}},
        {"not a number", {{nan, 5}, {10, nan}}},
        {"infinite", {{inf, 5}, {10, -inf}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaintCanvas canvas(40, 30);
        canvas.DrawStroke(c.points, Brush{8, {0, 0, 0, 1}});
        // The canvas starts as all zero bytes, so any other value is ink.
        EXPECT_TRUE(std::all_of(canvas.Pixels().rgba.begin(), canvas.Pixels().rgba.end(),
                                [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(PaintCanvas, MendsBadSizesAndWidthsWithAWarning) {
    log::ScopedLogCapture capture;
    PaintCanvas canvas(0, -3);
    EXPECT_EQ(canvas.Width(), 1);
    EXPECT_EQ(canvas.Height(), 1);
    // Width and height are mended separately, one warning each.
    EXPECT_EQ(capture.Count("is below 1"), 2u);

    PaintCanvas thin(20, 20);
    const Vec2 dot{10.5f, 10.5f};
    thin.DrawStroke({&dot, 1}, Brush{-4, {0, 0, 0, 1}});
    EXPECT_EQ(capture.Count("brush width -4 is negative"), 1u);
    // Half of 255 is 127.5, which rounds to 128. The next pixel, a whole pixel away, gets nothing.
    EXPECT_EQ(Alpha(thin, 10, 10), 128);  // as wide as 0: half a pixel of coverage
    EXPECT_EQ(Alpha(thin, 11, 10), 0);
}

TEST(PaintCanvas, StrokesAndClearsAllocateNothing) {
    PaintCanvas canvas(256, 192);
    std::vector<Vec2> points;
    for (int i = 0; i < 200; ++i)
        points.push_back({128 + 100 * std::cos(i * 0.1f), 96 + 80 * std::sin(i * 0.13f)});
    // Created after the canvas and the points, whose own memory is therefore not counted. From
    // here on even the first stroke may not allocate, so any working buffers must already exist.
    sprout::testing::AllocationCounter allocations;
    for (int round = 0; round < 3; ++round) {
        canvas.BeginStroke(points[0], Brush{12, {0.1f, 0.2f, 0.3f, 0.8f}});
        // The first StrokeTo repeats the starting point, which puts a move of zero length into
        // each round.
        for (const Vec2& p : points)
            canvas.StrokeTo(p);
        canvas.EndStroke();
        canvas.Clear({1, 1, 1, 1});
    }
    EXPECT_EQ(allocations.Count(), 0u);
}

}  // namespace
}  // namespace engine::media
