/*
 * Plays a dialogue group line by line. OnInit binds the children and starts the Init coroutine,
 * which finds the first row, preloads the pictures and only then allows touch. ShowDialogueLine
 * starts transition, effect, typing, pictures and voice together from _row. Next goes through
 * EndOnce, which runs the end transition and then either moves _row on or slides the box out and
 * closes. The flags for touch, line end, transition, voice and closing are shared by these steps
 * and decide which taps count and when replay is offered.
 */
#include "src/ui/story/UIDialoguePanel.h"

#include <spdlog/fmt/fmt.h>
#include <exception>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/ui/Localization.h"
#include "engine/ui/NodeTweens.h"
#include "engine/ui/PanelManager.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/Platform.h"
#include "src/config/DialogueGroupConfig.h"
#include "src/ui/common/UiRoot.h"
#include "src/ui/common/Voice.h"
#include "src/ui/toolkit/ExtensionMethod.h"
#include "src/ui/toolkit/Utils.h"

namespace sprout {

namespace {

// The others step back into a soft shade, opaque: a see-through figure would show the
// background through it.
constexpr engine::ui::Color kDimmed{0.84f, 0.84f, 0.88f, 1};
constexpr engine::ui::Color kBright{1, 1, 1, 1};

}  // namespace

void UIDialoguePanel::OnInit(engine::ui::PanelData*) {
    Bg = &BindChild<engine::ui::Node>("Bg");
    BgImg = &BindChild<engine::ui::Image>("BgImg");
    BgFix_1 = &BindChild<engine::ui::Image>("BgFix_1");
    FxParent = &BindChild<engine::ui::Node>("FxParent");
    CharacterPaintingLeftImg = &BindChild<engine::ui::Image>("CharacterPaintingLeftImg");
    CharacterPaintingCentenImg = &BindChild<engine::ui::Image>("CharacterPaintingCentenImg");
    CharacterPaintingRightImg = &BindChild<engine::ui::Image>("CharacterPaintingRightImg");
    DialogueBg = &BindChild<engine::ui::Node>("Bg/DialogueBg");
    DialogueText = &BindChild<engine::ui::Text>("Bg/DialogueText");
    DialogueNameLeft = &BindChild<engine::ui::Text>("Bg/DialogueNameLeft");
    DialogueNameRight = &BindChild<engine::ui::Text>("Bg/DialogueNameRight");
    TouchTip = &BindChild<engine::ui::Node>("Bg/TouchTip");
    NextButton = &BindChild<engine::ui::Button>("Bg/NextButton");
    RePlayAudioButton = &BindChild<engine::ui::Button>("Bg/RePlayAudioButton");
    ReStartButton = &BindChild<engine::ui::Button>("Bg/ReStartButton");
    Voice = &BindChild<engine::audio::AudioSource>("Voice");
    _userModel = &OrrinArchitecture::Get<IUserModel>();
    if (GameConfig::GameLanguage == GameLanguage::EN)
        textDelay = Typewriter::kEnglishDelay;
    // Touch stays off until the pictures are in; Init switches it on.
    _isCanTouch = false;
    Init().Forget(Owner().Life());
}

engine::Task<void> UIDialoguePanel::Init() {
    std::vector<std::string> paths;
    try {
        _row = DialogueConfig::FindByID(
            DialogueGroupConfig::FindByID(mData->DialogueGroupId).StartDialogueId);
        paths = Utils::PreloadDialogueConfigImgPaths({mData->DialogueGroupId},
                                                     _userModel->GetCharacterPaintingImgPrefix());
    } catch (const std::exception& e) {
        // A story the tables lack ends at once: the child goes on rather than waiting.
        engine::log::Error("Dialogue group {} not played: {}", mData->DialogueGroupId, e.what());
        // Leaves by the same way as the last line does, so EndCallBack still runs.
        _isClose = true;
        EndOnce([this] { SlideOut(); });
        co_return;
    }
    engine::log::Info("Dialogue group {} plays", mData->DialogueGroupId);
    for (const auto& path : paths)
        _tempSprites.Insert(path);
    // The pictures of the whole group are loaded here in one go; later lines only look them up in
    // _tempSprites.
    spriteHandle_ = co_await Utils::PreloadAbSprite(_tempSprites.Addresses(), {});
    _tempSprites.Fill(spriteHandle_);
    if (engine::ui::Node* mask = UiRoot::LoadingMask())
        mask->SetActive(false);
    _isCanTouch = true;
    // The box is first put at its hidden height, so that the tween has a way to travel up to 0.
    Bg->Transform().anchoredPosition.y = kHiddenBoxY;
    engine::ui::TweenAnchoredY(*Bg, 0, kSlideSeconds, {.ease = engine::Ease::InOutQuad});
    ShowDialogueLine();
    ExtensionMethod::BindButton(*NextButton, [this] { TouchNextLine(); });
    ExtensionMethod::BindButton(*RePlayAudioButton, [this] { TouchRestart(); });
    ExtensionMethod::BindButton(*ReStartButton, [this] { TouchRestart(); });
}

// Shows whatever _row holds, so it serves both the next line and a replay. On a replay the effect
// has the same name and simply goes on.
void UIDialoguePanel::ShowDialogueLine() {
    lineEnding_ = false;
    // The empty follow-up means nothing waits for the opening transition: text and voice start
    // alongside it.
    StartFx(_row.BgShowTransition, {});
    ShowEffect(_row.BgFxPrefabName);
    _dialogueLine = LineText();
    DialogueText->SetValue(_dialogueLine);
    _isAction = _isInput = true;
    // The callback clears the flags only when typing ends by itself. Finish does not call it,
    // which is why TouchRestart clears them by hand.
    _actionController.Start(*DialogueText, textDelay, [this] { _isAction = _isInput = false; });
    ShowSpeakerAndPictures();
    voice_.Play(Owner().Life(), *Voice, VoiceAddress(_row), [this](bool playing) {
        _isPlayNpcAudio = playing;
        RefreshButtons();
    });
}

std::string UIDialoguePanel::LineText() const {
    auto& localization = Platform::Current().Localization();
    // This one row takes its text from the panel's record instead of the table, and VoiceAddress
    // does the same for its sound.
    if (_row.Id == kRecordLine)
        return localization.Translate(mData->I18key);
    // Row 12 looks up "Dialogue/12"; if that is empty, the table's own Msg is shown.
    std::string text = localization.Translate(fmt::format("Dialogue/{}", _row.Id));
    if (text.empty()) {
        engine::log::Warning("需要配置国际化DialogueConfig {}", _row.Id);
        text = _row.Msg;
    }
    return text;
}

// A translated name wins, even for the player. Failing that, the player's name is built from the
// profile: first name A and last name B give "A B" in English and "BA" otherwise. Any other
// speaker keeps the name from the table.
std::string UIDialoguePanel::SpeakerName(const DialogueConfig::Row& row) const {
    const std::string key = "Dialogue/Name/" + row.Name;
    std::string name = Platform::Current().Localization().Translate(key);
    if (!name.empty())
        return name;
    if (row.Name == kPlayerName) {
        const auto& user = _userModel->UserModelStorageData();
        return GameConfig::GameLanguage == GameLanguage::EN ? user.Firstname + " " + user.Lastname
                                                            : user.Lastname + user.Firstname;
    }
    engine::log::Warning("需要配置国际化DialogueConfig 名称 {}", row.Name);
    return row.Name;
}

void UIDialoguePanel::ShowSpeakerAndPictures() {
    DialogueNameLeft->SetValue("");
    DialogueNameRight->SetValue("");
    const std::string name = SpeakerName(_row);
    auto& bubble = DialogueBg->Transform().localScale;
    // 0 puts the name on the left, 2 on the right. Any other value shows no name and leaves the
    // bubble facing as the line before had it.
    if (_row.NamePos == 0) {
        DialogueNameLeft->SetValue(name);
        bubble.x = 1;
    } else if (_row.NamePos == 2) {
        DialogueNameRight->SetValue(name);
        // A scale of -1 mirrors the bubble. The texts are children of Bg and not of DialogueBg, so
        // they are not mirrored with it.
        bubble.x = -1;
    }
    const std::string folder(Utils::kVerticalDrawingFolder);
    const auto picture = [&](engine::ui::Image& image, const std::string& value,
                             const std::string& prefix, bool speaking) {
        if (value.empty()) {
            image.Owner().SetActive(false);
            return;
        }
        ShowPicture(image, folder + prefix + value + ".png", speaking);
    };
    // The speaker is bright; the others step back.
    const bool anyone = _row.NamePos == 0 || _row.NamePos == 2;
    // Only the left figure takes the user's prefix, the same one that was given to the preload.
    // With NamePos 0 the left is bright and the other two are dimmed; with no speaker all three
    // are bright. The centre figure is therefore bright only when nobody speaks.
    picture(*CharacterPaintingLeftImg, _row.CharacterPaintingLeft,
            _userModel->GetCharacterPaintingImgPrefix(), !anyone || _row.NamePos == 0);
    picture(*CharacterPaintingCentenImg, _row.CharacterPaintingCenter, "", !anyone);
    picture(*CharacterPaintingRightImg, _row.CharacterPaintingRight, "",
            !anyone || _row.NamePos == 2);
    if (_row.BgImg.empty())
        BgImg->Owner().SetActive(false);
    else
        ShowPicture(*BgImg, std::string(Utils::kDialogueBgFolder) + _row.BgImg + ".png", true);
}

void UIDialoguePanel::ShowPicture(engine::ui::Image& image, const std::string& address,
                                  bool speaking) {
    // A missing picture hides only itself: the line's text and voice go on.
    if (!SpriteSet::Show(image, _tempSprites.Find(address))) {
        engine::log::Warning("Dialogue {}: no picture {}", _row.Id, address);
        image.Owner().SetActive(false);
        return;
    }
    image.color = speaking ? kBright : kDimmed;
    image.Owner().SetActive(true);
}

void UIDialoguePanel::ShowEffect(const std::string& name) {
    // Consecutive lines naming the same effect keep it running without a restart.
    if (name == effectName_)
        return;
    if (engine::ui::Node* old = effect_.Get())
        old->Destroy();
    effect_ = {};
    effectName_ = name;
    // Raised for an empty name too, so that an effect still loading is dropped when the new line
    // wants none.
    ++effectAsked_;
    if (!name.empty())
        LoadEffect(name, effectAsked_).Forget(Owner().Life());
}

engine::Task<void> UIDialoguePanel::LoadEffect(std::string name, std::uint64_t asked) {
    std::unique_ptr<engine::ui::Node> built;
    const std::string address = std::string(kEffectFolder) + name + ".prefab";
    try {
        built = co_await Manager()->BuildTemplate(address, name);
        // Noted before the check below, so a template that comes too late is still released in
        // OnHide.
        effectTemplates_.push_back(address);
    } catch (const std::exception& e) {
        engine::log::Warning("Dialogue effect {} not shown: {}", name, e.what());
        co_return;
    }
    if (asked != effectAsked_)
        co_return;  // a later line named another effect meanwhile
    effect_ = FxParent->AddChild(std::move(built)).Handle();
}

std::string UIDialoguePanel::VoiceAddress(const DialogueConfig::Row& row) const {
    if (row.Id == kRecordLine)
        return mData->AthleticsAudioPath;
    const std::string_view language = VoiceLanguageCode(GameConfig::GameLanguage);
    // Lines of the player exist in two voices: row 12 ends in "_01.mp3" for a girl and "_00.mp3"
    // otherwise. Other speakers have no such ending.
    if (row.Name == kPlayerName) {
        const bool girl = _userModel->UserModelStorageData().PlayerSex == PlayerSexType::Female;
        return fmt::format("{}Dialogue_{}_{}_{}.mp3", kVoiceFolder, row.Id, language,
                           girl ? "01" : "00");
    }
    return fmt::format("{}Dialogue_{}_{}.mp3", kVoiceFolder, row.Id, language);
}

// Code "0" fades the cover from clear to opaque and "1" from opaque to clear; it then stays as it
// ended. With any other code there is no fade, and followUp runs before this method returns.
void UIDialoguePanel::StartFx(const std::string& code, std::function<void()> followUp) {
    _isFxPlay = true;
    RefreshButtons();
    const auto finish = [this, followUp = std::move(followUp)] {
        // Cleared before followUp, which may show the next line and so start a new transition.
        // Clearing it afterwards would wipe out the flag that transition has just set.
        _isFxPlay = false;
        RefreshButtons();
        if (followUp)
            followUp();
    };
    if (code != "0" && code != "1") {
        finish();
        return;
    }
    const float from = code == "0" ? 0.0f : 1.0f;
    BgFix_1->color.a = from;
    BgFix_1->Owner().SetActive(true);
    engine::ui::TweenAlpha(*BgFix_1, 1 - from, kFadeSeconds, {.onComplete = finish});
}

void UIDialoguePanel::TouchNextLine() {
    if (!_isCanTouch || lineEnding_)
        return;
    // A NextId of -1 marks the last line. Next does not wait for typing or voice to end.
    if (_row.NextId != -1) {
        const int next = _row.NextId;
        EndOnce([this, next] {
            try {
                // _row changes only now, after the end transition, because EndOnce reads that
                // transition from the old row. If the next row is missing, the box slides out
                // directly, as the transition has already run.
                _row = DialogueConfig::FindByID(next);
            } catch (const std::exception& e) {
                engine::log::Error("Dialogue group {} ends early: {}", mData->DialogueGroupId,
                                   e.what());
                _isClose = true;
                SlideOut();
                return;
            }
            ShowDialogueLine();
        });
    } else {
        // Set before EndOnce, whose button refresh then already hides replay.
        _isClose = true;
        EndOnce([this] { SlideOut(); });
    }
}

void UIDialoguePanel::EndOnce(std::function<void()> then) {
    // One line ends once however often next is pressed during its end transition.
    lineEnding_ = true;
    // Completes the text at once, so the line stands in full during its end transition.
    _actionController.Finish();
    StartFx(_row.BgEndTransition, std::move(then));
}

void UIDialoguePanel::SlideOut() {
    _isCanTouch = false;
    engine::ui::TweenAnchoredY(*Bg, kHiddenBoxY, kSlideSeconds,
                               {.ease = engine::Ease::InOutQuad, .onComplete = [this] {
                                    // Copied to a local before the panel closes, so that calling
                                    // it afterwards needs neither the panel nor its record.
                                    auto callback = mData->EndCallBack;
                                    CloseSelf();
                                    if (callback)
                                        callback();
                                }});
}

// Ignored during a transition, a voice or the close. While the text is still typing, the first
// press only completes it; a second press plays the line again.
void UIDialoguePanel::TouchRestart() {
    if (!_isCanTouch || _isFxPlay || _isPlayNpcAudio || _isClose)
        return;
    if (_isAction) {
        _actionController.Finish();
        _isAction = _isInput = false;
        return;
    }
    ShowDialogueLine();
}

// Called whenever a transition or voice starts or ends, so replay is visible only while both are
// quiet and the dialogue is not closing.
void UIDialoguePanel::RefreshButtons() {
    NextButton->Owner().SetActive(true);
    RePlayAudioButton->Owner().SetActive(!_isClose && !_isFxPlay && !_isPlayNpcAudio);
}

void UIDialoguePanel::OnHide() {
    auto& assets = Platform::Current().Assets();
    // The handle is not valid if the panel hides before the preload has finished.
    if (spriteHandle_.Valid())
        assets.Release(spriteHandle_);
    spriteHandle_ = {};
    voice_.Release();
    for (const auto& address : effectTemplates_)
        assets.Release<engine::PrefabAsset>(address);
    // Emptied, like the handle above, so that hiding again releases nothing twice.
    effectTemplates_.clear();
}

void UIDialoguePanel::ClearUIComponents() {
    // The typewriter's per-frame callback hangs on its own Lifetime and not on the panel's, so it
    // is ended here explicitly.
    _actionController.Finish();
    Bg = FxParent = DialogueBg = TouchTip = nullptr;
    BgImg = BgFix_1 = CharacterPaintingLeftImg = CharacterPaintingCentenImg =
        CharacterPaintingRightImg = nullptr;
    DialogueText = DialogueNameLeft = DialogueNameRight = nullptr;
    NextButton = RePlayAudioButton = ReStartButton = nullptr;
    Voice = nullptr;
    _userModel = nullptr;
}

}  // namespace sprout
