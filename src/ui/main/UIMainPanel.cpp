/*
 * Opens the level map, settles which story is due and leads the child on into a level. Init is the
 * spine: it reads the return state, loads the button template and pictures, waits for the loading
 * panel to end, starts the story and only then builds and binds the buttons. Stories run as a
 * chain of end callbacks beside the rest of Init, and each route ends in MainReadyComplete, which
 * may join the level the host named. Taps on level buttons go through the same JoinLevel, where
 * one flag keeps opens from overlapping. OnHide gives back what loading took.
 */
#include "src/ui/main/UIMainPanel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "engine/assets/AssetCatalogue.h"
#include "engine/assets/PrefabAsset.h"
#include "engine/core/CompletionSource.h"
#include "engine/core/Log.h"
#include "engine/core/MessageBroker.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelManager.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/LevelCodeTable.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/commands/GameLevelSetBackMainStateCommand.h"
#include "src/architecture/commands/GameLevelSetNowLevelIdCommand.h"
#include "src/architecture/messages/FirstTestBackApp.h"
#include "src/architecture/messages/LoadingPanelEnd.h"
#include "src/architecture/messages/LoadingPanelProgress.h"
#include "src/config/LevelInfoConfig.h"
#include "src/ui/common/CircularMovement.h"
#include "src/ui/common/UIPanelController.h"
#include "src/ui/common/UiRoot.h"
#include "src/ui/main/LevelPanels.h"
#include "src/ui/main/StoryPanels.h"
#include "src/ui/popups/StaticPanels.h"
#include "src/ui/setting/UISettingPanel.h"
#include "src/ui/toolkit/ExtensionMethod.h"
#include "src/ui/toolkit/Utils.h"

