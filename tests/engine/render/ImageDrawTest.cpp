// Images: tint and alpha, preserve-aspect, the three fills, nine slices, linear filtering, and
// RawImage textures updated in place. The shapes are checked on their own first, then on pixels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "engine/render/ImageShapes.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/render/RenderScene.h"

namespace engine::render {
namespace {

using test::Rgb;
constexpr Rgb kBlack{0, 0, 0};

// The area of a fan polygon in unit coordinates (shoelace).
float FanArea(std::span<const SDL_FPoint> p) {
    float twice = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const SDL_FPoint a = p[i], b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::fabs(twice) / 2;
}

TEST(ImageShapes, RadialFanCoversItsAmountFromItsOriginInItsDirection) {
    struct Case {
        int origin;
        bool clockwise;
        SDL_FPoint start;   // the edge point the fill starts at
        SDL_FPoint toward;  // a point the first eighth of the fill covers
    };
    // Screen directions: y down. Clockwise on the screen.
    const Case cases[] = {
        {0, true, {0.5f, 1}, {0.4f, 0.9f}},  {0, false, {0.5f, 1}, {0.6f, 0.9f}},
        {1, true, {1, 0.5f}, {0.9f, 0.6f}},  {2, true, {0.5f, 0}, {0.6f, 0.1f}},
        {3, false, {0, 0.5f}, {0.1f, 0.6f}},
    };
    for (const auto& c : cases) {
        for (float amount : {0.125f, 0.3f, 0.5f, 0.8f, 1.0f}) {
            std::array<SDL_FPoint, 7> fan;
            const int n = RadialFan(amount, c.origin, c.clockwise, fan);
            ASSERT_GE(n, 3);
            EXPECT_NEAR(fan[1].x, c.start.x, 1e-5f);
            EXPECT_NEAR(fan[1].y, c.start.y, 1e-5f);
            // The square's area is 1; corners make the area exactly the amount at eighths.
            if (amount == 0.125f || amount == 0.5f || amount == 1.0f)
                EXPECT_NEAR(FanArea(std::span(fan.data(), n)), amount, 1e-4f);
        }
        std::array<SDL_FPoint, 7> eighth;
        ASSERT_EQ(RadialFan(0.125f, c.origin, c.clockwise, eighth), 3);
        // The point lies inside the first triangle (same side of both its edges from the centre).
        auto cross = [](SDL_FPoint o, SDL_FPoint a, SDL_FPoint b) {
            return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
        };
        EXPECT_GT(cross(eighth[0], eighth[1], c.toward) * cross(eighth[0], c.toward, eighth[2]), 0)
            << "origin " << c.origin << (c.clockwise ? " clockwise" : " counter-clockwise");
    }
    std::array<SDL_FPoint, 7> none;
    EXPECT_EQ(RadialFan(0, 0, true, none), 0);
}

TEST(ImageShapes, SlicesKeepBordersAndShrinkThemInSmallRects) {
    std::array<ImageQuad, 9> q;
    // A 30 × 30 sprite with 10-pixel borders, drawn 300 × 90 at 1 pixel per sprite pixel.
    int n = SliceQuads({0, 0, 300, 90}, {30, 30}, {10, 10, 10, 10}, {1, 1}, q);
    ASSERT_EQ(n, 9);
    EXPECT_EQ(q[0].dest.width, 10);  // top-left corner keeps its size
    EXPECT_EQ(q[0].dest.height, 10);
    EXPECT_EQ(q[4].dest.width, 280);  // the centre stretches
    EXPECT_EQ(q[4].source.w, 10);
    EXPECT_EQ(q[8].dest.x, 290);
    // Twice the pixels per unit: borders twice as wide.
    n = SliceQuads({0, 0, 300, 90}, {30, 30}, {10, 10, 10, 10}, {2, 2}, q);
    EXPECT_EQ(q[0].dest.width, 20);
    // Narrower than both borders: they share what there is, and the middle column goes.
    n = SliceQuads({0, 0, 10, 90}, {30, 30}, {10, 0, 30, 0}, {1, 1}, q);
    for (int i = 0; i < n; ++i)
        EXPECT_LE(q[i].dest.x + q[i].dest.width, 10.0001f);
}

ui::Image& AddImage(ui::Node& node, std::shared_ptr<Texture> sprite, ui::Color color = {}) {
    auto& image = node.AddComponent<ui::Image>();
    image.SetSprite(std::move(sprite), "sprite");
    image.color = color;
    return image;
}

TEST(ImageDraw, TintAndAlphaMultiplyTheSpriteOverWhatIsBehind) {
    test::RenderScene scene;
    ui::Node& back = scene.Box("Back", 0, 0, 1920, 1080);
    AddImage(back, nullptr, {0, 0, 1, 1});  // no sprite: a blue rect
    ui::Node& front = scene.Box("Front", 0, 0, 960, 1080);
    AddImage(front, test::Solid(8, 8, 255, 128, 0), {1, 1, 1, 0.5f});
    ui::Node& tinted = scene.Box("Tinted", 960, 0, 960, 1080);
    AddImage(tinted, test::Solid(8, 8, 255, 255, 255), {0, 1, 0, 1});
    Texture shot = scene.Draw();
    EXPECT_TRUE(test::Near(test::At(shot, 100, 100), Rgb{128, 64, 127}, 2));  // half over blue
    EXPECT_EQ(test::At(shot, 400, 100), (Rgb{0, 255, 0}));
}

TEST(ImageDraw, PreserveAspectFitsTheSpriteCentred) {
    test::RenderScene scene(480, 270);
    ui::Node& node = scene.Box("Wide", 0, 0, 1920, 1080);
    AddImage(node, test::Solid(10, 20, 255, 255, 255)).preserveAspect = true;
    Texture shot = scene.Draw();
    const SDL_Rect ink = test::InkBounds(shot, kBlack);
    EXPECT_EQ(ink.h, 270);
    EXPECT_NEAR(ink.w, 135, 1);
    EXPECT_NEAR(ink.x, (480 - 135) / 2, 1);
}

TEST(ImageDraw, ANegativeHorizontalScaleMirrorsThePictureInItsPlace) {
    // Left half red, right half blue.
    auto sprite = std::make_shared<Texture>(2, 1);
    const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 255};
    std::copy(std::begin(pixels), std::end(pixels), sprite->rgba.begin());
    for (float scale : {1.0f, -1.0f}) {
        test::RenderScene scene(480, 270);
        ui::Node& node = scene.Box("Bubble", 480, 270, 960, 540);
        node.Transform().pivot = {0.5f, 0.5f};
        node.Transform().anchoredPosition = {960, 540};
        node.Transform().localScale.x = scale;
        AddImage(node, sprite);
        Texture shot = scene.Draw();
        const Rgb left = test::At(shot, 150, 135), right = test::At(shot, 330, 135);
        const bool mirrored = scale < 0;
        EXPECT_GT(mirrored ? left.b : left.r, 200) << "scale " << scale;
        EXPECT_GT(mirrored ? right.r : right.b, 200) << "scale " << scale;
        const SDL_Rect ink = test::InkBounds(shot, kBlack);
        const SDL_Rect expected{120, 67, 240, 136};
        EXPECT_NEAR(ink.x, expected.x, 1) << "in the same place";
        EXPECT_NEAR(ink.w, expected.w, 1);
    }
}

TEST(ImageDraw, HorizontalAndVerticalFillsCutFromTheirOrigin) {
    struct Case {
        ui::FillMethod method;
        int origin;
        SDL_Rect expected;  // in a 384 × 216 output, image over all of it, amount 0.25
    };
    const Case cases[] = {
        {ui::FillMethod::Horizontal, 0, {0, 0, 96, 216}},
        {ui::FillMethod::Horizontal, 1, {288, 0, 96, 216}},
        {ui::FillMethod::Vertical, 0, {0, 162, 384, 54}},
        {ui::FillMethod::Vertical, 1, {0, 0, 384, 54}},
    };
    for (const auto& c : cases) {
        for (bool sprite : {false, true}) {
            test::RenderScene scene(384, 216);
            ui::Node& node = scene.Box("Bar", 0, 0, 1920, 1080);
            auto& image = AddImage(node, sprite ? test::Solid(4, 4, 255, 255, 255) : nullptr);
            image.fillMethod = c.method;
            image.fillOrigin = c.origin;
            image.SetFillAmount(0.25f);
            Texture shot = scene.Draw();
            const SDL_Rect ink = test::InkBounds(shot, kBlack);
            EXPECT_TRUE(SDL_RectEquals(&ink, &c.expected))
                << static_cast<int>(c.method) << "/" << c.origin << (sprite ? " sprite" : "")
                << ": " << ink.x << "," << ink.y << " " << ink.w << "x" << ink.h;
        }
    }
}

TEST(ImageDraw, RadialFillCoversItsShareOfTheRect) {
    test::RenderScene scene(320, 180);
    ui::Node& node = scene.Box("Dial", 660, 240, 600, 600);  // 100 × 100 pixels
    auto& image = AddImage(node, test::Solid(4, 4, 255, 255, 255));
    image.fillMethod = ui::FillMethod::Radial360;
    image.fillOrigin = 2;  // from the top, clockwise: the right half at 0.5
    image.SetFillAmount(0.5f);
    Texture shot = scene.Draw();
    const SDL_Rect rect = scene.Screen(node);
    const SDL_Rect left{rect.x, rect.y, rect.w / 2 - 1, rect.h};
    const SDL_Rect right{rect.x + rect.w / 2 + 1, rect.y, rect.w / 2 - 1, rect.h};
    EXPECT_EQ(test::CountInk(shot, left, kBlack), 0);
    EXPECT_GT(test::CountInk(shot, right, kBlack), test::Area(right) * 95 / 100);
}

TEST(ImageDraw, NineSlicedBordersKeepTheirSizeWhenStretched) {
    // A 12 × 12 sprite: a red 4-pixel frame round a white centre.
    auto sprite = test::Solid(12, 12, 255, 255, 255);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            if (x < 4 || y < 4 || x >= 8 || y >= 8) {
                std::uint8_t* p = sprite->Pixel(x, y);
                p[0] = 255, p[1] = 0, p[2] = 0;
            }
    test::RenderScene scene(1920, 1080);
    ui::Node& node = scene.Box("Frame", 100, 100, 800, 300);
    AddImage(node, sprite).border = {4, 4, 4, 4};
    Texture shot = scene.Draw();
    const SDL_Rect r = scene.Screen(node);
    const Rgb red{255, 0, 0}, white{255, 255, 255};
    // The frame is 4 pixels wide on every side, however far the centre stretches.
    EXPECT_EQ(test::CountNear(shot, {r.x, r.y + 10, 4, r.h - 20}, red), 4 * (r.h - 20));
    EXPECT_EQ(test::CountNear(shot, {r.x + r.w - 4, r.y + 10, 4, r.h - 20}, red), 4 * (r.h - 20));
    EXPECT_EQ(test::CountNear(shot, {r.x + 10, r.y, r.w - 20, 4}, red), 4 * (r.w - 20));
    EXPECT_EQ(test::CountNear(shot, {r.x + 4, r.y + 4, r.w - 8, r.h - 8}, white),
              (r.w - 8) * (r.h - 8));
}

TEST(ImageDraw, ScaledSpritesAreFilteredLinearly) {
    // Black and white halves, drawn 100 times larger: the seam shades through greys.
    auto sprite = std::make_shared<Texture>(2, 1);
    sprite->rgba = {0, 0, 0, 255, 255, 255, 255, 255};
    test::RenderScene scene(400, 100);
    AddImage(scene.Box("Scaled", 0, 0, 1920, 1080), sprite, {1, 1, 1, 1});
    Texture shot = scene.Draw();
    int greys = 0;
    for (int x = 0; x < 400; ++x) {
        const Rgb p = test::At(shot, x, 50);
        greys += p.r > 40 && p.r < 215;
    }
    EXPECT_GT(greys, 20);  // nearest-neighbour would give none
}

TEST(ImageDraw, ASteadilyStretchedSpriteIsScaledOnceAndLooksTheSame) {
    // A gradient with soft alpha, stretched, inside a viewport that starts out not clipping.
    auto sprite = std::make_shared<Texture>(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = sprite->Pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 16), p[1] = static_cast<std::uint8_t>(y * 32);
            p[2] = 200, p[3] = static_cast<std::uint8_t>(128 + x * 8);
        }
    test::RenderScene scene(480, 270);
    ui::Node& view = scene.Box("View", 0, 0, 1200, 1080);
    auto& scroll = view.AddComponent<ui::ScrollRect>();
    scroll.SetEnabled(false);
    AddImage(test::RenderScene::Box(view, "Stretched", 300, 100, 1400, 700), sprite,
             {1, 0.8f, 1, 0.9f});
    const Texture first = scene.Draw();  // scaled by SDL
    const SDL_Texture* original = scene.renderer.LastFrame().Commands()[0].texture;
    const Texture second = scene.Draw();  // from the kept copy
    const DrawCommand& c = scene.renderer.LastFrame().Commands()[0];
    EXPECT_NE(c.texture, original);
    EXPECT_EQ(c.source.w, static_cast<int>(c.dest.w));  // copied unscaled
    int different = 0;
    for (int y = 0; y < first.height; ++y)
        for (int x = 0; x < first.width; ++x)
            different += !test::Near(test::At(first, x, y), test::At(second, x, y), 2);
    EXPECT_EQ(different, 0) << "the same filter, the same picture";

