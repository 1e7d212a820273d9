/*
 * Builds an effect node for each pointer press and adds it under the UI root at the pressed point.
 * Building is asynchronous, so each press runs its own Spawn routine and several can be under way
 * together.
 */
#include "src/ui/common/TouchFxController.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace sprout {

TouchFxController::TouchFxController(engine::ui::PanelManager& panels,
                                     engine::ui::PointerInput& pointer)
    : panels_(panels) {
    pointer.AddPressListener(lifetime_, [this](engine::ui::Vec2 at) { CreateFx(at); });
}

void TouchFxController::CreateFx(engine::ui::Vec2 position) {
    // The routine uses the controller's members after it resumes, so it is tied to the
    // controller's lifetime.
    Spawn(position).Forget(lifetime_);
}

engine::Task<void> TouchFxController::Spawn(engine::ui::Vec2 position) {
    std::unique_ptr<engine::ui::Node> fx;
    try {
        fx = co_await panels_.BuildTemplate(std::string(kFxAddress), "FX_点击效果");
    } catch (const std::exception& e) {
        engine::log::Warning("Tap effect not shown: {}", e.what());
        co_return;
    }
    // Centred on the point in canvas space, whatever the template's own anchors were.
    auto& rect = fx->Transform();
    // With both anchors at the parent's origin, the offset is the press point itself: (300, 200)
    // is stored unchanged.
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.anchoredPosition = position;
    // Added only after it is placed, because ClickFx waits for a parent before it bursts.
    panels_.Root().AddChild(std::move(fx));
}

}  // namespace sprout