namespace sprout {

namespace {

// Doubles as a marker: StoryOf returns it for RoleSelection, and StartStory compares against it to
// play a plot before the dialogue.
constexpr int kRoleSelectionStory = 17001;
constexpr int kOutcomeDialogue = 18001;
constexpr int kRoleSelectionPlot = 1001;
constexpr int kOutcomePlot = 1002;

// Where the level buttons stand on the map picture: canvas units from the lower left, in the
// rows' order along the path.
constexpr std::array<engine::ui::Vec2, 6> kButtonSpots = {
    {{420, 690}, {960, 760}, {1500, 690}, {1500, 310}, {960, 240}, {420, 310}}};

// The return dialogue of each state; -1 for none.
int StoryOf(BackMainState state) {
    // The group ids cannot be worked out from the level number: ShowDialogLevel1_5 gives 16001 but
    // ShowDialogLevel1_6 gives 14001. A state without a case, None included, gives -1.
    switch (state) {
        case BackMainState::ShowDialogLevel1_1:
            return 3001;
        case BackMainState::ShowDialogLevel1_2:
            return 6001;
        case BackMainState::ShowDialogLevel1_3:
            return 8001;
        case BackMainState::ShowDialogLevel1_4:
            return 11001;
        case BackMainState::ShowDialogLevel1_5:
            return 16001;
        case BackMainState::ShowDialogLevel1_6:
            return 14001;
        case BackMainState::RoleSelection:
            return kRoleSelectionStory;
        default:
            return -1;
    }
}

}  // namespace

void UIMainPanel::OnInit(engine::ui::PanelData*) {
    Gemstones = &BindChild<engine::ui::Node>("GemTray/Gemstones");
    AchieveButton = &BindChild<engine::ui::Button>("AchieveButton");
    SettingButton = &BindChild<engine::ui::Button>("SettingButton");
    BackAppButton = &BindChild<engine::ui::Button>("BackAppButton");
    Levels = &BindChild<engine::ui::Node>("Levels");
    BGM = &BindChild<engine::ui::Node>("BGM");
    SetAgeInputField = &BindChild<engine::ui::InputField>("AgeBox/SetAgeInputField");
    _userModel = &OrrinArchitecture::Get<IUserModel>();
    _gameLevelModel = &OrrinArchitecture::Get<IGameLevelModel>();
    engine::log::Info("Level map opened (story state {})",
                      static_cast<int>(_gameLevelModel->GameLevelStorageData().BackMainState));
    Init().Forget(Owner().Life());
}

engine::Task<void> UIMainPanel::Init() {
    const BackMainState state = _gameLevelModel->GameLevelStorageData().BackMainState;
    startGroup_ = StoryOf(state);
    if (state != BackMainState::None) {
        // Any story (or an unknown state) means the last level is over.
        OrrinArchitecture::Interface().SendCommand(GameLevelSetNowLevelIdCommand(-1));
    }
    // With all levels passed the return dialogue is dropped: a state of ShowDialogLevel1_6 first
    // gives 14001, and this turns it into -1, which sends StartStory straight to
    // PlayOutcomeDialogue.
    if (JudgingOutcome())
        startGroup_ = -1;
    bool buttons = true;
    try {
        co_await GetLevelPrefab();
    } catch (const std::exception& e) {
        // Without the button template the map still opens, with its other buttons (back to the
        // host, settings), rather than leaving the child behind the loading bar.
        engine::log::Error("Level map: no level buttons: {}", e.what());
        buttons = false;
    }
    co_await Preload();
    // Returns without waiting for the story to end, so the buttons are built while it plays.
    StartStory();
    if (buttons) {
        co_await CreateButtons();
        PulseNextLevel();
    }
    BindButtons();
    SetPassGem();
}

engine::Task<void> UIMainPanel::GetLevelPrefab() {
    // Held while the map is up, so every button is built from the cached template.
    co_await Platform::Current().Assets().Load<engine::PrefabAsset>(
        std::string(kLevelButtonAddress));
    // Set as soon as the template is loaded: if the pictures below fail, OnHide still releases it,
    // and if the load itself throws, the flag stays false and nothing is released.
    heldTemplate_ = true;
    for (const auto& row : LevelInfoConfig::Rows()) {
        // Both variants are queued for every row: a BgImg of `a` gives `a.png` and `a 彩色.png`.
        for (const std::string& name : {row.BgImg, row.BgImg + " 彩色"})
            _levelInfoBg.Insert(std::string(UIMainPanelLevelButton::kPictureFolder) + name +
                                ".png");
    }
    auto batch = co_await Utils::PreloadAbSprite(_levelInfoBg.Addresses(), {});
    spriteHandle.push_back(batch);
    _levelInfoBg.Fill(batch);
}

engine::Task<void> UIMainPanel::Preload() {
    // The callback below holds a copy of this source; copies share one result, so setting it there
    // ends the wait here.
    engine::CompletionSource<> ended;
    engine::MessageBroker::Default().SubscribeOnce<LoadingPanelEnd>(
        Owner().Life(), [ended](const LoadingPanelEnd&) mutable {
            UIPanelController::Instance().HideLoading();
            ended.TrySetResult();
        });
    // Sent after subscribing: an end message published in direct reply would otherwise be missed,
    // and Init would never get past the wait.
    engine::MessageBroker::Default().Publish(LoadingPanelProgress{1});
    co_await ended;
}

void UIMainPanel::StartStory() {
    // Refers to the node's own Lifetime, so the nested callbacks that capture it by reference do
    // not depend on this call's stack frame.
    engine::Lifetime& life = Owner().Life();
    if (startGroup_ == -1) {
        PlayOutcomeDialogue();
    } else if (startGroup_ == kRoleSelectionStory) {
        SetBgmActive(false);
        // Cleared before the plot starts, so a role-selection story broken off halfway leaves no
        // state that asks for it again. The other return dialogues clear it only at their end, so
        // an interrupted one leaves its state set.
        SetBackMainStateNone();
        StoryPanels::OpenPlot(life, kRoleSelectionPlot, [this, &life] {
            UiRoot::ShowBackAppButton(true);
            StoryPanels::OpenDialogue(life, kRoleSelectionStory, [this] {
                SetBgmActive(true);
                SetBackMainStateNone();
                PlayOutcomeDialogue();
            });
        });
    } else {
        UiRoot::ShowBackAppButton(true);
        StoryPanels::OpenDialogue(life, startGroup_, [this] {
            SetBackMainStateNone();
            PlayOutcomeDialogue();
        });
    }
}

void UIMainPanel::PlayOutcomeDialogue() {
    if (!JudgingOutcome()) {
        MainReadyComplete();
        return;
    }
    engine::Lifetime& life = Owner().Life();
    SetBgmActive(false);
    StoryPanels::OpenDialogue(life, kOutcomeDialogue, [this, &life] {
        StoryPanels::OpenPlot(life, kOutcomePlot, [this] {
            SetBgmActive(true);
            MainReadyComplete();
        });
    });
}

void UIMainPanel::MainReadyComplete() {
    // Once all levels are passed this returns before the host's code is read, so the call at the
    // end of the outcome plot opens no level.
    if (JudgingOutcome())
        return;
    const std::string code = GameConfig::NowLevelCode.value_or("");
    engine::log::Info("当前选中的关卡 {}", code);
    if (code.empty())
        return;
    if (auto levelId = LevelCodeTable::FindLevelId(code))
        JoinLevel(*levelId);
    else
        engine::log::Warning("Host level code \"{}\" names no level; the map stays", code);
}

bool UIMainPanel::JudgingOutcome() const {
    const auto& passed = _gameLevelModel->GameLevelStorageData().PassLevels;
    // Each table entry is searched for in the pass list, so the list's order and any duplicates do
    // not matter. Five of the six levels give false; the sixth makes it true.
    return std::ranges::all_of(_passGemIdx, [&](const auto& entry) {
        return std::ranges::find(passed, entry.first) != passed.end();
    });
}

void UIMainPanel::JoinLevel(int levelId) {
    // The flag is set before the first wait, so a tap during ShowLoading already finds it. Only a
    // failed open clears it; after a good one the map closes.
    if (joining_)
        return;
    joining_ = true;
    // The lambda captures nothing and takes its values as parameters: a coroutine copies
    // parameters into its frame, while captures would live in the temporary closure, which is gone
    // once this statement ends and the task may still be waiting.
    [](UIMainPanel* self, int id) -> engine::Task<void> {
        co_await UIPanelController::Instance().ShowLoading();
        auto* manager = self->Manager();
        const bool opening = LevelPanels::Open(*manager, self->Owner().Life(), id, [self](bool ok) {
            if (ok)
                self->CloseSelf();
            else
                self->joining_ = false;
        });
        // On false the callback above does not run, so the flag has to be cleared here or no level
        // could be joined again.
        if (!opening) {
            engine::log::Warning("Level {} has no panel; the map stays", id);
            self->joining_ = false;
        }
        OrrinArchitecture::Interface().SendCommand(GameLevelSetNowLevelIdCommand(id));
    }(this, levelId)
                                         .Forget(Owner().Life());
}

engine::Task<void> UIMainPanel::CreateButtons() {
    auto& panels = *Manager();
    const auto& rows = LevelInfoConfig::Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::unique_ptr<engine::ui::Node> built;
        try {
            built = co_await panels.BuildTemplate(std::string(kLevelButtonAddress), "LevelButton");
        } catch (const std::exception& e) {
            engine::log::Error("Level button {} not built: {}", rows[i].Id, e.what());
            continue;
        }
        auto& rect = built->Transform();
        rect.anchorMin = rect.anchorMax = {0, 0};
        // The spot follows the row index, so a button that failed to build leaves a gap and the
        // others keep their places. A seventh row would wrap round (6 % 6 = 0) onto the first
        // spot.
        rect.anchoredPosition = kButtonSpots[i % kButtonSpots.size()];
        engine::ui::Node& node = Levels->AddChild(std::move(built));
        auto* button = node.GetComponent<UIMainPanelLevelButton>();
        if (!button)
            button = &node.AddComponent<UIMainPanelLevelButton>();
        try {
            button->Init(
                rows[i], [this](int id) { JoinLevel(id); }, _levelInfoBg);
            ShowLevelGem(*button);
            // Added last, so the list holds no button whose setup threw and whose node is
            // destroyed below.
            buttons_.push_back(button);
        } catch (const std::exception& e) {
            engine::log::Error("Level button {}: {}", rows[i].Id, e.what());
            node.Destroy();
        }
    }
}

