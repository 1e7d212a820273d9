// The window target on a real X server (Xvfb): the same drawing read back from the window,
// resizing down to 1 × 1, and the close event. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/render/UiRenderer.h"
#include "engine/render/WindowTarget.h"
#include "engine/ui/Image.h"
#include "tests/engine/render/RenderScene.h"
#include "tests/engine/render/XvfbDisplay.h"

namespace engine::render {
namespace {

using test::Rgb;

TEST(WindowTarget, DrawsReadsBackResizesAndDeliversTheCloseEvent) {
    test::XvfbDisplay x;
    if (!x.Ok())
        GTEST_SKIP() << x.Reason();
    setenv("DISPLAY", x.Name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    test::WindowLeaksIgnored thirdPartyLeaks;
    log::ScopedLogCapture capture;
    std::string error;
    auto window = WindowTarget::Create("test", 320, 180, error);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_FALSE(window->RendererName().empty());

    ui::Node root("Root");
    root.Transform() = ui::RectTransform::Stretch();
    test::RenderScene::Box(root, "Left", 0, 0, 960, 1080).AddComponent<ui::Image>().color = {1, 0,
                                                                                             0, 1};
    UiRenderer renderer(window->Renderer());
    renderer.Draw(root);
    Texture shot = window->ReadPixels();
    window->Present();
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 180);
    EXPECT_EQ(test::At(shot, 80, 90), (Rgb{255, 0, 0}));
    EXPECT_EQ(test::At(shot, 240, 90), (Rgb{0, 0, 0}));

    // Resized: the layout follows the new size; down to 1 × 1 drawing goes on with one line.
    for (auto [w, h] :
         {std::pair{640, 360}, std::pair{1, 1}, std::pair{1, 1}, std::pair{200, 100}}) {
        SDL_SetWindowSize(window->Window(), w, h);
        SDL_PumpEvents();
        for (int frame = 0; frame < 3; ++frame) {
            renderer.Draw(root);
            shot = window->ReadPixels();
            window->Present();
        }
        ASSERT_EQ(shot.width, w);
        if (w == 640)
            EXPECT_EQ(test::At(shot, 160, 180), (Rgb{255, 0, 0}));
    }
    EXPECT_EQ(capture.Count("Render output is 1 × 1 pixels"), 1u);

    // A close (the window manager's or SDL_QUIT) arrives as SDL_QUIT for the runner to act on.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    bool closed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        closed |= event.type == SDL_QUIT;
    EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace engine::render
