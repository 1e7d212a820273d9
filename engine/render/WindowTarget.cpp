/*
 * Opens a window and its renderer through SDL and reads finished frames back as pixels. Create
 * goes in a fixed order, video subsystem, window, renderer, and hands out a target only when all
 * three exist; the destructor undoes them in reverse.
 */
#include "engine/render/WindowTarget.h"

#include "engine/core/Log.h"

namespace engine::render {

std::unique_ptr<WindowTarget> WindowTarget::Create(const char* title, int width, int height,
                                                   std::string& error) {
    std::unique_ptr<WindowTarget> target(new WindowTarget());
    // Stop signals are the runner's (it blocks and polls them); SDL would turn them into SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no video: ") + SDL_GetError();
        return nullptr;
    }
    // Set as soon as the subsystem runs, so that a target dropped by one of the early returns
    // below stops what was started, and one whose start failed stops nothing.
    target->videoStarted_ = true;
    target->window_.reset(SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                           width, height,
                                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!target->window_) {
        error = std::string("no window: ") + SDL_GetError();
        return nullptr;
    }
    target->renderer_.reset(
        SDL_CreateRenderer(target->window_.get(), -1, SDL_RENDERER_ACCELERATED));
    if (!target->renderer_) {
        log::Warning("No accelerated renderer ({}); drawing in software", SDL_GetError());
        target->renderer_.reset(
            SDL_CreateRenderer(target->window_.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!target->renderer_) {
        error = std::string("no renderer: ") + SDL_GetError();
        return nullptr;
    }
    // Zeroed first: if the query fails, the target counts as not accelerated and its name is
    // "unknown".
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(target->renderer_.get(), &info);
    target->accelerated_ = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    target->rendererName_ = info.name ? info.name : "unknown";
    return target;
}

WindowTarget::~WindowTarget() {
    // Reset by hand because the members would otherwise be destroyed after this body, when the
    // video subsystem has already been stopped.
    renderer_.reset();
    window_.reset();
    if (videoStarted_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Pixels, which can outnumber window units on a high-DPI display: an 800 × 600 window at scale 2
// gives 1600 × 1200.
SDL_Point WindowTarget::OutputSize() const {
    SDL_Point size{0, 0};
    SDL_GetRendererOutputSize(renderer_.get(), &size.x, &size.y);
    return size;
}

SDL_Point WindowTarget::WindowSize() const {
    SDL_Point size{0, 0};
    SDL_GetWindowSize(window_.get(), &size.x, &size.y);
    return size;
}

Texture WindowTarget::ReadPixels() const {
    const SDL_Point size = OutputSize();
    Texture out(size.x, size.y);
    if (out.Empty() || SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_RGBA32,
                                            out.rgba.data(), size.x * 4) != 0) {
        log::Error("Window read-back failed: {}", SDL_GetError());
        return {};
    }
    // A window's back buffer may carry no alpha: a screenshot is opaque.
    for (size_t i = 3; i < out.rgba.size(); i += 4)
        out.rgba[i] = 0xFF;
    return out;
}

void WindowTarget::Present() {
    SDL_RenderPresent(renderer_.get());
}

}  // namespace engine::render
