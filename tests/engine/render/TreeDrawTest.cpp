// The renderer over whole trees: order, layers, hidden nodes, viewport clips, canvas scaling,
// the pressed tint, tweens, and RenderToTexture.
#include <gtest/gtest.h>

#include "engine/core/TestLoop.h"
#include "engine/render/RenderToTexture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/NodeTweens.h"
#include "engine/ui/PanelManager.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/render/RenderScene.h"

namespace engine::render {
namespace {

using test::Rgb;

// Builds small node trees of solid boxes, draws them and reads back single pixels or the bounds of
// the ink. Paint gives a node an Image of one colour and returns it, so that a test can go on to
// disable or tween it. Boxes are placed in canvas units with y growing upwards, while rows of the
// Texture count from the top, so a box at canvas y 0 appears at the bottom of the shot. Where
// pixels alone cannot tell whether something was skipped, the tests also look at the commands of
// the last frame.
ui::Image& Paint(ui::Node& node, ui::Color color) {
    auto& image = node.AddComponent<ui::Image>();
    image.color = color;
    return image;
}

// Image colours run from 0 to 1 and pixels from 0 to 255, so an Image of {1, 0, 0, 1} reads back
// as kRed.
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

TEST(RenderTree, LaterSiblingsAndChildrenDrawOverEarlierOnes) {
    test::RenderScene scene;
    ui::Node& under = scene.Box("Under", 0, 0, 960, 540);
    Paint(under, {1, 0, 0, 1});
    ui::Node& child = test::RenderScene::Box(under, "Child", 0, 0, 480, 540);
    Paint(child, {0, 0, 1, 1});
    Paint(scene.Box("Over", 480, 0, 960, 540), {0, 1, 0, 1});
    // In output pixels Under covers x 0 to 240, Child 0 to 120 and Over 120 to 360, all in rows
    // 135 to 270. So x 60 tests Child against Under, x 180 tests Over against Under, and x 300
    // sees Over alone.
    Texture shot = scene.Draw();
    // Canvas (0, 0) is the bottom-left: at 480 × 270 the boxes sit in the lower half.
    EXPECT_EQ(test::At(shot, 60, 200), kBlue);    // child over its parent
    EXPECT_EQ(test::At(shot, 180, 200), kGreen);  // later sibling over the parent
    EXPECT_EQ(test::At(shot, 300, 200), kGreen);
    EXPECT_EQ(test::At(shot, 60, 60), kBlack);  // above the boxes: nothing drawn
}

// A template source for a manager whose layers are filled by hand.
class NoTemplates : public ui::TemplateSource {
  public:
    // Throws at the call itself and never makes a Task. The test below opens no panel by template,
    // so reaching this would be a failure.
    Task<std::shared_ptr<const nlohmann::ordered_json>> LoadTemplate(std::string) override {
        throw std::runtime_error("no templates here");
    }
};

TEST(RenderTree, PopUiLayerDrawsOverCommonWhateverTheOrderOfAdding) {
    // Declared before the manager that is given it, so it is destroyed after the manager.
    NoTemplates templates;
    ui::PanelManager panels(templates);
    // Added to PopUI first, then Common: the layers, not the order of opening, decide.
    auto& popup =
        test::RenderScene::Box(panels.LayerNode(ui::PanelLayer::PopUI), "Popup", 0, 0, 960, 1080);
    Paint(popup, {0, 0, 1, 1});
    auto& common = test::RenderScene::Box(panels.LayerNode(ui::PanelLayer::Common), "Screen", 0, 0,
                                          1920, 1080);
    Paint(common, {1, 0, 0, 1});
    // A tenth of the canvas: the popup covers x 0 to 96 and the screen 0 to 192. At x 40 both
    // overlap and the popup must win; at x 150 only the screen is there.
    Texture shot = RenderToTexture(panels.Root(), 192, 108);
    ASSERT_EQ(shot.width, 192);
    EXPECT_EQ(test::At(shot, 40, 50), kBlue);
    EXPECT_EQ(test::At(shot, 150, 50), kRed);
}

TEST(RenderTree, HiddenNodesAndDisabledGraphicsDrawNothing) {
    struct Case {
        const char* name;
        bool parentActive;
        bool selfActive;
        bool enabled;
        float alpha;
        bool drawn;
    };
    // Each row after the first differs from "shown" in one value, so a failing name points at the
    // condition that was missed.
    const Case cases[] = {
        {"shown", true, true, true, 1, true},
        {"self inactive", true, false, true, 1, false},
        {"parent inactive", false, true, true, 1, false},
        {"image disabled", true, true, false, 1, false},
        {"transparent", true, true, true, 0, false},
    };
    for (const auto& c : cases) {
        test::RenderScene scene;
        ui::Node& parent = scene.Box("Parent", 0, 0, 1920, 1080);
        // The parent has no Image of its own, so any ink in the shot comes from this node.
        ui::Node& node = test::RenderScene::Box(parent, "Node", 480, 270, 960, 540);
        Paint(node, {1, 1, 1, c.alpha}).SetEnabled(c.enabled);
        parent.SetActive(c.parentActive);
        node.SetActive(c.selfActive);
        Texture shot = scene.Draw();
        EXPECT_EQ(test::CountInk(shot, {0, 0, shot.width, shot.height}, kBlack) > 0, c.drawn)
            << c.name;
        // Checked apart from the pixels: a fully transparent image would leave no ink even if a
        // command had been recorded for it.
        const bool commands = !scene.renderer.LastFrame().Commands().empty();
        EXPECT_EQ(commands, c.drawn) << c.name;
    }
}

TEST(RenderTree, ScrollViewportsClipTheirContentAndNestedClipsIntersect) {
    test::RenderScene scene(480, 270);
    // Outer viewport: canvas x 400..1200; inner viewport: x 800..1600 inside it.
    ui::Node& outer = scene.Box("Outer", 400, 200, 800, 600);
    outer.AddComponent<ui::ScrollRect>();
    ui::Node& inner = test::RenderScene::Box(outer, "Inner", 400, 0, 800, 600);
    inner.AddComponent<ui::ScrollRect>();
    // Content far wider than both, drawn only where both viewports overlap: x 800..1200.
    ui::Node& content = test::RenderScene::Box(inner, "Content", -800, -200, 3000, 1000);
    // Placed relative to Inner, the content spans canvas x 0 to 3000 and y 0 to 1000, so it covers
    // both viewports and any edge seen in the shot comes from clipping.
    Paint(content, {0, 1, 0, 1});
    Texture shot = scene.Draw();
    const SDL_Rect ink = test::InkBounds(shot, kBlack);
    // At a quarter of the canvas size Outer covers x 100 to 300 and Inner 200 to 400, so the
    // overlap is 100 pixels wide, from x 200 to 300.
    const SDL_Rect expected = [&] {
        SDL_Rect o = scene.Screen(outer), i = scene.Screen(inner), r;
        SDL_IntersectRect(&o, &i, &r);
        return r;
    }();
    EXPECT_EQ(ink.x, expected.x);
    EXPECT_EQ(ink.y, expected.y);
    EXPECT_EQ(ink.w, expected.w);
    EXPECT_EQ(ink.h, expected.h);
    // The bounds would also match if the ink had holes, so each pixel of the overlap must be
    // green.
    EXPECT_EQ(test::CountNear(shot, expected, kGreen), test::Area(expected));
    // Content wholly outside the viewport draws nothing at all.
    content.Transform().anchoredPosition = {5000, 0};
    scene.Draw();
    // An empty list shows that the content is left out of the frame, not merely clipped when it is
    // drawn.
    EXPECT_TRUE(scene.renderer.LastFrame().Commands().empty());
}

TEST(RenderTree, TheCanvasScalesToTheOutputAndKeepsItsLayout) {
    struct Case {
        int width;
        int height;
    };
    // Same aspect, another aspect (bars at the sides), a tall window (bars above and below).
    for (const Case c : {Case{1280, 720}, Case{400, 225}, Case{800, 300}, Case{300, 400}}) {
        test::RenderScene scene(c.width, c.height);
        ui::Node& box =
            scene.Box("Box", 960, 540, 480, 270);  // the canvas's upper-right quarter's lower-left
        Paint(box, {1, 0, 0, 1});
        Texture shot = scene.Draw();
        const SDL_Rect ink = test::InkBounds(shot, kBlack);
        // The expected place and size come from the renderer's own scaler, so this checks that
        // drawing agrees with it for each output shape.
        const CanvasScaler& scaler = scene.renderer.Scaler();
        // The box's top edge is at canvas y 540 + 270 = 810, since y grows upwards while ink.y is
        // the topmost row.
        const ui::Vec2 topLeft = scaler.CanvasToScreen(ui::Vec2{960, 810});
        EXPECT_NEAR(ink.x, topLeft.x, 1) << c.width << "x" << c.height;
        EXPECT_NEAR(ink.y, topLeft.y, 1) << c.width << "x" << c.height;
        // For 800 × 300 the height limits the scale to 300 / 1080, about 0.278, which makes the
        // box about 133 × 75 pixels. The tolerance of 1 covers rounding to whole pixels.
        EXPECT_NEAR(ink.w, 480 * scaler.Scale(), 1) << c.width << "x" << c.height;
        EXPECT_NEAR(ink.h, 270 * scaler.Scale(), 1) << c.width << "x" << c.height;
    }
}

TEST(RenderTree, APressedButtonTintsItsImage) {
    test::RenderScene scene;
    ui::Node& node = scene.Box("Button", 0, 0, 1920, 1080);
    Paint(node, {1, 1, 1, 1});
    auto& button = node.AddComponent<ui::Button>();
    button.pressedColor = {0.5f, 0.25f, 1, 1};
    EXPECT_EQ(test::At(scene.Draw(), 10, 10), (Rgb{255, 255, 255}));
    button.SetPressed(true);
    // The image is white, so the tint shows unchanged: 0.5 × 255 = 127.5 and 0.25 × 255 = 63.75,
    // which the tolerance of 1 accepts rounded either way.
    EXPECT_TRUE(test::Near(test::At(scene.Draw(), 10, 10), Rgb{128, 64, 255}, 1));
    button.SetPressed(false);
    EXPECT_EQ(test::At(scene.Draw(), 10, 10), (Rgb{255, 255, 255}));
}

TEST(RenderTree, NodeTweensMoveFadeAndScaleWhatIsDrawn) {
    TestLoop loop;
    test::RenderScene scene;
    ui::Node& node = scene.Box("Box", 0, 0, 480, 270);
    auto& image = Paint(node, {1, 1, 1, 1});
    ui::TweenAnchoredX(node, 960, 1.0);
    ui::TweenAlpha(image, 0.5f, 1.0);
    ui::TweenUniformScale(node, 2, 1.0);
    // The tweens start when they are created and run only as the loop steps. The checks below
    // expect their end values, so the steps have to cover the full duration of 1.0.
    loop.Steps(61);
    Texture shot = scene.Draw();
    const SDL_Rect ink = test::InkBounds(shot, kBlack);
    const float s = scene.renderer.Scaler().Scale();
    // The box has moved from 0 to 960 and doubled from 480 × 270 to 960 × 540 with its left edge
    // in place. At a quarter scale that is x 240, 240 wide and 135 high.
    EXPECT_NEAR(ink.x, 960 * s, 1);
    EXPECT_NEAR(ink.w, 960 * s, 1);
    EXPECT_NEAR(ink.h, 540 * s, 1);
    // White at half alpha over black gives 255 × 0.5, about 128. The sample is taken two pixels
    // inside the corner, away from the edges.
    EXPECT_TRUE(test::Near(test::At(shot, ink.x + 2, ink.y + 2), Rgb{128, 128, 128}, 2));
}

}  // namespace
}  // namespace engine::render
