/*
 * Connects the app's UI to the display, adding scripted taps, screenshots and window input only
 * when they apply. The destructor takes back the registrations that would otherwise reach a dead
 * view.
 */
#include "apps/sprout/ModuleView.h"

#include "engine/core/FrameLoop.h"

namespace sprout {

ModuleView::ModuleView(Display& display, SproutApp& app, InputScript* script)
    : display_(display), app_(app), root_(app.Panels().Root()) {
    if (script) {
        engine::FrameLoop::Require().OnUpdate(
            lifetime_, [this, script] { script->Step(root_, app_.Pointer()); });
    }
    if (display_.TakesScreenshots()) {
        opened_ = app_.Panels().AddOpenedListener(
            [this](engine::ui::Panel* panel) { display_.TakeScreenshot(panel->PanelName()); });
    }
    if (display_.Windowed()) {
        input_ = std::make_unique<engine::render::SdlInput>(
            app_.Pointer(), [this](engine::ui::Vec2 p) { return display_.WindowToCanvas(p); });
    }
    display_.SetView(this);
}

ModuleView::~ModuleView() {
    display_.SetView(nullptr);
    // opened_ stays 0 when screenshots are off, so there is no listener to remove.
    if (opened_)
        app_.Panels().RemoveOpenedListener(opened_);
}

void ModuleView::HandleEvent(const SDL_Event& event) {
    // Without a window input_ is null and events are dropped.
    if (input_)
        input_->Handle(event);
}

}  // namespace sprout
