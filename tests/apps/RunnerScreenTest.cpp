// The runner's screen: the real binary headless and in a window (on Xvfb), screenshots of the
// home panel and on the host's call with the host channel unchanged; and the Display in-process
// on Xvfb: closing the window quits, other events reach the view. Window tests skip without Xvfb.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/sprout/Display.h"
#include "engine/render/SdlPointers.h"
#include "engine/ui/Image.h"
#include "tests/apps/ChildProcess.h"
#include "tests/engine/render/XvfbDisplay.h"
#include "tests/support/TempFolder.h"

namespace sprout {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

constexpr const char* kStartData =
    R"({"call":"ReceiveFlutterData","text":"{\"code\":\"startdata\",\"data\":{\"id\":\"1\",\"lang\":\"hans\"}}"})"
    "\n";

struct Rgb {
    int r, g, b;
};

Rgb PixelAt(SDL_Surface* s, int x, int y) {
    Uint32 value = 0;
    std::memcpy(&value,
                static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                s->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(value, s->format, &r, &g, &b);
    return {r, g, b};
}

bool Near(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

std::vector<std::filesystem::path> Pngs(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".png")
            files.push_back(entry.path());
    return files;
}

std::filesystem::path Ending(const std::vector<std::filesystem::path>& files,
                             const std::string& suffix) {
    for (const auto& f : files)
        if (f.filename().string().ends_with(suffix))
            return f;
    return {};
}

// The home panel as the template lays it out, at `scale` screen pixels per canvas unit: its
// background, the start button's orange, and the title's dark green ink in its rect.
void ExpectHomePanel(const std::filesystem::path& png, int width, int height) {
    ASSERT_FALSE(png.empty());
    engine::render::SurfacePtr shot(IMG_Load(png.c_str()));
    ASSERT_NE(shot, nullptr) << IMG_GetError();
    ASSERT_EQ(shot->w, width);
    ASSERT_EQ(shot->h, height);
    const float s = width / 1920.0f;
    EXPECT_TRUE(Near(PixelAt(shot.get(), 20, 20), {158, 214, 237}));
    EXPECT_TRUE(Near(PixelAt(shot.get(), int(760 * s), int(760 * s)), {250, 184, 66}))
        << "the start button's corner";
    int ink = 0;
    for (int y = int(170 * s); y < int(310 * s); ++y)
        for (int x = int(400 * s); x < int(1520 * s); ++x)
            ink += PixelAt(shot.get(), x, y).g < 150;
    EXPECT_GT(ink, 500 * s * s) << "the title";
}

class RunnerScreenTest : public ::testing::Test {
  protected:
    std::string DataFolder() const {
        return "SPROUT_DATA_FOLDER=" + (folder.Path() / "data").string();
    }
    std::filesystem::path Shots() const { return folder.Path() / "shots"; }
    testing::TempFolder folder;
};

TEST_F(RunnerScreenTest, HeadlessScreenshotsOfTheHomePanelAndOnTheHostsCall) {
    ChildProcess child(SPROUT_RUNNER_BINARY, {"--headless", "--screenshots", Shots().string()},
                       {DataFolder()});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Write(kStartData));
    ASSERT_TRUE(child.WaitForStderr("Screenshot ", 30s)) << child.Stderr();
    ASSERT_TRUE(child.Write(R"({"call":"TakeScreenshot","text":"after start/1"})"
                            "\n"));
    child.CloseStdin();
    auto code = child.WaitForExit(30s);
    ASSERT_TRUE(code.has_value()) << child.Stderr();
    EXPECT_EQ(*code, 0) << child.Stderr();
    // The host channel carries what it always did, nothing more.
    EXPECT_EQ(child.Stdout(), R"({"code":"gamestart","data":""})"
                              "\n");
    EXPECT_NE(child.Stderr().find("Display: headless (--headless)"), std::string::npos);
    const auto files = Pngs(Shots());
    ASSERT_EQ(files.size(), 2u) << child.Stderr();
    ExpectHomePanel(Ending(files, "_UIHomePanel.png"), 1920, 1080);
    ExpectHomePanel(Ending(files, "_after_start_1.png"), 1920, 1080);
}

TEST_F(RunnerScreenTest, WithoutADisplayTheRunnerSaysItRunsHeadless) {
    ChildProcess child(SPROUT_RUNNER_BINARY, {}, {DataFolder(), "DISPLAY=", "WAYLAND_DISPLAY="});
    ASSERT_TRUE(child.Started());
    child.CloseStdin();
    auto code = child.WaitForExit(30s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_NE(child.Stderr().find(
                  "Display: headless (no display: DISPLAY and WAYLAND_DISPLAY are not set)"),
              std::string::npos)
        << child.Stderr();
}

TEST_F(RunnerScreenTest, WithADisplayTheRunnerDrawsAWindowAndScreenshotsReadItBack) {
    engine::render::test::XvfbDisplay x;
    if (!x.Ok())
        GTEST_SKIP() << x.Reason();
    // A sanitizer build's leak report at exit would be about the GL and D-Bus libraries.
    ChildProcess child(SPROUT_RUNNER_BINARY, {"--screenshots", Shots().string()},
                       {DataFolder(), "DISPLAY=" + x.Name(), "SDL_VIDEODRIVER=x11",
                        "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Write(kStartData));
    child.CloseStdin();
    auto code = child.WaitForExit(30s);
    ASSERT_TRUE(code.has_value()) << child.Stderr();
    EXPECT_EQ(*code, 0) << child.Stderr();
    EXPECT_NE(child.Stderr().find("Display: window 1280 × 720"), std::string::npos)
        << child.Stderr();
    EXPECT_EQ(child.Stdout(), R"({"code":"gamestart","data":""})"
                              "\n");
    ExpectHomePanel(Ending(Pngs(Shots()), "_UIHomePanel.png"), 1280, 720);
}

// A view that records the events it is given.
class RecordingView : public DisplayView {
  public:
    RecordingView() { root.Transform() = engine::ui::RectTransform::Stretch(); }
    const engine::ui::Node& Root() const override { return root; }
    void HandleEvent(const SDL_Event& event) override { types.push_back(event.type); }
    engine::ui::Node root{"Root"};
    std::vector<Uint32> types;
};

TEST_F(RunnerScreenTest, ClosingTheWindowQuitsAndOtherEventsReachTheView) {
    engine::render::test::XvfbDisplay x;
    if (!x.Ok())
        GTEST_SKIP() << x.Reason();
    setenv("DISPLAY", x.Name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    engine::render::test::WindowLeaksIgnored thirdPartyLeaks;
    int quits = 0;
    Display::Options options;
    options.windowSize = {640, 360};
    Display display(options, [&] { ++quits; });
    ASSERT_TRUE(display.Windowed());
    RecordingView view;
    display.SetView(&view);
    display.BeforeFrame();  // what the window manager sent on opening
    view.types.clear();

    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    SDL_PushEvent(&motion);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    display.BeforeFrame();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(view.types, (std::vector<Uint32>{SDL_MOUSEMOTION}));
    display.AfterFrame();

    // The window's centre is the canvas's centre; its top-left the canvas's top-left.
    const engine::ui::Vec2 centre = display.WindowToCanvas({320, 180});
    EXPECT_NEAR(centre.x, 960, 0.5f);
    EXPECT_NEAR(centre.y, 540, 0.5f);
    const engine::ui::Vec2 corner = display.WindowToCanvas({0, 0});
    EXPECT_NEAR(corner.x, 0, 0.5f);
    EXPECT_NEAR(corner.y, 1080, 0.5f);
}

}  // namespace
}  // namespace sprout
