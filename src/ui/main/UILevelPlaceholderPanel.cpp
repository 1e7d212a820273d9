/*
 * Shows a level's name and picture with a way back, and keeps the same exchange with the loading
 * panel as a real level. Opening binds the buttons and starts the load; the load ends by reporting
 * full progress, and the end message that answers it hides the loading panel. The record's level
 * id drives the title, the picture and the log, so it has to be set before the panel opens.
 */
#include "src/ui/main/UILevelPlaceholderPanel.h"

#include <spdlog/fmt/fmt.h>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/Log.h"
#include "engine/core/MessageBroker.h"
#include "engine/ui/Image.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"
#include "src/architecture/Platform.h"
#include "src/architecture/messages/FirstTestBackApp.h"
#include "src/architecture/messages/LoadingPanelEnd.h"
#include "src/architecture/messages/LoadingPanelProgress.h"
#include "src/config/LevelInfoConfig.h"
#include "src/ui/common/UIPanelController.h"
#include "src/ui/common/UiRoot.h"
#include "src/ui/main/UIMainPanelLevelButton.h"
#include "src/ui/toolkit/ExtensionMethod.h"
#include "src/ui/toolkit/SpriteSet.h"
#include "src/ui/toolkit/Utils.h"

namespace sprout {

void UILevelPlaceholderPanel::OnInit(engine::ui::PanelData*) {
    MapButton = &BindChild<engine::ui::Button>("MapButton");
    engine::log::Info("Level {} opened as a placeholder: its own panel is not built yet",
                      mData->LevelId);
    ExtensionMethod::BindButton(*MapButton, [this] { BackToMap().Forget(Owner().Life()); });
    UiRoot::BindBackAppButton(Owner().Life(),
                              [] { engine::MessageBroker::Default().Publish(FirstTestBackApp{}); });
    UiRoot::ShowBackAppButton(true);
    Load().Forget(Owner().Life());
}

engine::Task<void> UILevelPlaceholderPanel::Load() {
    engine::ui::Text& name = BindChild<engine::ui::Text>("Title");
    const std::string term = fmt::format("关卡名称/{}", mData->LevelId);
    if (auto* localized = name.Owner().GetComponent<engine::ui::LocalizedText>())
        localized->SetTerm(term);
    else
        name.Owner().AddComponent<engine::ui::LocalizedText>(Platform::Current().Localization(),
                                                             term);
    // The map left the loading panel up: this panel ends it, as a level does.
    engine::MessageBroker::Default().SubscribeOnce<LoadingPanelEnd>(
        Owner().Life(),
        [](const LoadingPanelEnd&) { UIPanelController::Instance().HideLoading(); });
    // A missing row or picture must not stop the load: the progress message below still has to go
    // out, or the loading panel would stay up.
    try {
        const auto& row = LevelInfoConfig::FindByID(mData->LevelId);
        // Takes the coloured variant whether or not the level is passed: a BgImg of `a` gives `a
        // 彩色.png`.
        auto sprite = co_await Utils::LoadAsset<engine::Sprite>(
            std::string(UIMainPanelLevelButton::kPictureFolder) + row.BgImg + " 彩色.png");
        SpriteSet::Show(BindChild<engine::ui::Image>("Picture"), sprite);
    } catch (const std::exception& e) {
        engine::log::Warning("Placeholder level {}: no picture: {}", mData->LevelId, e.what());
    }
    engine::MessageBroker::Default().Publish(LoadingPanelProgress{1});
}

engine::Task<void> UILevelPlaceholderPanel::BackToMap() {
    // A second tap while the map is still opening ends here; otherwise each tap would ask for the
    // map again.
    if (leaving_)
        co_return;
    leaving_ = true;
    co_await Utils::ShowMainPanel();
    // Runs only after ShowMainPanel has finished, so this panel stays up until then.
    CloseSelf();
}

void UILevelPlaceholderPanel::ClearUIComponents() {
    MapButton = nullptr;
}

}  // namespace sprout
