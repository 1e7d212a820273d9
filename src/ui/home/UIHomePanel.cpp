/*
 * Binds the two buttons and starts the chain of coroutines that leads away from this screen. A
 * start tap opens the language panel and hands it a callback; that callback, not the tap itself,
 * runs LeaveHome, which picks the next screen from the stored skin id and closes this panel last.
 * A clear tap opens the confirm panel with a callback that sends the clear command. The coroutines
 * are started with the panel owner's lifetime.
 */
#include "src/ui/home/UIHomePanel.h"

#include "engine/core/Log.h"
#include "engine/core/MessageBroker.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/commands/ClearDataCommand.h"
#include "src/architecture/messages/FirstTestBackApp.h"
#include "src/ui/common/UIPanelController.h"
#include "src/ui/common/UiRoot.h"
#include "src/ui/common/Voice.h"
#include "src/ui/home/UIClearDataConfirmPanel.h"
#include "src/ui/home/UIRoleSelectionPanel.h"
#include "src/ui/setting/UILevelLanguageSettingPanel.h"
#include "src/ui/toolkit/ExtensionMethod.h"
#include "src/ui/toolkit/Utils.h"

namespace sprout {

void UIHomePanel::OnInit(engine::ui::PanelData*) {
    _userModel = &OrrinArchitecture::Get<IUserModel>();
    StartButton = &BindChild<engine::ui::Button>("StartButton");
    ClearButton = &BindChild<engine::ui::Button>("ClearButton");
    // Start-up may have left the loading panel shown.
    UIPanelController::Instance().HideLoading();
    ExtensionMethod::BindButton(*StartButton, [this] { StartAction().Forget(Owner().Life()); });
    // A grown-up confirms first: one stray tap must not lose every level played.
    ExtensionMethod::BindButton(*ClearButton, [this] {
        auto record = std::make_unique<UIClearDataConfirmPanelData>();
        // Captures nothing, so the clearing does not depend on this panel's fields when the answer
        // comes.
        record->ConfirmCallBack = [] {
            OrrinArchitecture::Interface().SendCommand<ClearDataCommand>();
            engine::log::Info("Saved data cleared from the home panel");
        };
        Manager()->OpenPanelRoutine<UIClearDataConfirmPanel>(
            Owner().Life(), engine::ui::PanelLayer::PopUI, std::move(record));
    });
    UiRoot::BindBackAppButton(Owner().Life(),
                              [] { engine::MessageBroker::Default().Publish(FirstTestBackApp{}); });
    UiRoot::ShowBackAppButton(true);
}

void UIHomePanel::OnShow() {
    engine::log::Info("UIHomePanel opened");
    PlayVoice(Owner(), kGreetingVoice);
}

engine::Task<void> UIHomePanel::StartAction() {
    if (starting_)
        co_return;
    // Set before the await: a second tap can arrive while OpenPanel is suspended and would open a
    // second language panel.
    starting_ = true;
    auto record = std::make_unique<UILevelLanguageSettingPanelData>();
    engine::Lifetime& life = Owner().Life();
    record->StartCallBack = [this, &life] { LeaveHome().Forget(life); };
    co_await Manager()->OpenPanel<UILevelLanguageSettingPanel>(engine::ui::PanelLayer::Common,
                                                               std::move(record));
    // The language panel is up: a later start (after it was closed some other way) may go again.
    starting_ = false;
}

engine::Task<void> UIHomePanel::LeaveHome() {
    auto* manager = Manager();
    // Skin id -1 stands for no look chosen yet, so the role selection comes next; a stored 0, 1 or
    // 2 goes to the main panel.
    if (_userModel->UserModelStorageData().SkinId != -1) {
        co_await UIPanelController::Instance().ShowLoading();
        co_await Utils::ShowMainPanel();
    } else {
        co_await UIPanelController::Instance().ShowLoading();
        co_await manager->OpenPanel<UIRoleSelectionPanel>(engine::ui::PanelLayer::Common);
    }
    // Closing comes after the awaits, so the next screen has been opened before this one goes.
    CloseSelf();
}

void UIHomePanel::ClearUIComponents() {
    StartButton = nullptr;
    ClearButton = nullptr;
    _userModel = nullptr;
}

}  // namespace sprout
