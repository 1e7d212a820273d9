/*
 * Connects the controls of the settings board to the observable properties of the settings model.
 * OnInit binds every child first, then hands each slider or toggle and its property to BindVolume
 * or BindSwitch, which link the two in both directions. The language toggles go through the shared
 * LanguageToggles instead, and here they need no extra callback.
 */
#include "src/ui/setting/UISettingPanel.h"

#include "src/architecture/OrrinArchitecture.h"
#include "src/ui/common/UiRoot.h"
#include "src/ui/toolkit/ExtensionMethod.h"

namespace sprout {

void UISettingPanel::OnInit(engine::ui::PanelData*) {
    // Fetched first, as the bindings below take references to the model's properties.
    _settingModel = &OrrinArchitecture::Get<ISettingModel>();
    BackButton = &BindChild<engine::ui::Button>("Board/BackButton");
    MusicSlider = &BindChild<engine::ui::Slider>("Board/Music/MusicSlider");
    MusicToggle = &BindChild<engine::ui::Toggle>("Board/Music/MusicToggle");
    SoundSlider = &BindChild<engine::ui::Slider>("Board/Sound/SoundSlider");
    SoundToggle = &BindChild<engine::ui::Toggle>("Board/Sound/SoundToggle");
    VoiceSlider = &BindChild<engine::ui::Slider>("Board/Voice/VoiceSlider");
    VoiceToggle = &BindChild<engine::ui::Toggle>("Board/Voice/VoiceToggle");
    ChineseToggle = &BindChild<engine::ui::Toggle>("Board/Languages/ChineseToggle");
    ChineseHKToggle = &BindChild<engine::ui::Toggle>("Board/Languages/ChineseHKToggle");
    EnglishToggle = &BindChild<engine::ui::Toggle>("Board/Languages/EnglishToggle");

    ExtensionMethod::BindButton(*BackButton, [this] { CloseSelf(); });
    languages_.Bind({ChineseToggle, ChineseHKToggle, EnglishToggle}, Owner().Life());
    BindVolume(*MusicSlider, _settingModel->BGMVolume());
    BindSwitch(*MusicToggle, _settingModel->BGMSwitch());
    BindVolume(*SoundSlider, _settingModel->SoundVolume());
    BindSwitch(*SoundToggle, _settingModel->SoundSwitch());
    BindVolume(*VoiceSlider, _settingModel->VoiceVolume());
    BindSwitch(*VoiceToggle, _settingModel->VoiceSwitch());
}

// A property change moves the slider silently, and a drag sets the property. With a reporting
// setter, the slider's listener would answer each property change with another Set. The
// subscription holds a reference to the slider, so it is tied to the panel's Lifetime and must not
// outlast it.
void UISettingPanel::BindVolume(engine::ui::Slider& slider, engine::Observable<float>& property) {
    property.Subscribe(Owner().Life(),
                       [&slider](const float& value) { slider.SetValueWithoutNotify(value); });
    slider.AddListener(Owner().Life(), [&property](float value) { property.Set(value); });
}

// The same two-way link for an on/off value. Switch and volume are separate properties, so
// switching music off leaves its slider where it was.
void UISettingPanel::BindSwitch(engine::ui::Toggle& toggle, engine::Observable<bool>& property) {
    property.Subscribe(Owner().Life(),
                       [&toggle](const bool& on) { toggle.SetIsOnWithoutNotify(on); });
    toggle.AddListener(Owner().Life(), [&property](bool on) { property.Set(on); });
}

void UISettingPanel::OnShow() {
    backAppCover_.Cover();
}

void UISettingPanel::OnHide() {
    backAppCover_.Uncover();
}

// Clears only the fields. The bindings captured the controls and properties themselves, so it is
// the Lifetime that ends them.
void UISettingPanel::ClearUIComponents() {
    BackButton = nullptr;
    MusicSlider = SoundSlider = VoiceSlider = nullptr;
    MusicToggle = SoundToggle = VoiceToggle = nullptr;
    ChineseToggle = ChineseHKToggle = EnglishToggle = nullptr;
    _settingModel = nullptr;
}

}  // namespace sprout
