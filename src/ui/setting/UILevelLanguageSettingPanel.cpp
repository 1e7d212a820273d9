#include "src/ui/setting/UILevelLanguageSettingPanel.h"

#include "engine/core/FrameLoop.h"
#include "src/ui/common/UiRoot.h"
#include "src/ui/common/Voice.h"
#include "src/ui/toolkit/ExtensionMethod.h"

namespace sprout {

void UILevelLanguageSettingPanel::OnInit(engine::ui::PanelData*) {
    BackButton = &BindChild<engine::ui::Button>("BackButton");
    StartButton = &BindChild<engine::ui::Button>("StartButton");
    ChineseToggle = &BindChild<engine::ui::Toggle>("Languages/ChineseToggle");
    ChineseHKToggle = &BindChild<engine::ui::Toggle>("Languages/ChineseHKToggle");
    EnglishToggle = &BindChild<engine::ui::Toggle>("Languages/EnglishToggle");
    ExtensionMethod::BindButton(*StartButton, [this] {
        // One start: a double tap must not run the home panel's callback twice.
        if (started_)
            return;
        started_ = true;
        if (mData->StartCallBack)
            mData->StartCallBack();
        CloseSelf();
    });
    ExtensionMethod::BindButton(*BackButton, [this] { CloseSelf(); });
    // The child hears the prompt again in the language just chosen: once, in the next frame,
    // after the group's off and on reports have settled.
    languages_.Bind({ChineseToggle, ChineseHKToggle, EnglishToggle}, Owner().Life(), [this] {
        if (voiceQueued_)
            return;
        voiceQueued_ = true;
        engine::FrameLoop::Require().After(Owner().Life(), 0, [this] {
            voiceQueued_ = false;
            PlayVoice(Owner(), kPromptVoice);
        });
    });
}

void UILevelLanguageSettingPanel::OnShow() {
    backAppCover_.Cover();
    PlayVoice(Owner(), kPromptVoice);
}

void UILevelLanguageSettingPanel::OnHide() {
    backAppCover_.Uncover();
}

void UILevelLanguageSettingPanel::ClearUIComponents() {
    BackButton = StartButton = nullptr;
    ChineseToggle = ChineseHKToggle = EnglishToggle = nullptr;
}

}  // namespace sprout
