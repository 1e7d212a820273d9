// The guide's dialog box: a character's picture and name and its lines, one at a time, typed out
// and voiced ("Guide_<step>_<lang>_<line>.mp3"). The box slides in from below; next goes to the
// following line, and after the last the box slides out, hides and publishes GuideDialogEnd.
// Restart finishes a line being typed, or says the line again once it is typed; both wait while
// the voice plays.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Task.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/architecture/models/IUserModel.h"
#include "src/ui/story/LineVoice.h"
#include "src/ui/story/Typewriter.h"

namespace sprout {

class UILevel_GuidePanel;

class UILevel_Guide_DialogBox final : public engine::ui::Component {
  public:
    static constexpr std::string_view kComponentName = "UILevel_Guide_DialogBox";
    static constexpr std::string_view kVoiceFolder =
        "Assets/ProjectAssets/Audios/AudioAb/Localization语音/音频/";
    static constexpr float kHiddenY = -1000;
    static constexpr double kSlideSeconds = 0.3;

    explicit UILevel_Guide_DialogBox(engine::ui::Node& owner);
    ~UILevel_Guide_DialogBox() override;

    engine::ui::Node* MessageRoot = nullptr;
    engine::ui::Image* CharacterPaintingLeftImg = nullptr;
    engine::ui::Node* DialogueBg = nullptr;
    engine::ui::Text* DialogueText = nullptr;
    engine::ui::Text* DialogueNameLeft = nullptr;
    engine::ui::Button* ReStartButton = nullptr;
    engine::ui::Button* RePlayAudioButton = nullptr;
    engine::ui::Button* NextButton = nullptr;
    engine::audio::AudioSource* Voice = nullptr;

    // Binds the children and the buttons; the panel calls it once, when it is created.
    void Bind();
    void ShowDialogs(std::vector<std::string> lines, const std::string& picture,
                     const std::string& name, int rowId, UILevel_GuidePanel& panel);
    void TouchRestart();
    void NextLine();

    // The voice of line `index` of step `rowId` in the current language.
    static std::string VoiceAddress(int rowId, int index);
    int CurrentIndex() const { return _currentIndex; }
    bool Typing() const { return _isAction; }
    bool PlayingVoice() const { return _isPlayNpcAudio; }
    double TextDelay() const { return textDelay; }

  private:
    void MoveIn();
    void MoveOut();
    void ShowDialog(int index);
    void ShowDialogueLine(const std::string& line);
    void PlayAudio();
    void UpdateTouchTip();

    UILevel_GuidePanel* _guidePanel = nullptr;
    IUserModel* _userModel = nullptr;
    int _rowId = 0;
    std::vector<std::string> _chats;
    int _currentIndex = 0;
    std::string _dialogueLine;
    bool _isAction = false;
    bool _isInput = false;
    double textDelay = Typewriter::kDelay;
    Typewriter _actionController;
    bool _isMoveOut = false;
    bool _isPlayNpcAudio = false;
    LineVoice _abAudiolist;  // the voice clips, released with the box
};

}  // namespace sprout