    // Clipped, the kept copy shows exactly its part of the unclipped picture.
    scroll.SetEnabled(true);
    const Texture clipped = scene.Draw();
    const SDL_Rect inside = scene.Screen(view);
    for (int y = 0; y < clipped.height; ++y)
        for (int x = 0; x < clipped.width; ++x) {
            const SDL_Point p{x, y};
            const test::Rgb expected =
                SDL_PointInRect(&p, &inside) ? test::At(second, x, y) : test::Rgb{0, 0, 0};
            different += test::At(clipped, x, y) != expected;
        }
    EXPECT_EQ(different, 0);
}

TEST(ImageDraw, RawImageTexturesUpdateInPlaceWhenTheirRevisionChanges) {
    test::RenderScene scene(64, 36);
    auto frame = test::Solid(16, 16, 255, 0, 0);
    auto& raw = scene.Box("Video", 0, 0, 1920, 1080).AddComponent<ui::RawImage>();
    raw.texture = frame;
    EXPECT_EQ(test::At(scene.Draw(), 10, 10), (Rgb{255, 0, 0}));
    const SDL_Texture* uploaded = scene.renderer.LastFrame().Commands()[0].texture;
    const auto uploads = scene.renderer.Textures().Uploads();

    // New pixels without a new revision: the upload is not repeated.
    std::fill(frame->rgba.begin(), frame->rgba.end(), 255);
    scene.Draw();
    EXPECT_EQ(scene.renderer.Textures().Uploads(), uploads);

    // With one, the same SDL texture takes them.
    for (size_t i = 0; i < frame->rgba.size(); i += 4)
        frame->rgba[i] = 0, frame->rgba[i + 1] = 0, frame->rgba[i + 2] = 255;
    ++frame->revision;
    EXPECT_EQ(test::At(scene.Draw(), 10, 10), (Rgb{0, 0, 255}));
    EXPECT_EQ(scene.renderer.Textures().Uploads(), uploads + 1);
    EXPECT_EQ(scene.renderer.LastFrame().Commands()[0].texture, uploaded);
    EXPECT_EQ(scene.renderer.Textures().Count(), 1u);

    // Another picture in the same component is a new upload.
    raw.texture = test::Solid(16, 16, 0, 255, 0);
    EXPECT_EQ(test::At(scene.Draw(), 10, 10), (Rgb{0, 255, 0}));
}

}  // namespace
}  // namespace engine::render
