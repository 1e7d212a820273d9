// Text with the real CJK font: every character of simplified, traditional and Latin text inks its
// own place, alignment and wrapping keep ink inside the rect, a typewriter never moves a glyph,
// and unchanged text is neither rasterised nor laid out again.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/render/TextLayout.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/RenderScene.h"

namespace engine::render {
namespace {

using test::Rgb;
// The drawing tests put a label or input field in a scene, draw it to a Texture and judge the
// result in two ways: by the pixels that stand out from the black background, and by the glyph
// commands recorded for the renderer's last frame. GlyphRects gives the second view, so it has to
// be called after the Draw it is about and before the next one. The layout test draws nothing and
// feeds TextLayout straight from the scene's glyph cache.
constexpr Rgb kBlack{0, 0, 0};

// Sizes are in canvas units, so the pixel size of the glyphs also depends on the scene's output
// size. The component is returned so that a test can change its value or visible characters
// between draws.
ui::Text& AddText(ui::Node& node, std::string value, float size = 72,
                  ui::TextAlignment alignment = {}) {
    auto& text = node.AddComponent<ui::Text>();
    text.SetValue(std::move(value));
    text.fontSize = size;
    text.alignment = alignment;
    return text;
}

// The glyph commands of a frame, by the character's index.
std::map<int, SDL_Rect> GlyphRects(const UiRenderer& renderer) {
    // The map is ordered by index, so iterating it follows the text. A character without a
    // command, such as a space, has no entry.
    std::map<int, SDL_Rect> rects;
    for (const DrawCommand& c : renderer.LastFrame().Commands()) {
        // Commands that are not glyphs carry a negative index. The casts below drop fractions, so
        // a glyph at x 10.7 is held as 10 and later comparisons are in whole pixels.
        if (c.glyphIndex >= 0)
            rects[c.glyphIndex] = {static_cast<int>(c.dest.x), static_cast<int>(c.dest.y),
                                   static_cast<int>(c.dest.w), static_cast<int>(c.dest.h)};
    }
    return rects;
}

TEST(TextDraw, SimplifiedTraditionalAndLatinCharactersAllInkTheirOwnGlyph) {
    // The output has the size of the canvas, so font size 96 is also the pixel size with which the
    // glyph cache is asked below.
    test::RenderScene scene(1920, 1080);
    ui::Node& node = scene.Box("Label", 100, 400, 1700, 300);
    // Must spell the same text as the UTF-8 literal below. Glyph indices count characters and not
    // bytes, so index 4 is "A" although the four characters before it take twelve bytes.
    const std::u32string characters = U"简体繁體Abgy";
    AddText(node, "简体繁體Abgy", 96);
    Texture shot = scene.Draw();
    const auto rects = GlyphRects(scene.renderer);
    // None of the eight characters is a space, so each one must have its own entry.
    ASSERT_EQ(rects.size(), characters.size());
    std::vector<std::vector<bool>> shapes;
    for (const auto& [index, rect] : rects) {
        // Every character is provided by the font (no missing-glyph box)…
        const Glyph* glyph = scene.renderer.Glyphs().Find(characters[index], 96);
        ASSERT_NE(glyph, nullptr);
        EXPECT_TRUE(glyph->provided) << "character " << index;
        // …and leaves ink where it was placed, inside the text's rect.
        EXPECT_GT(test::CountInk(shot, rect, kBlack), test::Area(rect) / 10) << index;
        // Overlap is enough here: a glyph's rect may stick out of the label a little without
        // failing.
        const SDL_Rect label = scene.Screen(node);
        EXPECT_TRUE(SDL_HasIntersection(&rect, &label)) << index;
        // The glyph's rect read row by row, true for ink. The tolerance of 100 counts faint edge
        // pixels as background. Rects of different sizes give vectors of different lengths, which
        // also compare as different.
        std::vector<bool> shape;
        for (int y = rect.y; y < rect.y + rect.h; ++y)
            for (int x = rect.x; x < rect.x + rect.w; ++x)
                shape.push_back(!test::Near(test::At(shot, x, y), kBlack, 100));
        shapes.push_back(shape);
    }
    // Missing-glyph boxes would all look alike: every shape differs from every other.
    for (size_t a = 0; a < shapes.size(); ++a)
        for (size_t b = a + 1; b < shapes.size(); ++b)
            EXPECT_NE(shapes[a], shapes[b]) << a << " and " << b;
}

TEST(TextDraw, AlignmentPlacesTheInkInItsCornerOfTheRect) {
    using H = ui::HorizontalAlignment;
    using V = ui::VerticalAlignment;
    struct Case {
        H h;
        V v;
    };
    const Case cases[] = {{H::Left, V::Top},    {H::Center, V::Top},    {H::Right, V::Top},
                          {H::Left, V::Middle}, {H::Center, V::Middle}, {H::Right, V::Middle},
                          {H::Left, V::Bottom}, {H::Center, V::Bottom}, {H::Right, V::Bottom}};
    for (const auto& c : cases) {
        // A new scene for each case keeps the ink of the previous alignment out of the bounds. At
        // 960 × 540 the canvas is halved, so the label is 600 × 300 pixels.
        test::RenderScene scene(960, 540);
        ui::Node& node = scene.Box("Label", 200, 200, 1200, 600);
        AddText(node, "开始", 100, {c.h, c.v});
        Texture shot = scene.Draw();
        const SDL_Rect r = scene.Screen(node);
        const SDL_Rect ink = test::InkBounds(shot, kBlack);
        // Without ink the margins below would mean nothing, so the test stops here.
        ASSERT_GT(ink.w, 0);
        EXPECT_TRUE(SDL_HasIntersection(&ink, &r));
        // Cutting the ink to the rect gives the same ink back only if it lay wholly inside.
        SDL_Rect inside;
        SDL_IntersectRect(&ink, &r, &inside);
        EXPECT_TRUE(SDL_RectEquals(&inside, &ink)) << "ink leaves the rect";
        // Free space on each side, in output pixels. With the rect at x 100 and 600 wide, ink from
        // 350 to 450 leaves 250 on the left and 250 on the right.
        const float left = ink.x - r.x, right = r.x + r.w - (ink.x + ink.w);
        const float top = ink.y - r.y, bottom = r.y + r.h - (ink.y + ink.h);
        const char* where = "";
        // Left and Right bound only the margin on their own side. Center compares both margins, so
        // it needs no knowledge of how wide the ink is.
        switch (c.h) {
            case H::Left:
                EXPECT_LT(left, 10) << where;
                break;
            case H::Center:
                EXPECT_NEAR(left, right, 3);
                break;
            case H::Right:
                EXPECT_LT(right, 10);
                break;
        }
        switch (c.v) {
            // The line's cell is taller than the ink: allow the font's ascent and descent.
            case V::Top:
                EXPECT_LT(top, 20);
                break;
            case V::Middle:
                EXPECT_NEAR(top, bottom, 12);
                break;
            case V::Bottom:
                EXPECT_LT(bottom, 20);
                break;
        }
    }
}

TEST(TextDraw, LongTextWrapsInsideItsRect) {
    struct Case {
        const char* text;
    };
    // One text for each way to break: at spaces, between CJK characters, and inside a single word
    // that is wider than the box.
    for (const Case c : {Case{"The quick brown fox jumps over the lazy dog again and again"},
                         Case{"小朋友们一起来玩游戏，看看谁能最先找到藏起来的小动物吧"},
                         Case{"Antidisestablishmentarianism"}}) {
        test::RenderScene scene(960, 540);
        ui::Node& node = scene.Box("Label", 100, 100, 600, 800);
        AddText(node, c.text, 60);
        Texture shot = scene.Draw();
        const SDL_Rect r = scene.Screen(node);
        const SDL_Rect ink = test::InkBounds(shot, kBlack);
        EXPECT_GE(ink.x, r.x) << c.text;
        EXPECT_LE(ink.x + ink.w, r.x + r.w) << c.text;
        // At half scale the font is 30 pixels high, so ink taller than 60 pixels cannot come from
        // a single line.
        EXPECT_GT(ink.h, 60) << c.text << ": more than one line";
    }
}

TEST(TextLayout, LinesBreakAtSpacesBetweenCjkCharactersAndInsideOverlongWords) {
    // Only the glyph cache of this scene is used. The layout is built directly at size 48, so no
    // canvas scaling enters the widths.
    test::RenderScene scene;
    GlyphCache& glyphs = scene.renderer.Glyphs();
    struct Case {
        const char* text;
        std::vector<std::u32string> lines;
    };
    // A box 8 CJK characters wide (48 px each at 48 px).
    const Case cases[] = {
        {"one two three four five six", {U"one two three", U"four five six"}},
        {"一二三四五六七八九十", {U"一二三四五六七八", U"九十"}},
        {"一二三四五六七八，九", {U"一二三四五六七", U"八，九"}},  // no line starts with "，"
        {"abcdefghijklmnopqrstuvwxyz", {U"abcdefghijklmno", U"pqrstuvwxyz"}},
        {"line one\nline two", {U"line one", U"line two"}},
    };
    for (const auto& c : cases) {
        TextLayout layout;
        // The box is 384 wide. In the comma case the eight characters up to "八" would just fill
        // it, but the comma would then open the second line, so "八" moves down with it.
        layout.Build(glyphs, c.text, 48, {8 * 48, 1000}, {}, 1000);
        std::vector<char32_t> decoded;
        // A line holds a half-open range of character indices, so the text is decoded here as well
        // to turn the ranges back into strings.
        DecodeUtf8(c.text, decoded, 1000);
        std::vector<std::u32string> lines;
        for (const auto& line : layout.Lines()) {
            std::u32string s(decoded.begin() + line.begin, decoded.begin() + line.end);
            // The expected lines are written without the space at which a line broke, so any space
            // left at the end is dropped before comparing.
            while (!s.empty() && s.back() == U' ')
                s.pop_back();
            lines.push_back(s);
            // Eight CJK characters fill the box exactly, so a width equal to the limit has to
            // pass.
            EXPECT_LE(line.width, 8 * 48) << c.text;
        }
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

TEST(TextDraw, ATypewriterShowsTheFirstCharactersWithoutMovingThem) {
    test::RenderScene scene(960, 540);
    // The label is 350 pixels wide and the font 32 pixels high, so the text wraps. Centred,
    // wrapped text would shift visibly if only the shown characters were laid out.
    ui::Node& node = scene.Box("Line", 100, 100, 700, 800);
    auto& text = AddText(node, "从前有一座山，山上有座庙。Once upon a time.", 64,
                         {ui::HorizontalAlignment::Center, ui::VerticalAlignment::Middle});
    scene.Draw();
    // Positions of the full text, taken before any character is hidden, are the reference for each
    // partial frame.
    const auto all = GlyphRects(scene.renderer);
    for (int shown : {0, 1, 5, 13, 20}) {
        text.SetVisibleCharacters(shown);
        scene.Draw();
        const auto some = GlyphRects(scene.renderer);
        for (const auto& [index, rect] : some) {
            EXPECT_LT(index, shown);
            EXPECT_TRUE(SDL_RectEquals(&rect, &all.at(index))) << "glyph " << index << " moved";
        }
        // Counted from the full frame, because spaces have no rect: the first 20 characters
        // include one space, so 19 glyphs are expected.
        int expected = 0;
        for (const auto& entry : all)
            expected += entry.first < shown;
        EXPECT_EQ(static_cast<int>(some.size()), expected) << shown;
    }
}

TEST(TextDraw, UnchangedTextIsNotRasterisedAgainAndChangedTextReusesItsGlyphs) {
    test::RenderScene scene(960, 540);
    auto& text = AddText(scene.Box("Label", 0, 0, 1920, 1080), "小芽探险 Sprout", 80);
    scene.Draw();
    GlyphCache& glyphs = scene.renderer.Glyphs();
    const auto rasterised = glyphs.Rasterised();
    // Shows that the counter moves at all, without which the equalities below would prove nothing.
    EXPECT_GT(rasterised, 0u);
    for (int i = 0; i < 5; ++i)
        scene.Draw();
    EXPECT_EQ(glyphs.Rasterised(), rasterised);
    text.SetValue("探险小芽");  // the same characters in another order
    scene.Draw();
    EXPECT_EQ(glyphs.Rasterised(), rasterised);
    // Four of the five characters are already cached at this size, so only "!" adds to the count.
    text.SetValue("探险小芽!");
    scene.Draw();
    EXPECT_EQ(glyphs.Rasterised(), rasterised + 1);
}

TEST(TextDraw, AnInputFieldShowsItsPlaceholderUntilItHasText) {
    test::RenderScene scene(960, 540);
    ui::Node& node = scene.Box("Name", 200, 200, 800, 120);
    auto& field = node.AddComponent<ui::InputField>();
    field.placeholder = "名字";
    scene.Draw();
    EXPECT_EQ(GlyphRects(scene.renderer).size(), 2u);
    // Kept as a copy, because the next Draw records a new frame.
    const SDL_Color placeholder = scene.renderer.LastFrame().Commands()[0].color;
    field.SetText("Ann Lee");
    Texture shot = scene.Draw();
    EXPECT_EQ(GlyphRects(scene.renderer).size(), 6u);  // the space leaves no ink
    const SDL_Color typed = scene.renderer.LastFrame().Commands()[0].color;
    // Only the red channels are compared; the higher value is the lighter colour on this scale.
    EXPECT_GT(placeholder.r, typed.r) << "the placeholder is lighter";
    const SDL_Rect ink = test::InkBounds(shot, kBlack);
    const SDL_Rect r = scene.Screen(node);
    SDL_Rect inside;
    SDL_IntersectRect(&ink, &r, &inside);
    EXPECT_TRUE(SDL_RectEquals(&inside, &ink));
}

}  // namespace
}  // namespace engine::render
