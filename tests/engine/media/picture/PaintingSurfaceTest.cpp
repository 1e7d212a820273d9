/*
 * Drives a painting component with synthetic pointer events and reads back the pixels it leaves,
 * then builds the same component from JSON prefabs. In the pointer tests a point starts as a
 * canvas pixel, is turned into reference-canvas units by Over, goes in through OnPointerDown,
 * OnPointerDrag and OnPointerUp, and is checked as alpha at the pixel it came from. Scene supplies
 * the node tree those tests share in form, with a fresh one for each case, so no ink carries over.
 * The prefab tests register the reader on an instantiator before building, and check both the
 * fields it accepts and the errors it raises.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "StrokeReference.h"
#include "engine/media/picture/PaintingSurface.h"
#include "engine/media/picture/PaintingSurfaceReader.h"
#include "engine/ui/Node.h"
#include "engine/ui/PrefabError.h"
#include "engine/ui/PrefabInstantiator.h"
#include "engine/ui/RawImage.h"

namespace engine::media {
namespace {

using ui::Node;
using ui::Rect;
using ui::RectTransform;
using ui::Vec2;

// The canvas is twice as wide as it is high, so on the default 100 x 100 node one unit is two
// pixels across but one pixel down. Swapped axes or a single shared scale would therefore give
// wrong pixels.
constexpr int kWidth = 200;
constexpr int kHeight = 100;

// The tests paint opaque black on a transparent canvas, so the fourth channel alone measures the
// ink: 0 is untouched and 255 fully covered.
int Alpha(const PaintingSurface& surface, int x, int y) {
    return surface.Pixels().Pixel(x, y)[3];
}

// Compares all four channels with 0, so it means "nothing painted" only while the clear colour is
// fully transparent. A canvas cleared to white would not count as blank.
bool Blank(const PaintingSurface& surface) {
    for (std::uint8_t b : surface.Pixels().rgba) {
        if (b != 0)
            return false;
    }
    return true;
}

// A surface on a node laid out in a full-canvas root.
struct Scene {
    Node root{"Canvas"};
    // Both pointers lead into the tree under `root`, so they are good only as long as the Scene
    // itself.
    Node* node = nullptr;
    PaintingSurface* surface = nullptr;

    // The parent fills the root by default, so `layout` then acts as if placed directly on the
    // canvas. A case that passes `parentLayout` tests how the two transforms combine.
    explicit Scene(RectTransform layout = {},
                   RectTransform parentLayout = RectTransform::Stretch()) {
        root.Transform() = RectTransform::Stretch();
        Node& parent = root.AddChild("Parent");
        parent.Transform() = parentLayout;
        node = &parent.AddChild("Drawing");
        node->Transform() = layout;
        surface = &node->AddComponent<PaintingSurface>(kWidth, kHeight);
        // With a width of 3, a pixel is fully covered up to 1 pixel from the line and untouched
        // from 2 pixels on, by the rule 1.5 + 0.5 - distance. The alpha checks below rely on these
        // margins.
        surface->brush = Brush{3, {0, 0, 0, 1}};
    }
};

// The reference-canvas point over the centre of canvas pixel (i, j) of a node whose world rect is
// `rect` (computed by hand in the cases below).
Vec2 Over(const Rect& rect, float i, float j) {
    // Canvas rows count down from the top while world y grows upwards, hence the subtraction from
    // the top edge. On the default rect {910, 490, 100, 100}, pixel (2, 2) gives x = 910 + 2.5 /
    // 200 * 100 = 911.25 and y = 590 - 2.5 / 100 * 100 = 587.5.
    return {rect.x + (i + 0.5f) / kWidth * rect.width,
            rect.y + rect.height - (j + 0.5f) / kHeight * rect.height};
}

// Covers both ways to get the image: the surface adds a RawImage when the node has none, and takes
// over the texture of one that is already there.
TEST(PaintingSurface, ShowsItsCanvasThroughTheNodesRawImage) {
    Node bare("Bare");
    auto& surface = bare.AddComponent<PaintingSurface>(64, 32);
    auto* raw = bare.GetComponent<ui::RawImage>();
    ASSERT_NE(raw, nullptr);
    // Comparing addresses shows that the image displays the very texture being painted, not a copy
    // that would go stale with the next stroke.
    EXPECT_EQ(raw->texture.get(), &surface.Pixels());
    EXPECT_EQ(surface.Pixels().width, 64);
    EXPECT_EQ(surface.Pixels().height, 32);

    Node withImage("WithImage");
    auto& existing = withImage.AddComponent<ui::RawImage>();
    existing.color = {1, 0, 0, 1};
    auto& other = withImage.AddComponent<PaintingSurface>(8, 8);
    // Two components means the existing image was reused rather than joined by a second one; its
    // tint must survive as well.
    EXPECT_EQ(withImage.ComponentCount(), 2u);
    EXPECT_EQ(existing.texture.get(), &other.Pixels());
    EXPECT_EQ(existing.color, (ui::Color{1, 0, 0, 1}));
}

TEST(PaintingSurface, MapsPointerPositionsOntoCanvasPixels) {
    RectTransform offset;
    offset.anchoredPosition = {300, -200};
    offset.sizeDelta = {400, 300};
    // Centre (960 - 500, 540 + 100) = (460, 640) and size 400 * 2 by 300 * 0.5 = 800 x 150 put the
    // lower left corner at (60, 565).
    RectTransform scaled = offset;
    scaled.anchoredPosition = {-500, 100};
    scaled.localScale = {2, 0.5f, 1};
    RectTransform halfParent;
    halfParent.sizeDelta = {1000, 600};
    halfParent.localScale = {0.5f, 0.5f, 1};
    RectTransform cornerChild;
    // The parent's 1000 x 600 at half scale spans 500 x 300 from (710, 390). The child's offset
    // and size are halved too, so it starts at (710 + 50, 390 + 25) = (760, 415) and measures 300
    // x 200.
    cornerChild.anchorMin = cornerChild.anchorMax = cornerChild.pivot = {0, 0};
    cornerChild.anchoredPosition = {100, 50};
    cornerChild.sizeDelta = {600, 400};
    const struct {
        const char* name;
        RectTransform layout;
        RectTransform parent;
        Rect world;  // by hand from the layout
    } cases[] = {
        {"centred, default size", {}, RectTransform::Stretch(), {910, 490, 100, 100}},
        {"offset and resized", offset, RectTransform::Stretch(), {1060, 190, 400, 300}},
        {"scaled unevenly", scaled, RectTransform::Stretch(), {60, 565, 800, 150}},
        {"corner pivot in a scaled parent", cornerChild, halfParent, {760, 415, 300, 200}},
    };
    const Vec2 targets[] = {{2, 2}, {197, 97}, {100, 50}, {30, 80}, {180, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.layout, c.parent);
        // Checked first and fatally, because Over works from the hand-made rect: if the layout
        // disagreed, each pixel check after it would fail for the wrong reason.
        ASSERT_EQ(scene.node->WorldRect(), c.world);
        for (const Vec2& t : targets) {
            const auto pixel = scene.surface->ToPixel(Over(c.world, t.x, t.y));
            ASSERT_TRUE(pixel);
            // ToPixel answers in continuous coordinates where the centre of pixel i lies at i +
            // 0.5, so target 2 must come back as 2.5.
            EXPECT_NEAR(pixel->x, t.x + 0.5f, 1e-3f);
            EXPECT_NEAR(pixel->y, t.y + 0.5f, 1e-3f);
        }
        // A drag from near the top-left to near the bottom-right paints there, and only there.
        PaintingSurface& s = *scene.surface;
        s.OnPointerDown(Over(c.world, 2, 2));
        s.OnPointerDrag(Over(c.world, 100, 50));
        s.OnPointerUp(Over(c.world, 196, 96));
        EXPECT_EQ(Alpha(s, 2, 2), 255);
        // Lies on the first segment with no sample near it: the line from (2.5, 2.5) to (100.5,
        // 50.5) passes x = 50.5 at about y = 26, inside row 26. It proves that samples are joined
        // and not just dotted.
        EXPECT_EQ(Alpha(s, 50, 26), 255);
        EXPECT_EQ(Alpha(s, 100, 50), 255);
        EXPECT_EQ(Alpha(s, 196, 96), 255);
        EXPECT_EQ(Alpha(s, 2, 96), 0);   // bottom-left: y is flipped, not mirrored
        EXPECT_EQ(Alpha(s, 196, 2), 0);  // top-right
    }
}

// Compares the whole canvas with the geometric reference, so gaps at joints, missing end caps and
// stray ink all show. The release point counts as a sample too, being the polyline's last vertex.
TEST(PaintingSurface, ADragPaintsThePolylineThroughItsSamples) {
    Scene scene;  // 100 x 100 units over 200 x 100 pixels
    const Rect rect = scene.node->WorldRect();
    const std::vector<Vec2> pixels{{10, 10}, {190, 20}, {15, 90}, {150, 60}};  // far apart
    PaintingSurface& s = *scene.surface;
    s.brush = Brush{6, {0, 0, 0, 1}};
    // The vertices are continuous coordinates and Over adds half a pixel, so half is taken off
    // first; otherwise the drawn line would sit 0.5 off the reference.
    s.OnPointerDown(Over(rect, pixels[0].x - 0.5f, pixels[0].y - 0.5f));
    s.OnPointerDrag(Over(rect, pixels[1].x - 0.5f, pixels[1].y - 0.5f));
    s.OnPointerDrag(Over(rect, pixels[2].x - 0.5f, pixels[2].y - 0.5f));
    s.OnPointerUp(Over(rect, pixels[3].x - 0.5f, pixels[3].y - 0.5f));
    EXPECT_FALSE(s.Canvas().InStroke());
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // For width 6 the coverage is 3 + 0.5 - distance, clamped: full up to 2.5 pixels from
            // the line, 0 from 3.5, and 1 - 0.5 = 0.5 at 3 pixels, which rounds to 128.
            const int expected =
                static_cast<int>(std::lround(test::Coverage(x, y, pixels, 6) * 255));
            worst = std::max(worst, std::abs(Alpha(s, x, y) - expected));
        }
    }
    // Two steps of 255 leave room for rounding and float precision, but not for a misplaced edge.
    EXPECT_LE(worst, 2);
}

// Each row after the first switches off one condition, so any single one of them must be enough to
// block the whole gesture.
TEST(PaintingSurface, TakesInputOnlyWhileEnabledAndActive) {
    const struct {
        const char* name;
        bool inputEnabled, componentEnabled, nodeActive, parentActive, inks;
    } cases[] = {
        {"all on", true, true, true, true, true},
        {"input off", false, true, true, true, false},
        {"component disabled", true, false, true, true, false},
        {"node inactive", true, true, false, true, false},
        {"parent inactive", true, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        PaintingSurface& s = *scene.surface;
        s.inputEnabled = c.inputEnabled;
        s.SetEnabled(c.componentEnabled);
        scene.node->SetActive(c.nodeActive);
        scene.node->Parent()->SetActive(c.parentActive);
        const Rect rect = scene.node->WorldRect();
        s.OnPointerDown(Over(rect, 20, 20));
        s.OnPointerDrag(Over(rect, 80, 40));
        s.OnPointerUp(Over(rect, 120, 60));
        EXPECT_EQ(!Blank(s), c.inks);
        // Must hold for blocked gestures as well: a refused press may not leave a stroke open that
        // a later drag would continue.
        EXPECT_FALSE(s.Canvas().InStroke());
    }
}

TEST(PaintingSurface, InputTurnedOffMidStrokeEndsIt) {
    Scene scene;
    PaintingSurface& s = *scene.surface;
    const Rect rect = scene.node->WorldRect();
    s.OnPointerDown(Over(rect, 10, 50));
    s.OnPointerDrag(Over(rect, 50, 50));
    s.inputEnabled = false;
    s.OnPointerDrag(Over(rect, 90, 50));  // ignored, and the stroke ends
    EXPECT_FALSE(s.Canvas().InStroke());
    s.inputEnabled = true;
    s.OnPointerDrag(Over(rect, 130, 50));  // a drag without a stroke starts one here
    s.OnPointerUp(Over(rect, 170, 50));
    EXPECT_EQ(Alpha(s, 30, 50), 255);
    // Columns 70 and 90 lie on the way to the ignored drag at 90, and 110 between it and the new
    // start at 130. Ink at any of them would mean the old stroke had been carried on.
    EXPECT_EQ(Alpha(s, 70, 50), 0);
    EXPECT_EQ(Alpha(s, 90, 50), 0);
    EXPECT_EQ(Alpha(s, 110, 50), 0);  // no segment from the old stroke to the new one
    EXPECT_EQ(Alpha(s, 150, 50), 255);
}

TEST(PaintingSurface, ClearPaintsTheClearColourAndEndsTheStroke) {
    Scene scene;
    PaintingSurface& s = *scene.surface;
    const Rect rect = scene.node->WorldRect();
    s.clearColor = {1, 1, 1, 1};
    s.OnPointerDown(Over(rect, 10, 10));
    s.OnPointerDrag(Over(rect, 60, 60));
    // Taken after the drag, so the rise checked below can come only from Clear and not from the
    // painting before it.
    const auto revision = s.Pixels().revision;
    s.Clear();
    EXPECT_FALSE(s.Canvas().InStroke());
    EXPECT_GT(s.Pixels().revision, revision);
    for (std::uint8_t b : s.Pixels().rgba)
        ASSERT_EQ(b, 255);
    const Texture capture = s.Capture();
    EXPECT_EQ(capture.rgba, s.Pixels().rgba);
}

// A rect with no width has no horizontal scale from units to pixels, so ToPixel must return an
// empty result and the whole gesture must leave no ink. The points are literals around the node's
// centre because Over could not spread pixels across such a rect.
TEST(PaintingSurface, IgnoresThePointerWhileItsRectIsEmpty) {
    RectTransform empty;
    empty.sizeDelta = {0, 40};
    Scene scene(empty);
    EXPECT_FALSE(scene.surface->ToPixel({960, 540}));
    scene.surface->OnPointerDown({960, 540});
    scene.surface->OnPointerDrag({961, 541});
    scene.surface->OnPointerUp({962, 542});
    EXPECT_TRUE(Blank(*scene.surface));
}

using Json = nlohmann::ordered_json;

TEST(PaintingSurfaceReader, BuildsTheComponentFromAPrefab) {
    ui::PrefabInstantiator instantiator;
    RegisterPaintingSurfaceReader(instantiator);
    const auto built = instantiator.Build(Json::parse(R"({"name": "Board", "components": [
        {"type": "PaintingSurface", "width": 64, "height": 48, "brushWidth": 20.5,
         "brushColor": [1, 0, 0.5], "clearColor": [1, 1, 1, 0.5], "inputEnabled": false,
         "enabled": false}]})"),
                                          "Board");
    auto* surface = built->GetComponent<PaintingSurface>();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Pixels().width, 64);
    EXPECT_EQ(surface->Pixels().height, 48);
    EXPECT_EQ(surface->brush.width, 20.5f);
    // The prefab gives three channels, and the missing alpha becomes 1.
    EXPECT_EQ(surface->brush.color, (ui::Color{1, 0, 0.5f, 1}));
    EXPECT_EQ(surface->clearColor, (ui::Color{1, 1, 1, 0.5f}));
    EXPECT_FALSE(surface->inputEnabled);
    EXPECT_FALSE(surface->Enabled());
    const std::uint8_t* p = surface->Pixels().Pixel(0, 0);
    EXPECT_EQ(p[0], 255);
    // The canvas already holds the clear colour without a call to Clear. Alpha 0.5 * 255 = 127.5
    // is stored as 128, while red stays 255, so colour is not multiplied by alpha.
    EXPECT_EQ(p[3], 128);
    ASSERT_NE(built->GetComponent<ui::RawImage>(), nullptr);
    EXPECT_EQ(built->GetComponent<ui::RawImage>()->texture.get(), &surface->Pixels());

    const auto plain = instantiator.Build(
        Json::parse(
            R"({"name": "P", "components": [{"type": "PaintingSurface", "width": 8, "height": 4}]})"),
        "Plain");
    const auto* defaults = plain->GetComponent<PaintingSurface>();
    ASSERT_NE(defaults, nullptr);
    // Fields left out of the prefab must equal the defaults in code, so these are compared with
    // Brush{} and kTransparent and not with repeated numbers.
    EXPECT_EQ(defaults->brush.width, Brush{}.width);
    EXPECT_EQ(defaults->brush.color, Brush{}.color);
    EXPECT_EQ(defaults->clearColor, PaintCanvas::kTransparent);
    EXPECT_TRUE(defaults->inputEnabled);
    EXPECT_TRUE(defaults->Enabled());
}

TEST(PaintingSurfaceReader, RefusesBadFields) {
    const struct {
        const char* fields;
        const char* fragment;
    } cases[] = {
        {R"("height": 4)", "\"width\": required"},
        {R"("width": 4)", "\"height\": required"},
        {R"("width": 0, "height": 4)", "\"width\": expected an integer in 1..8192"},
        {R"("width": 9000, "height": 4)", "\"width\": expected an integer"},
        {R"("width": 2.5, "height": 4)", "\"width\": expected an integer"},
        {R"("width": 4, "height": 4, "brushWidth": -1)", "\"brushWidth\": must not be negative"},
        {R"("width": 4, "height": 4, "brushWidth": "thick")", "\"brushWidth\": expected a number"},
        {R"("width": 4, "height": 4, "brushColor": [1, 0])", "\"brushColor\": expected [r, g, b]"},
        {R"("width": 4, "height": 4, "clearColor": [1, 0, 2])", "\"clearColor\": channel 2"},
        {R"("width": 4, "height": 4, "inputEnabled": 1)", "\"inputEnabled\": expected true"},
        {R"("width": 4, "height": 4, "brush": 3)", "\"brush\": unknown field"},
    };
    ui::PrefabInstantiator instantiator;
    RegisterPaintingSurfaceReader(instantiator);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        // Each row's fields are spliced in after the type, and the tail closes the component, the
        // list and the node, so a row must be valid JSON without a trailing comma.
        const std::string text =
            std::string(R"({"name": "P", "components": [{"type": "PaintingSurface", )") + c.fields +
            "}]}";
        try {
            instantiator.Build(Json::parse(text), "Bad");
            ADD_FAILURE() << "no error";
        } catch (const ui::PrefabError& e) {
            // The path names the component at index 0, and the message must carry the component's
            // type right before the fragment, so that a prefab's author can find the bad field.
            EXPECT_EQ(e.Where(), "/components/0");
            EXPECT_NE(std::string(e.what()).find(std::string("PaintingSurface: ") + c.fragment),
                      std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
}  // namespace engine::media
