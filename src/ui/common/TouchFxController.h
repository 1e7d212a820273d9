// A small burst of sparks wherever the child touches the screen, over every panel.
// Each press of the primary pointer calls CreateFx with its position; CreateFx loads the effect
// template kFxAddress, places it at the point (over everything else under the UI root) and
// forgets it: the effect removes itself (ClickFx). A failure ends that one effect with a log
// line; later taps try again.
// Main thread only.
#pragma once

#include <string_view>

#include "engine/core/Lifetime.h"
#include "engine/core/Task.h"
#include "engine/ui/PanelManager.h"
#include "engine/ui/PointerInput.h"
#include "engine/ui/Vec2.h"
#include "src/ui/common/SceneSingleton.h"

namespace sprout {

class TouchFxController final : public SceneSingleton<TouchFxController> {
  public:
    static constexpr std::string_view kFxAddress = "Assets/ProjectAssets/Prefab/FX_点击效果.prefab";

    // Neither is owned; both must outlive the controller.
    TouchFxController(engine::ui::PanelManager& panels, engine::ui::PointerInput& pointer);

    // Start-up calls it; the controller already listens once it exists.
    void Init() {}
    // `position` in canvas units (y up), as the pointer reports it.
    void CreateFx(engine::ui::Vec2 position);

  private:
    engine::Task<void> Spawn(engine::ui::Vec2 position);

    engine::ui::PanelManager& panels_;
    engine::Lifetime lifetime_;
};

}  // namespace sprout
