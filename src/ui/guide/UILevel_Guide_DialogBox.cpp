#include "src/ui/guide/UILevel_Guide_DialogBox.h"

#include <spdlog/fmt/fmt.h>
#include <exception>
#include <memory>
#include <stdexcept>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/MessageBroker.h"
#include "engine/ui/Localization.h"
#include "engine/ui/Node.h"
#include "engine/ui/NodeTweens.h"
#include "engine/ui/RequiredChild.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/Platform.h"
#include "src/architecture/messages/GuideDialogEnd.h"
#include "src/ui/common/Voice.h"
#include "src/ui/guide/UILevel_GuidePanel.h"
#include "src/ui/toolkit/ExtensionMethod.h"
#include "src/ui/toolkit/Utils.h"

namespace sprout {

namespace {

using engine::ui::RequiredChild;
constexpr std::string_view kWho = "UILevel_Guide_DialogBox";

}  // namespace

UILevel_Guide_DialogBox::UILevel_Guide_DialogBox(engine::ui::Node& owner) : Component(owner) {}

UILevel_Guide_DialogBox::~UILevel_Guide_DialogBox() {
    // The typewriter's callback captures this, so typing is ended while the box's members still
    // exist.
    _actionController.Finish();
    _abAudiolist.Release();
}

void UILevel_Guide_DialogBox::Bind() {
    engine::ui::Node& box = Owner();
    MessageRoot = &RequiredChild(box, "MessageRoot", kWho);
    CharacterPaintingLeftImg =
        &RequiredChild<engine::ui::Image>(box, "MessageRoot/CharacterPaintingLeftImg", kWho);
    DialogueBg = &RequiredChild(box, "MessageRoot/DialogueBg", kWho);
    DialogueText = &RequiredChild<engine::ui::Text>(box, "MessageRoot/DialogueText", kWho);
    DialogueNameLeft = &RequiredChild<engine::ui::Text>(box, "MessageRoot/DialogueNameLeft", kWho);
    ReStartButton = &RequiredChild<engine::ui::Button>(box, "MessageRoot/ReStartButton", kWho);
    RePlayAudioButton =
        &RequiredChild<engine::ui::Button>(box, "MessageRoot/RePlayAudioButton", kWho);
    NextButton = &RequiredChild<engine::ui::Button>(box, "MessageRoot/NextButton", kWho);
    Voice = &RequiredChild<engine::audio::AudioSource>(box, "Voice", kWho);
    _userModel = &OrrinArchitecture::Get<IUserModel>();
    // The typing delay is chosen once, here, while the voice address reads the language anew for
    // each line.
    if (GameConfig::GameLanguage == GameLanguage::EN)
        textDelay = Typewriter::kEnglishDelay;
    ExtensionMethod::BindButton(*ReStartButton, [this] { TouchRestart(); });
    // Both buttons share one handler, which tells "finish typing" from "say it again" by
    // _isAction.
    ExtensionMethod::BindButton(*RePlayAudioButton, [this] { TouchRestart(); });
    ExtensionMethod::BindButton(*NextButton, [this] { NextLine(); });
}

void UILevel_Guide_DialogBox::ShowDialogs(std::vector<std::string> lines,
                                          const std::string& picture, const std::string& name,
                                          int rowId, UILevel_GuidePanel& panel) {
    _guidePanel = &panel;
    _rowId = rowId;
    // Hidden while its contents change, so the last speaker does not show; MoveIn brings it back
    // from below.
    MessageRoot->SetActive(false);
    const std::string address = std::string(Utils::kVerticalDrawingFolder) + picture + ".png";
    if (SpriteSet::Show(*CharacterPaintingLeftImg, panel.TempSprites().Find(address))) {
        CharacterPaintingLeftImg->Owner().SetActive(true);
    } else {
        engine::log::Warning("Guide {}: no picture {}", rowId, address);
        // Without a picture the image is hidden, or the previous speaker's would stay beside the
        // new name.
        CharacterPaintingLeftImg->Owner().SetActive(false);
    }
    const std::string nameKey = "Dialogue/Name/" + name;
    DialogueNameLeft->SetValue(Platform::Current().Localization().Translate(nameKey));
    _currentIndex = 0;
    _chats = std::move(lines);
    // Comes before the first line because it clears _isMoveOut, left set by the previous dialog.
    // While that is set, taps are ignored and the replay button stays hidden.
    MoveIn();
    ShowDialog(0);
}

void UILevel_Guide_DialogBox::MoveIn() {
    _isMoveOut = false;
    MessageRoot->Transform().anchoredPosition.y = kHiddenY;
    MessageRoot->SetActive(true);
    engine::ui::TweenAnchoredY(*MessageRoot, 0, kSlideSeconds, {.ease = engine::Ease::InOutQuad});
}

void UILevel_Guide_DialogBox::ShowDialog(int index) {
    // With no lines nothing is typed or voiced, and the first tap on next slides the box out.
    if (_currentIndex < static_cast<int>(_chats.size()))
        ShowDialogueLine(_chats[index]);
}

void UILevel_Guide_DialogBox::ShowDialogueLine(const std::string& line) {
    _dialogueLine = line;
    DialogueText->SetValue(_dialogueLine);
    // Set before Start, whose callback clears them; set afterwards, they would stay on if the
    // typing ended at once.
    _isAction = _isInput = true;
    PlayAudio();
    _actionController.Start(*DialogueText, textDelay, [this] { _isAction = _isInput = false; });
}

void UILevel_Guide_DialogBox::PlayAudio() {
    _abAudiolist.Play(Owner().Life(), *Voice, VoiceAddress(_rowId, _currentIndex),
                      [this](bool playing) {
                          _isPlayNpcAudio = playing;
                          UpdateTouchTip();
                      });
}

std::string UILevel_Guide_DialogBox::VoiceAddress(int rowId, int index) {
    return fmt::format("{}Guide_{}_{}_{}.mp3", kVoiceFolder, rowId,
                       VoiceLanguageCode(GameConfig::GameLanguage), index);
}

void UILevel_Guide_DialogBox::UpdateTouchTip() {
    NextButton->Owner().SetActive(true);
    // Replay shows only when the voice is silent and the box is not leaving; the voice callback
    // refreshes it at each change.
    RePlayAudioButton->Owner().SetActive(!_isMoveOut && !_isPlayNpcAudio);
}

void UILevel_Guide_DialogBox::TouchRestart() {
    if (_isPlayNpcAudio || _isMoveOut)
        return;
    // A tap during typing only completes the text. The next one types and voices the same line
    // from the start.
    if (_isAction) {
        _actionController.Finish();
        _isAction = _isInput = false;
        return;
    }
    ShowDialogueLine(_dialogueLine);
}

void UILevel_Guide_DialogBox::NextLine() {
    // One slide out per dialog: a second tap on the last line would end the next step too.
    if (_isMoveOut)
        return;
    // With three lines, taps go from 0 to 1 to 2, and the tap at 2 slides the box out. The cast to
    // int matters for an empty list: the limit is -1 rather than a huge unsigned number. Typing
    // and voice do not hold this button back.
    if (_currentIndex >= static_cast<int>(_chats.size()) - 1) {
        MoveOut();
        return;
    }
    ++_currentIndex;
    ShowDialog(_currentIndex);
}

void UILevel_Guide_DialogBox::MoveOut() {
    // Set before the buttons are refreshed, so replay disappears at once and taps during the slide
    // do nothing.
    _isMoveOut = true;
    UpdateTouchTip();
    engine::ui::TweenAnchoredY(*MessageRoot, kHiddenY, kSlideSeconds,
                               {.ease = engine::Ease::InOutQuad, .onComplete = [this] {
                                    _actionController.Finish();
                                    Owner().SetActive(false);
                                    // Published last, when the box is already hidden, because the
                                    // panel answers by moving to the next step.
                                    engine::MessageBroker::Default().Publish(GuideDialogEnd{});
                                }});
}

}  // namespace sprout
