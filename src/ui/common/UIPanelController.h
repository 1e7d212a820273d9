// Shows and hides the loading panel for every screen change (the loading protocol):
//   co_await UIPanelController::Instance().ShowLoading();
//   broker.SubscribeOnce<LoadingPanelEnd>(... HideLoading(); release the wait ...);
//   publish LoadingPanelProgress 0 … 1 while loading; wait for the end.
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Lifetime.h"
#include "engine/core/Task.h"
#include "engine/ui/PanelData.h"
#include "engine/ui/PanelLayer.h"
#include "engine/ui/PanelManager.h"
#include "src/ui/common/LoadingPanel.h"
#include "src/ui/common/SceneSingleton.h"

namespace sprout {

class UIPanelController final : public SceneSingleton<UIPanelController> {
  public:
    // The manager is not owned and must outlive the controller.
    explicit UIPanelController(engine::ui::PanelManager& panels) : panels_(panels) {}

    // Opens the loading panel on PopUI (or re-shows it, bar and caption back at 0); completes
    // when it is shown. A failure to open surfaces here.
    engine::Task<void> ShowLoading();
    void HideLoading() { panels_.HidePanel<LoadingPanel>(); }

    // The loading panel on Common, then T; once T is open the loading panel closes.
    template <class T>
    void ShowPanel(engine::ui::PanelLayer layer, std::unique_ptr<engine::ui::PanelData> record) {
        auto shared = std::make_shared<std::unique_ptr<engine::ui::PanelData>>(std::move(record));
        panels_.OpenPanelRoutine<LoadingPanel>(
            lifetime_, engine::ui::PanelLayer::Common, nullptr, [this, layer, shared](auto*) {
                panels_.OpenPanelRoutine<T>(lifetime_, layer, std::move(*shared),
                                            [this](auto*) { panels_.ClosePanel<LoadingPanel>(); });
            });
    }
    void ShowPlotPanel() {}

  private:
    engine::ui::PanelManager& panels_;
    engine::Lifetime lifetime_;
};

}  // namespace sprout