void UIMainPanel::PulseNextLevel() {
    // The first level the child can play pulses, so a four-year-old sees where to tap.
    for (auto* button : buttons_) {
        const auto& passed = _gameLevelModel->GameLevelStorageData().PassLevels;
        // Buttons are tried in row order: with 1001 and 2001 passed and 3001 clickable, 3001
        // pulses. If no button fits, nothing pulses.
        if (button->Clickable() && std::ranges::find(passed, button->LevelId()) == passed.end()) {
            button->bgImage->Owner().AddComponent<CircularMovement>();
            return;
        }
    }
}

void UIMainPanel::ShowLevelGem(UIMainPanelLevelButton& button) {
    // The badge wears the same gem as the level's place in the tray.
    for (const auto& [levelId, index] : _passGemIdx) {
        // Level 3001 has index 2 and so takes the picture of the tray's third gem. If the tray has
        // fewer children, the badge keeps the picture it has.
        if (levelId != button.LevelId() ||
            static_cast<std::size_t>(index) >= Gemstones->ChildCount())
            continue;
        auto* gem = Gemstones->Child(index).GetComponent<engine::ui::Image>();
        auto* badge = button.gemImg->GetComponent<engine::ui::Image>();
        if (gem && badge && gem->Sprite())
            badge->SetSprite(gem->Sprite(), gem->SpriteName());
    }
}

