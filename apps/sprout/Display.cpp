/*
 * Shows a view's UI in an SDL window, or does without one, and saves PNG screenshots in both
 * cases. The constructor settles the choice once. With a window, BeforeFrame passes events to the
 * view and AfterFrame draws and presents; headless, both return at once, and EnsureHeadlessTarget
 * builds a software target for the first screenshot. window_ and headless_ are never both set, and
 * renderer_ belongs to the one that exists, so Draw may run only after one of them does.
 */
#include "apps/sprout/Display.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/render/PngFile.h"

namespace sprout {

namespace {

// Why there is no window to open, or empty when there may be one.
std::string NoWindowReason(bool headless) {
    if (headless)
        return "--headless";
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as not set.
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return "no display: DISPLAY and WAYLAND_DISPLAY are not set";
    return {};
}

// Screenshot names keep to letters, digits, '-' and '_', at most 64 of them.
std::string FileNamePart(std::string_view name) {
    std::string out;
    // Works byte by byte: "Main Menu/2" becomes "Main_Menu_2", and a letter of two bytes in UTF-8
    // becomes two underscores.
    for (char c : name.substr(0, 64)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += plain ? c : '_';
    }
    return out.empty() ? "screen" : out;
}

std::string TimeStamp() {
    // Seconds and milliseconds come from this one reading; two readings could fall on either side
    // of a new second.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    // Pads to three digits so that names sort by time: 7 gives "007", 42 gives "042".
    return std::string(text) + "-" + (millis < 100 ? (millis < 10 ? "00" : "0") : "") +
           std::to_string(millis);
}

}  // namespace

Display::Display(Options options, std::function<void()> quit)
    : options_(std::move(options)), quit_(std::move(quit)) {
    std::string reason = NoWindowReason(options_.headless);
    if (reason.empty()) {
        window_ = engine::render::WindowTarget::Create("Sprout", options_.windowSize.x,
                                                       options_.windowSize.y, reason);
        const char* driver = SDL_GetCurrentVideoDriver();
        // SDL can pick these drivers even though a display variable is set, and their windows are
        // seen by nobody, so the window is dropped for the headless path. The name may be null,
        // hence the test before it is compared.
        if (window_ && driver &&
            (std::string_view(driver) == "dummy" || std::string_view(driver) == "offscreen")) {
            reason = std::string("SDL video driver \"") + driver + "\" shows no window";
            window_.reset();
        }
    }
    if (window_) {
        renderer_ =
            std::make_unique<engine::render::UiRenderer>(window_->Renderer(), options_.renderer);
        engine::log::Info("Display: window {} × {}, {} renderer ({})", options_.windowSize.x,
                          options_.windowSize.y, window_->RendererName(),
                          window_->Accelerated() ? "GPU" : "software");
    } else {
        engine::log::Info("Display: headless ({}){}", reason,
                          TakesScreenshots() ? "; screenshots drawn in software" : "");
    }
    if (TakesScreenshots()) {
        // With an error_code the call reports failure instead of throwing, so a bad folder is
        // logged and the runner goes on.
        std::error_code error;
        std::filesystem::create_directories(options_.screenshotFolder, error);
        if (error)
            engine::log::Error("Screenshot folder {}: {}", options_.screenshotFolder.string(),
                               error.message());
    }
}

Display::~Display() = default;

// Returns nullptr when headless until the first screenshot has built the software target.
engine::render::RenderTarget* Display::Target() const {
    if (window_)
        return window_.get();
    return headless_.get();
}

// Returns true when there is something to draw on. After a failure headless_ stays empty, so the
// next screenshot tries again.
bool Display::EnsureHeadlessTarget() {
    if (window_ || headless_)
        return true;
    headless_ =
        engine::render::SoftwareTarget::Create(options_.headlessSize.x, options_.headlessSize.y);
    if (!headless_)
        return false;
    renderer_ =
        std::make_unique<engine::render::UiRenderer>(headless_->Renderer(), options_.renderer);
    return true;
}

void Display::BeforeFrame() {
    if (!window_)
        return;
    SDL_Event event;
    // Empties the whole queue each frame; events after a quit are still handled, since quit_ is
    // just called and the loop goes on.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            engine::log::Info("Window closed; quitting");
            if (quit_)
                quit_();
            continue;
        }
        if (view_)
            view_->HandleEvent(event);
    }
}

void Display::Draw() {
    // Needs renderer_: AfterFrame gets here only with a window, TakeScreenshot only after
    // EnsureHeadlessTarget succeeded.
    renderer_->Draw(view_ ? view_->Root() : nothing_);
}

void Display::AfterFrame() {
    if (!window_)
        return;
    Draw();
    window_->Present();
}

std::optional<std::filesystem::path> Display::TakeScreenshot(std::string_view name) {
    // The folder is tested first, so no software target is built when screenshots are off.
    if (!TakesScreenshots() || !EnsureHeadlessTarget())
        return std::nullopt;
    // Drawn afresh and read back with no Present between, because SDL leaves the back buffer's
    // content undefined after presenting.
    Draw();
    const engine::Texture pixels = Target()->ReadPixels();
    std::filesystem::path file =
        options_.screenshotFolder / (TimeStamp() + "_" + FileNamePart(name) + ".png");
    // screenshots_ counts these clashes, not the files: the first turns "x.png" into "x-1.png",
    // the next clash, whatever its name, gets "-2".
    if (std::filesystem::exists(file))  // two in one millisecond
        file.replace_filename(file.stem().string() + "-" + std::to_string(++screenshots_) + ".png");
    if (!engine::render::SavePng(pixels, file))
        return std::nullopt;
    engine::log::Info("Screenshot {}", file.string());
    return file;
}

engine::ui::Vec2 Display::WindowToCanvas(engine::ui::Vec2 windowPoint) const {
    if (!window_)
        return windowPoint;
    // High-DPI windows have more pixels than window units; the size is read afresh, so an event
    // right after a resize maps like the next frame is drawn.
    const SDL_Point units = window_->WindowSize();
    const SDL_Point pixels = window_->OutputSize();
    // With a window of 1280 × 720 units and 2560 × 1440 pixels, the point (100, 50) becomes (200,
    // 100). A size of zero leaves the coordinate as it is instead of dividing by zero.
    const engine::ui::Vec2 screen{units.x > 0 ? windowPoint.x * pixels.x / units.x : windowPoint.x,
                                  units.y > 0 ? windowPoint.y * pixels.y / units.y : windowPoint.y};
    // Takes the same match value as the renderer's options, so that a click lands on what was
    // drawn there.
    engine::render::CanvasScaler scaler(options_.renderer.matchWidthOrHeight);
    scaler.SetScreenSize(pixels.x, pixels.y);
    return scaler.ScreenToCanvas(screen);
}

}  // namespace sprout
