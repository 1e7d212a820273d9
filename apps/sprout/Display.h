// The runner's screen. With a display (DISPLAY or WAYLAND_DISPLAY set) and without --headless it
// is a window (WindowTarget: the GPU renderer where there is one): SDL events are pumped before
// every frame, closing the window quits the runner as the host's "quit" does, every other event
// goes to the view (the module's pointer input), and the view's UI root is drawn after every
// frame. Headless nothing is drawn, until a screenshot asks for one frame of the 1920 × 1080
// software target.
//
// Screenshots (only with a folder): TakeScreenshot draws the view now and writes
// <folder>/<yyyymmdd-hhmmss-mmm>_<name>.png (window: the back buffer read back, headless: the
// software target). The runner takes one whenever a panel finishes opening and when the host
// calls "TakeScreenshot".
//
// Main thread only. Errors: a window that cannot be opened falls back to headless (logged);
// a screenshot that cannot be written is logged and skipped.
#pragma once

#include <SDL2/SDL.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/SoftwareTarget.h"
#include "engine/render/UiRenderer.h"
#include "engine/render/WindowTarget.h"
#include "engine/ui/Node.h"
#include "engine/ui/Vec2.h"

namespace sprout {

// What the display shows and where its input goes.
class DisplayView {
  public:
    virtual ~DisplayView() = default;
    virtual const engine::ui::Node& Root() const = 0;
    virtual void HandleEvent(const SDL_Event& event) = 0;
};

class Display {
  public:
    struct Options {
        bool headless = false;
        std::filesystem::path screenshotFolder;  // empty: no screenshots
        engine::render::RendererOptions renderer;
        SDL_Point windowSize{1280, 720};
        SDL_Point headlessSize{1920, 1080};
    };

    // Chooses the window or headless and says which on stderr; `quit` is called when the window
    // is closed.
    Display(Options options, std::function<void()> quit);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool Windowed() const { return window_ != nullptr; }
    bool TakesScreenshots() const { return !options_.screenshotFolder.empty(); }
    // Not owned; nullptr while no module is loaded (a black screen).
    void SetView(DisplayView* view) { view_ = view; }

    void BeforeFrame();
    void AfterFrame();
    // The file written, or nothing when screenshots are off or it failed.
    std::optional<std::filesystem::path> TakeScreenshot(std::string_view name);

    // SDL's window units (mouse events, y down) to canvas units (y up).
    engine::ui::Vec2 WindowToCanvas(engine::ui::Vec2 windowPoint) const;
    const engine::render::UiRenderer* Renderer() const { return renderer_.get(); }
    engine::render::RenderTarget* Target() const;

  private:
    void Draw();
    bool EnsureHeadlessTarget();

    Options options_;
    std::function<void()> quit_;
    DisplayView* view_ = nullptr;
    engine::ui::Node nothing_{"Nothing"};  // drawn while no module is loaded
    std::unique_ptr<engine::render::WindowTarget> window_;
    std::unique_ptr<engine::render::SoftwareTarget> headless_;
    std::unique_ptr<engine::render::UiRenderer> renderer_;  // last: goes before its target
    int screenshots_ = 0;
};

}  // namespace sprout
