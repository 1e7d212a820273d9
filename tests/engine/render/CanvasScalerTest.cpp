// The canvas scaler against hand-computed scales, and its conversions checked by round trips
// and by placing a node where a point was.
#include "engine/render/CanvasScaler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::render {
namespace {

TEST(CanvasScaler, ScaleFollowsWidthHeightOrTheirBlend) {
    struct Case {
        int width;
        int height;
        float match;
        float scale;
    };
    const Case cases[] = {
        {1920, 1080, 0.5f, 1},
        {1280, 720, 0, 2.0f / 3},
        {1280, 720, 1, 2.0f / 3},
        {960, 1080, 0, 0.5f},
        {960, 1080, 1, 1},
        {960, 1080, 0.5f, std::sqrt(0.5f)},
        {3840, 1080, 0.5f, std::sqrt(2.0f)},
        {1, 1, 0.5f, std::sqrt(1.0f / 1920 / 1080)},
    };
    for (const auto& c : cases) {
        CanvasScaler scaler(c.match);
        scaler.SetScreenSize(c.width, c.height);
        EXPECT_NEAR(scaler.Scale(), c.scale, 1e-5f) << c.width << "x" << c.height << " " << c.match;
        // The canvas is centred.
        const ui::Vec2 centre = scaler.CanvasToScreen(ui::Vec2{960, 540});
        EXPECT_NEAR(centre.x, c.width / 2.0f, 1e-3f);
        EXPECT_NEAR(centre.y, c.height / 2.0f, 1e-3f);
    }
}

TEST(CanvasScaler, ScreenAndCanvasRoundTripWithYFlipped) {
    CanvasScaler scaler;
    scaler.SetScreenSize(1280, 720);
    // The canvas's top-left corner is the screen's top-left; y runs the other way.
    const ui::Vec2 topLeft = scaler.CanvasToScreen(ui::Vec2{0, 1080});
    EXPECT_NEAR(topLeft.x, 0, 1e-4f);
    EXPECT_NEAR(topLeft.y, 0, 1e-4f);
    const ui::Vec2 bottomRight = scaler.CanvasToScreen(ui::Vec2{1920, 0});
    EXPECT_NEAR(bottomRight.x, 1280, 1e-3f);
    EXPECT_NEAR(bottomRight.y, 720, 1e-3f);
    for (ui::Vec2 p : {ui::Vec2{0, 0}, ui::Vec2{17, 700}, ui::Vec2{1279, 1}}) {
        const ui::Vec2 back = scaler.CanvasToScreen(scaler.ScreenToCanvas(p));
        EXPECT_NEAR(back.x, p.x, 1e-3f);
        EXPECT_NEAR(back.y, p.y, 1e-3f);
    }
    const ScreenRect r = scaler.CanvasToScreen(ui::Rect{960, 0, 960, 540});
    EXPECT_NEAR(r.x, 640, 1e-3f);
    EXPECT_NEAR(r.y, 360, 1e-3f);
    EXPECT_NEAR(r.width, 640, 1e-3f);
    EXPECT_NEAR(r.height, 360, 1e-3f);
}

TEST(CanvasScaler, AClickEffectNodeLandsWhereThePointerWas) {
    // A click effect under a scaled, offset parent with its own anchors and pivot.
    ui::Node root("Root");
    root.Transform() = ui::RectTransform::Stretch();
    ui::Node& layer = root.AddChild("Layer");
    layer.Transform().anchoredPosition = {-300, 120};
    layer.Transform().sizeDelta = {800, 600};
    layer.Transform().pivot = {0.25f, 0.75f};
    layer.Transform().localScale = {1.5f, 0.5f, 1};
    ui::Node& effect = layer.AddChild("Effect");
    effect.Transform().anchorMin = {1, 0};
    effect.Transform().anchorMax = {1, 0};
    effect.Transform().pivot = {0.5f, 0.5f};
    effect.Transform().sizeDelta = {40, 40};
    CanvasScaler scaler;
    scaler.SetScreenSize(1000, 700);
    for (ui::Vec2 screen : {ui::Vec2{500, 350}, ui::Vec2{20, 680}, ui::Vec2{990, 3}}) {
        const ui::Vec2 canvas = scaler.ScreenToCanvas(screen);
        effect.Transform().anchoredPosition = CanvasScaler::AnchoredPositionAt(effect, canvas);
        const ui::Vec2 centre = effect.WorldRect().Center();
        EXPECT_NEAR(centre.x, canvas.x, 1e-2f);
        EXPECT_NEAR(centre.y, canvas.y, 1e-2f);
        // In the effect's own space the point is its pivot.
        const ui::Vec2 local = scaler.ScreenToLocal(effect, screen);
        EXPECT_NEAR(local.x, 0, 1e-2f);
        EXPECT_NEAR(local.y, 0, 1e-2f);
    }
}

}  // namespace
}  // namespace engine::render