void UIMainPanel::BindButtons() {
    engine::Lifetime& life = Owner().Life();
    ExtensionMethod::BindButton(*AchieveButton, [this, &life] {
        Manager()->OpenPanelRoutine<UIAchievePanel>(life, engine::ui::PanelLayer::Common, nullptr);
    });
    ExtensionMethod::BindButton(*SettingButton, [this, &life] {
        Manager()->OpenPanelRoutine<UISettingPanel>(life, engine::ui::PanelLayer::Common, nullptr);
    });
    UiRoot::BindBackAppButton(life, [this] { FirstTestBackApp(); });
    ExtensionMethod::BindButton(*BackAppButton, [this] { FirstTestBackApp(); });

    // Filled without a notification and before the listener is added, so showing the stored age
    // does not save it again.
    SetAgeInputField->SetTextWithoutNotify(std::to_string(_userModel->UserModelStorageData().Age));
    SetAgeInputField->AddChangeListener([this](const std::string& text) {
        int age = 0;
        const char* end = text.data() + text.size();
        auto [at, error] = std::from_chars(text.data(), end, age);
        // The whole text has to be one number that fits an int: `12a` stops at the `a`, short of
        // the end, and an empty or overflowing text sets the error. The stored age then stays as
        // it was.
        if (error != std::errc() || at != end || text.empty())
            return;
        _userModel->UserModelStorageData().Age = age;
        // Kept at once, as every change the child's record gets.
        _userModel->SaveStorage();
        engine::log::Info("设置年龄 {}", age);
    });
}

void UIMainPanel::SetPassGem() {
    const auto& passed = _gameLevelModel->GameLevelStorageData().PassLevels;
    for (const auto& [levelId, index] : _passGemIdx) {
        if (static_cast<std::size_t>(index) >= Gemstones->ChildCount())
            continue;
        Gemstones->Child(index).SetActive(std::ranges::find(passed, levelId) != passed.end());
    }
}

void UIMainPanel::FirstTestBackApp() {
    // The full qualification is needed because inside this class the plain name means this method,
    // not the message type.
    engine::MessageBroker::Default().Publish(::sprout::FirstTestBackApp{});
}

void UIMainPanel::SetBgmActive(bool active) {
    BGM->SetActive(active);
    // An inactive node does not silence its source by itself.
    if (auto* music = BGM->GetComponent<engine::audio::AudioSource>()) {
        if (active)
            music->UnPause();
        else
            music->Pause();
    }
}

void UIMainPanel::SetBackMainStateNone() {
    OrrinArchitecture::Interface().SendCommand(
        GameLevelSetBackMainStateCommand(BackMainState::None));
}

void UIMainPanel::OnHide() {
    UiRoot::ShowBackAppButton(false);
    auto& assets = Platform::Current().Assets();
    for (const auto& batch : spriteHandle)
        assets.Release(batch);
    // Emptied, as the flag below is reset, so a second OnHide would not release the same assets
    // twice.
    spriteHandle.clear();
    if (heldTemplate_)
        assets.Release(kLevelButtonAddress);
    heldTemplate_ = false;
}

void UIMainPanel::ClearUIComponents() {
    Gemstones = Levels = BGM = nullptr;
    AchieveButton = SettingButton = BackAppButton = nullptr;
    SetAgeInputField = nullptr;
    buttons_.clear();
    _userModel = nullptr;
    _gameLevelModel = nullptr;
}

}  // namespace sprout
