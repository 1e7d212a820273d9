// Bad input, headless: each fault gives one clear log line however many frames are drawn, the
// rest of the frame is drawn, nothing crashes or hangs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/PngFile.h"
#include "engine/render/RenderToTexture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "tests/engine/render/RenderScene.h"

namespace engine::render {
namespace {

using log::ScopedLogCapture;
using test::Rgb;

// Most tests here open a ScopedLogCapture before building the scene, so that lines logged while
// the renderer is constructed count too. They place a faulty node beside a green witness, draw
// kFrames times, and check the last picture and the captured lines. A count of exactly one after
// five draws shows both that the fault is reported and that later frames stay quiet.
constexpr int kFrames = 5;

// A green rect beside the faulty node: the frame goes on around the fault.
void AddWitness(test::RenderScene& scene) {
    // Canvas y runs up, so this is the bottom-right corner of the 1920 × 1080 canvas. In a 480 ×
    // 270 output, at a quarter scale, it starts at pixel x = 360. Faulty nodes must stay clear of
    // it.
    scene.Box("Witness", 1440, 0, 480, 270).AddComponent<ui::Image>().color = {0, 1, 0, 1};
}

void ExpectWitness(const Texture& shot) {
    // Picture y runs down, so the canvas's bottom right is at the highest x and y: pixel (478,
    // 268) in a 480 × 270 shot.
    EXPECT_EQ(test::At(shot, shot.width - 2, shot.height - 2), (Rgb{0, 255, 0}));
}

TEST(RenderBadInput, AMissingFontFileLogsOnceAndImagesStillDraw) {
    ScopedLogCapture capture;
    RendererOptions options;
    // Set before the scene is built, because the renderer takes its options in its constructor.
    options.font.file = "/nonexistent/NoSuchFont.ttc";
    test::RenderScene scene(480, 270, options);
    AddWitness(scene);
    scene.Box("Label", 0, 0, 800, 200).AddComponent<ui::Text>().SetValue("开始");
    Texture shot;
    for (int i = 0; i < kFrames; ++i)
        shot = scene.Draw();
    ExpectWitness(shot);
    EXPECT_EQ(capture.Count("Font file /nonexistent/NoSuchFont.ttc cannot be opened"), 1u);
    EXPECT_FALSE(scene.renderer.Glyphs().Ready());
}

TEST(RenderBadInput, ASpriteThatDidNotLoadLogsOnceAndShowsItsColour) {
    ScopedLogCapture capture;
    test::RenderScene scene;
    AddWitness(scene);
    auto& image = scene.Box("Icon", 0, 0, 480, 270).AddComponent<ui::Image>();
    image.SetSpriteAddress("Assets/Art/gone.png");
    image.color = {1, 0, 0, 1};
    Texture shot;
    for (int i = 0; i < kFrames; ++i)
        shot = scene.Draw();
    ExpectWitness(shot);
    // With no sprite to tint, the rect is filled with the plain colour. Pixel (10, 260) lies in
    // the icon's bottom-left box.
    EXPECT_EQ(test::At(shot, 10, shot.height - 10), (Rgb{255, 0, 0}));
    EXPECT_EQ(capture.Count("Root/Icon: sprite Assets/Art/gone.png is not loaded"), 1u);
}

TEST(RenderBadInput, PicturesWithoutValidPixelsAreSkippedWithOneLine) {
    ScopedLogCapture capture;
    test::RenderScene scene;
    AddWitness(scene);
    auto shortPixels = std::make_shared<Texture>();
    shortPixels->width = 64;
    shortPixels->height = 64;
    shortPixels->rgba.resize(100);  // far fewer than 64 × 64 × 4
    scene.Box("Raw", 0, 0, 480, 270).AddComponent<ui::RawImage>().texture = shortPixels;
    // A texture that exists but is 0 × 0, which is a different case from a sprite that is not
    // loaded.
    scene.Box("Empty", 480, 0, 480, 270)
        .AddComponent<ui::Image>()
        .SetSprite(std::make_shared<Texture>(), "empty");
    Texture shot;
    for (int i = 0; i < kFrames; ++i)
        shot = scene.Draw();
    ExpectWitness(shot);
    EXPECT_EQ(capture.Count("Picture 64 × 64 with 100 bytes of pixels (16384 needed)"), 1u);
    EXPECT_EQ(capture.Count("Picture 0 × 0 with 0 bytes"), 1u);
}

TEST(RenderBadInput, AZeroSizedRectLogsOnceAndDrawsNothing) {
    ScopedLogCapture capture;
    test::RenderScene scene;
    AddWitness(scene);
    ui::Node& flat = scene.Box("Flat", 100, 100, 300, 0);
    flat.AddComponent<ui::Image>().color = {1, 0, 0, 1};
    scene.Box("Thin", 100, 100, 0, 300).AddComponent<ui::Text>().SetValue("字");
    Texture shot;
    for (int i = 0; i < kFrames; ++i)
        shot = scene.Draw();
    ExpectWitness(shot);
    EXPECT_EQ(capture.Count("Root/Flat has a graphic but its rect is 300 × 0"), 1u);
    EXPECT_EQ(capture.Count("Root/Thin has a graphic but its rect is 0 × 300"), 1u);
    // Neither flat node may leave a draw command behind. An empty list would pass this loop too,
    // but the witness check above rules that out.
    for (const auto& c : scene.renderer.LastFrame().Commands())
        EXPECT_EQ(c.node->Name(), "Witness");
    // A scale of zero (a pop-out tween's end) is not a fault.
    capture.Clear();
    // The node gets a real size first, so the scale is the only zero left.
    flat.Transform().sizeDelta = {300, 300};
    flat.Transform().localScale = {0, 0, 1};
    scene.Draw();
    EXPECT_EQ(capture.Lines().size(), 0u);
}

TEST(RenderBadInput, AHundredThousandCharacterTextIsCutWithOneLine) {
    ScopedLogCapture capture;
    test::RenderScene scene(960, 540);
    AddWitness(scene);
    std::string huge;
    // One step adds one character but not always one byte: 字 takes three in UTF-8. The string has
    // 42858 of them, so it is 185716 bytes long, and the 100000 in the log line counts characters.
    for (int i = 0; i < 100000; ++i)
        huge += (i % 7 == 6) ? " " : (i % 2 ? "字" : "a");
    auto& text = scene.Box("Essay", 0, 0, 1400, 1080).AddComponent<ui::Text>();
    text.SetValue(huge);
    text.fontSize = 30;
    const auto start = std::chrono::steady_clock::now();
    Texture shot;
    for (int i = 0; i < kFrames; ++i)
        shot = scene.Draw();
    // Not a speed test: a bound far above any reasonable time, against a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ExpectWitness(shot);
    EXPECT_EQ(capture.Count("Root/Essay: text of 100000 characters; only the first 16384"), 1u);
    // The box is 700 pixels wide at half scale and the witness starts at x = 720, so ink in this
    // area can only come from the text that was kept.
    EXPECT_GT(test::CountInk(shot, {0, 0, 600, 400}, {0, 0, 0}), 1000);
}

TEST(RenderBadInput, TinyOutputsLogOnceAndDrawOn) {
    ScopedLogCapture capture;
    // The capture outlives all three scenes, so its counts add up across them, while each scene
    // has a new renderer that reports once for itself.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{0, 0}, std::pair{2, 300}}) {
        test::RenderScene scene(w, h);
        auto& image = scene.Box("Back", 0, 0, 1920, 1080).AddComponent<ui::Image>();
        image.color = {0, 0, 1, 1};
        scene.Box("Label", 0, 0, 1920, 1080).AddComponent<ui::Text>().SetValue("小芽");
        Texture shot;
        for (int i = 0; i < kFrames; ++i)
            shot = scene.Draw();
        ASSERT_FALSE(shot.Empty());
        // The canvas is centred on the output at any scale, so the middle pixel shows the blue
        // back even at 2 × 300, where it is (1, 150).
        EXPECT_EQ(test::At(shot, shot.width / 2, shot.height / 2), (Rgb{0, 0, 255}))
            << w << "x" << h;
    }
    EXPECT_EQ(capture.Count("Render output is 1 × 1 pixels, too small to show the UI"), 2u)
        << "once for 1 × 1 and once for 0 × 0 (taken as 1 × 1)";
    EXPECT_EQ(capture.Count("Render output is 2 × 300 pixels"), 1u);
}

TEST(RenderBadInput, AScreenshotThatCannotBeWrittenIsOneErrorLine) {
    ScopedLogCapture capture;
    EXPECT_FALSE(SavePng(*test::Solid(4, 4, 1, 2, 3), "/nonexistent/folder/shot.png"));
    // Here the picture is the reason for the failure, not the path, and the log line has to say
    // so.
    EXPECT_FALSE(SavePng(Texture(), "/tmp/never-written.png"));
    EXPECT_EQ(capture.Count("PNG /nonexistent/folder/shot.png not written"), 1u);
    EXPECT_EQ(capture.Count("PNG /tmp/never-written.png not written: the picture has no pixels"),
              1u);
}

}  // namespace
}  // namespace engine::render
