// One guide: a chain of steps from a LevelGuideGroundConfig row along LevelGuideConfig.NextId.
// "Dialog" blocks the screen and lets a character say its lines in the dialog box; "Point" dims
// the screen but for a cut-out over a control of the level (placed 0.3 s after the step starts,
// from the points template's child at PointPos) and waits for GuideSetClicked with the step's
// WaitId; "Wait" shows nothing and waits for GuideSetWait with the step's WaitId. After the step
// whose NextId is -1 the panel calls EndCallBack once and closes.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/assets/BatchHandle.h"
#include "engine/assets/Sprite.h"
#include "engine/core/Task.h"
#include "engine/ui/Image.h"
#include "engine/ui/Node.h"
#include "engine/ui/NodeHandle.h"
#include "engine/ui/Panel.h"
#include "src/config/LevelGuideConfig.h"
#include "src/config/LevelGuideGroundConfig.h"
#include "src/ui/toolkit/SpriteSet.h"

namespace sprout {

class UILevel_Guide_DialogBox;
class GuideCutout;

struct UILevel_GuidePanelData : engine::ui::PanelData {
    int GuideGroundId = 0;
    std::function<void()> EndCallBack;
    std::function<void(int)> NowGuideCallBack;
};

class UILevel_GuidePanel final : public engine::ui::RecordPanel<UILevel_GuidePanelData> {
  public:
    static constexpr std::string_view Name = "UILevel_GuidePanel";
    static constexpr std::string_view kPointsFolder =
        "Assets/ProjectAssets/UI/Art/UIPrefab/UILevel_GuidePanel/";
    static constexpr double kPointDelay = 0.3;
    using RecordPanel::RecordPanel;

    engine::ui::Node* SoftMask = nullptr;
    engine::ui::Node* BoxMask = nullptr;
    engine::ui::Node* SoftMaskPoint = nullptr;
    engine::ui::Node* SoftMaskPointBox = nullptr;
    engine::ui::Node* BoxMaskImage = nullptr;
    engine::ui::Node* StaticMask = nullptr;
    engine::ui::Node* FX_Box = nullptr;
    engine::ui::Node* FX_Box_1 = nullptr;
    engine::ui::Node* Hand = nullptr;
    UILevel_Guide_DialogBox* DialogBox = nullptr;

    void StartGuideGround();
    void StartGuide(int guideId);
    void ExecuteGuideStep(const std::string& actionName, const LevelGuideConfig::Row& row);
    void ExitStep();
    void Dialog(const LevelGuideConfig::Row& row);
    void Point(const LevelGuideConfig::Row& row);
    void Wait(const LevelGuideConfig::Row& row);

    // The speaker pictures, by address (the dialog box reads them).
    const SpriteSet& TempSprites() const { return tempSprites; }
    const LevelGuideConfig::Row& CurrentRow() const { return _row; }
    engine::ui::Node* PointsNode() const { return _pointsNode.Get(); }

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void OnHide() override;
    void ClearUIComponents() override;

  private:
    engine::Task<void> Init();
    engine::Task<void> BuildPoints();
    void PlaceSpotlight(const LevelGuideConfig::Row& row);
    void End(bool callBack);

    LevelGuideConfig::Row _row;
    LevelGuideGroundConfig::Row _guideGroundRow;
    engine::ui::NodeHandle _pointsNode;
    std::string _pointsAddress;  // the points template's load, held until the panel hides
    GuideCutout* cutout_ = nullptr;
    SpriteSet tempSprites;
    engine::BatchHandle<engine::Sprite> _spriteHandle;
    std::uint64_t step_ = 0;  // counts steps, so a late timer of a finished step does nothing
    bool ended_ = false;
};

}  // namespace sprout
