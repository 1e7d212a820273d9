// The avatar choice on first use: a boy or a girl and one of three looks (Asian, European,
// African), three picture cards of which the selected one is drawn large. Confirming stores the
// sex and the look (skin id 0 to 2) in the user record and goes on to the level map, which then
// plays the role-selection story.
// Pictures are preloaded behind the loading panel (its second half); a card whose picture is
// missing keeps its place and the child can still choose it.
// Main thread only.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/BatchHandle.h"
#include "engine/assets/Sprite.h"
#include "engine/core/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Panel.h"
#include "src/architecture/PlayerSexType.h"
#include "src/architecture/models/IUserModel.h"
#include "src/ui/toolkit/SpriteSet.h"

namespace sprout {

struct UIRoleSelectionPanelData : engine::ui::PanelData {};

class UIRoleSelectionPanel final : public engine::ui::RecordPanel<UIRoleSelectionPanelData> {
  public:
    static constexpr std::string_view Name = "UIRoleSelectionPanel";
    static constexpr std::string_view kFolder = "Assets/ProjectAssets/TexturesAb/角色创建形象图/";
    static constexpr std::string_view kPromptVoice =
        "Assets/ProjectAssets/Audio/Voice/{lang}/Role_Prompt.mp3";
    using RecordPanel::RecordPanel;
    using Cards = std::array<std::string, 3>;
    static constexpr float kChosenSexScale = 1.15f;
    static constexpr float kOtherSexAlpha = 0.55f;

    // Small and large card pictures by sex, in the order Asian, European, African.
    static const std::vector<std::pair<PlayerSexType, Cards>>& SexImgs();
    static const std::vector<std::pair<PlayerSexType, Cards>>& SexSelectImgs();

    engine::ui::Node* Images = nullptr;
    engine::ui::Button* StartButton = nullptr;
    engine::ui::Button* MaleButton = nullptr;
    engine::ui::Button* FemaleButton = nullptr;

    void UpdateImages();
    void UpdateImageSelect(int idx);

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void OnHide() override;
    void ClearUIComponents() override;

  private:
    engine::Task<void> Init();
    engine::Task<void> Confirm();
    void ChooseSex(PlayerSexType sex);
    void ShowSex();
    void SetCard(int index, const Cards* pictures);

    IUserModel* _userModel = nullptr;
    PlayerSexType _nowSex = PlayerSexType::Female;
    int _nowSelectImage = -1;
    std::vector<engine::ui::Image*> _images;
    SpriteSet levelImgs;
    engine::BatchHandle<engine::Sprite> spriteHandle;
    bool ready_ = false;       // pictures loaded and buttons bound
    bool confirming_ = false;  // a second tap while the map opens does nothing
};

}  // namespace sprout
