// One dialogue group as a voiced story: per line a speaker name, up to three character pictures
// (the speaking side bright, the others dimmed), a background with optional fades and effect,
// the line typed out, its voice (the child's own lines in a boy's or a girl's voice), and taps
// to go on or hear it again. The box slides in, each line ends once, and after the last the box
// slides out, the panel closes and EndCallBack runs once.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/BatchHandle.h"
#include "engine/assets/Sprite.h"
#include "engine/core/Task.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "src/architecture/models/IUserModel.h"
#include "src/config/DialogueConfig.h"
#include "src/ui/story/LineVoice.h"
#include "src/ui/story/Typewriter.h"
#include "src/ui/toolkit/SpriteSet.h"

namespace sprout {

struct UIDialoguePanelData : engine::ui::PanelData {
    int DialogueGroupId = 0;
    std::function<void()> EndCallBack;
    std::string I18key;              // the text of row kRecordLine
    std::string AthleticsAudioPath;  // the voice of row kRecordLine
    std::vector<std::string> StringSeat;
};

class UIDialoguePanel final : public engine::ui::RecordPanel<UIDialoguePanelData> {
  public:
    static constexpr std::string_view Name = "UIDialoguePanel";
    // The motor level's line: its text and voice come with the record.
    static constexpr int kRecordLine = 15021;
    static constexpr std::string_view kPlayerName = "玩家";
    static constexpr std::string_view kVoiceFolder =
        "Assets/ProjectAssets/Audios/AudioAb/Localization语音/音频/";
    static constexpr std::string_view kEffectFolder =
        "Assets/ProjectAssets/UI/Art/UIPrefab/UIDialoguePanel/";
    static constexpr float kHiddenBoxY = -1000;
    static constexpr double kSlideSeconds = 0.3;
    static constexpr double kFadeSeconds = 1.5;
    using RecordPanel::RecordPanel;

    engine::ui::Node* Bg = nullptr;
    engine::ui::Image* BgImg = nullptr;
    engine::ui::Image* BgFix_1 = nullptr;
    engine::ui::Node* FxParent = nullptr;
    engine::ui::Image* CharacterPaintingLeftImg = nullptr;
    engine::ui::Image* CharacterPaintingCentenImg = nullptr;
    engine::ui::Image* CharacterPaintingRightImg = nullptr;
    engine::ui::Node* DialogueBg = nullptr;
    engine::ui::Text* DialogueText = nullptr;
    engine::ui::Text* DialogueNameLeft = nullptr;
    engine::ui::Text* DialogueNameRight = nullptr;
    engine::ui::Node* TouchTip = nullptr;
    engine::ui::Button* NextButton = nullptr;
    engine::ui::Button* RePlayAudioButton = nullptr;
    engine::ui::Button* ReStartButton = nullptr;
    engine::audio::AudioSource* Voice = nullptr;

    // What the tests and the guide read.
    const DialogueConfig::Row& CurrentRow() const { return _row; }
    bool Typing() const { return _isAction; }
    // Its pictures loaded and its first line shown: taps count.
    bool Ready() const { return _isCanTouch; }
    double TextDelay() const { return textDelay; }
    const std::string& EffectName() const { return effectName_; }
    engine::ui::Node* Effect() const { return effect_.Get(); }
    // The voice address of `row` for the current language and child.
    std::string VoiceAddress(const DialogueConfig::Row& row) const;
    // The speaker's name as shown.
    std::string SpeakerName(const DialogueConfig::Row& row) const;

    void TouchNextLine();
    void TouchRestart();

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void OnHide() override;
    void ClearUIComponents() override;

  private:
    engine::Task<void> Init();
    void ShowDialogueLine();
    void ShowEffect(const std::string& name);
    engine::Task<void> LoadEffect(std::string name, std::uint64_t asked);
    std::string LineText() const;
    void ShowSpeakerAndPictures();
    void ShowPicture(engine::ui::Image& image, const std::string& address, bool speaking);
    void StartFx(const std::string& code, std::function<void()> followUp);
    void SlideOut();
    void RefreshButtons();
    void EndOnce(std::function<void()> then);

    DialogueConfig::Row _row;
    IUserModel* _userModel = nullptr;
    std::string _dialogueLine;
    bool _isAction = false;
    bool _isInput = false;
    double textDelay = Typewriter::kDelay;
    Typewriter _actionController;
    std::string effectName_;
    engine::ui::NodeHandle effect_;
    std::uint64_t effectAsked_ = 0;
    bool _isClose = false;
    bool _isCanTouch = true;
    bool _isFxPlay = false;
    bool _isPlayNpcAudio = false;
    bool lineEnding_ = false;  // the current line's next press was taken
    SpriteSet _tempSprites;
    engine::BatchHandle<engine::Sprite> spriteHandle_;
    LineVoice voice_;
    std::vector<std::string> effectTemplates_;  // effect templates built, held until hidden
};

}  // namespace sprout
