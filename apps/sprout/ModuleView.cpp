#include "apps/sprout/ModuleView.h"

namespace sprout {

ModuleView::ModuleView(Display& display, SproutApp& app)
    : display_(display), app_(app), root_(app.Panels().Root()) {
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
    if (opened_)
        app_.Panels().RemoveOpenedListener(opened_);
}

void ModuleView::HandleEvent(const SDL_Event& event) {
    if (input_)
        input_->Handle(event);
}

}  // namespace sprout
