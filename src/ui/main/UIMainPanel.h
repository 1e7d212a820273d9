// The level map: one button per level (grey until passed, coloured once passed), six gems that
// light up for passed levels, achievements, settings and back-to-host buttons, and the child's
// age. When created it plays the story that BackMainState asks for (a return dialogue, the
// role-selection story, or the outcome story once all six levels are passed), then enters the
// level the host named, if any. Entering a level shows the loading panel, opens the level's
// panel and closes the map.
// Main thread only.
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/BatchHandle.h"
#include "engine/assets/Sprite.h"
#include "engine/core/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Panel.h"
#include "src/architecture/models/IGameLevelModel.h"
#include "src/architecture/models/IUserModel.h"
#include "src/ui/main/UIMainPanelLevelButton.h"
#include "src/ui/toolkit/SpriteSet.h"

namespace sprout {

struct UIMainPanelData : engine::ui::PanelData {};

class UIMainPanel final : public engine::ui::RecordPanel<UIMainPanelData> {
  public:
    static constexpr std::string_view Name = "UIMainPanel";
    static constexpr std::string_view kLevelButtonAddress =
        "Assets/ProjectAssets/UI/Art/UIPrefab/UIMainPanel/LevelButton.prefab";
    // Level id → gem index; its keys, in order, are the levels the outcome looks at.
    static constexpr std::pair<int, int> _passGemIdx[] = {{1001, 0}, {2001, 1}, {3001, 2},
                                                          {4001, 3}, {5001, 4}, {6001, 5}};
    using RecordPanel::RecordPanel;

    engine::ui::Node* Gemstones = nullptr;
    engine::ui::Button* AchieveButton = nullptr;
    engine::ui::Button* SettingButton = nullptr;
    engine::ui::Button* BackAppButton = nullptr;
    engine::ui::Node* Levels = nullptr;
    engine::ui::Node* BGM = nullptr;
    engine::ui::InputField* SetAgeInputField = nullptr;

    void JoinLevel(int levelId);
    void MainReadyComplete();
    bool JudgingOutcome() const;
    void PlayOutcomeDialogue();
    void SetPassGem();
    void FirstTestBackApp();
    void Close1() { CloseSelf(); }

    const std::vector<UIMainPanelLevelButton*>& LevelButtons() const { return buttons_; }

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void OnHide() override;
    void ClearUIComponents() override;

  private:
    engine::Task<void> Init();
    engine::Task<void> GetLevelPrefab();
    engine::Task<void> Preload();
    engine::Task<void> CreateButtons();
    void BindButtons();
    void ShowLevelGem(UIMainPanelLevelButton& button);
    void PulseNextLevel();
    void StartStory();
    void SetBgmActive(bool active);
    void SetBackMainStateNone();

    IUserModel* _userModel = nullptr;
    IGameLevelModel* _gameLevelModel = nullptr;
    int startGroup_ = -1;
    SpriteSet _levelInfoBg;
    std::vector<engine::BatchHandle<engine::Sprite>> spriteHandle;
    std::vector<UIMainPanelLevelButton*> buttons_;
    bool heldTemplate_ = false;
    bool joining_ = false;  // a second tap while a level opens does nothing
};

}  // namespace sprout
