/*
 * Opens the loading panel and resumes the caller once that completes.
 */
#include "src/ui/common/UIPanelController.h"

namespace sprout {

engine::Task<void> UIPanelController::ShowLoading() {
    co_await panels_.OpenPanel<LoadingPanel>(engine::ui::PanelLayer::PopUI);
}

}  // namespace sprout
