// The settings pop-up over the level map: the language, and music, sound and voice each with a
// volume slider and an on/off switch. The controls show the settings model's values (without
// reporting) and write what the child changes back into it; the model saves each value and
// applies it through the audio controller at once.
// Main thread only.
#pragma once

#include <string_view>

#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "src/architecture/models/ISettingModel.h"
#include "src/ui/common/UiRoot.h"
#include "src/ui/setting/LanguageToggles.h"

namespace sprout {

struct UISettingPanelData : engine::ui::PanelData {};

class UISettingPanel final : public engine::ui::RecordPanel<UISettingPanelData> {
  public:
    static constexpr std::string_view Name = "UISettingPanel";
    using RecordPanel::RecordPanel;

    engine::ui::Button* BackButton = nullptr;
    engine::ui::Slider* MusicSlider = nullptr;
    engine::ui::Toggle* MusicToggle = nullptr;
    engine::ui::Slider* SoundSlider = nullptr;
    engine::ui::Toggle* SoundToggle = nullptr;
    engine::ui::Slider* VoiceSlider = nullptr;
    engine::ui::Toggle* VoiceToggle = nullptr;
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
    void BindVolume(engine::ui::Slider& slider, engine::Observable<float>& property);
    void BindSwitch(engine::ui::Toggle& toggle, engine::Observable<bool>& property);

    ISettingModel* _settingModel = nullptr;
    LanguageToggles languages_;
    BackAppButtonCover backAppCover_;
};

}  // namespace sprout
