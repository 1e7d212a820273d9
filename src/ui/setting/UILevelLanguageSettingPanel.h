// The language choice after the home panel's start button: three language cards and a start
// button that runs the home panel's callback and closes this panel. The language chosen here is
// not saved. The back button closes the panel (back to the home screen).
// Main thread only.
#pragma once

#include <functional>
#include <string_view>

#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Toggle.h"
#include "src/ui/common/UiRoot.h"
#include "src/ui/setting/LanguageToggles.h"

namespace sprout {

struct UILevelLanguageSettingPanelData : engine::ui::PanelData {
    std::function<void()> StartCallBack;
};

class UILevelLanguageSettingPanel final
    : public engine::ui::RecordPanel<UILevelLanguageSettingPanelData> {
  public:
    static constexpr std::string_view Name = "UILevelLanguageSettingPanel";
    static constexpr std::string_view kPromptVoice =
        "Assets/ProjectAssets/Audio/Voice/{lang}/Language_Prompt.mp3";
    using RecordPanel::RecordPanel;

    engine::ui::Button* BackButton = nullptr;
    engine::ui::Button* StartButton = nullptr;
    engine::ui::Toggle* ChineseToggle = nullptr;
    engine::ui::Toggle* ChineseHKToggle = nullptr;
    engine::ui::Toggle* EnglishToggle = nullptr;

    void UpdateLanguageToggle() { languages_.UpdateLanguageToggle(); }

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void OnShow() override;
    void OnHide() override;
    void ClearUIComponents() override;

  private:
    LanguageToggles languages_;
    BackAppButtonCover backAppCover_;
    bool started_ = false;
    bool voiceQueued_ = false;
};

}  // namespace sprout
