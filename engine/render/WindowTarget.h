// A resizable SDL window with its renderer: the GPU (accelerated) renderer where SDL has one for
// the display, SDL's software renderer on the window surface otherwise. No vsync: the runner's
// frame loop paces itself at 60 frames a second.
// Creating one starts SDL's video subsystem (reference-counted by SDL; stopped again with the
// target). Main thread only. Errors: Create returns nullptr and sets `error` when there is no
// display or no renderer.
#pragma once

#include <memory>
#include <string>

#include "engine/render/RenderTarget.h"
#include "engine/render/SdlPointers.h"

namespace engine::render {

class WindowTarget final : public RenderTarget {
  public:
    static std::unique_ptr<WindowTarget> Create(const char* title, int width, int height,
                                                std::string& error);
    ~WindowTarget() override;

    SDL_Renderer* Renderer() const override { return renderer_.get(); }
    SDL_Point OutputSize() const override;
    // Reads the back buffer: call after drawing and before Present.
    Texture ReadPixels() const override;
    void Present() override;

    SDL_Window* Window() const { return window_.get(); }
    std::uint32_t WindowId() const { return SDL_GetWindowID(window_.get()); }
    // The window's size in SDL's window units (those of mouse events).
    SDL_Point WindowSize() const;
    bool Accelerated() const { return accelerated_; }
    // SDL's name of the renderer ("opengl", "opengles2", "software", …).
    const std::string& RendererName() const { return rendererName_; }

  private:
    WindowTarget() = default;

    WindowPtr window_;
    RendererPtr renderer_;  // after the window: destroyed first
    bool accelerated_ = false;
    std::string rendererName_;
    bool videoStarted_ = false;
};

}  // namespace engine::render
