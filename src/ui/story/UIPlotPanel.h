// One story video, full screen: the PlotConfig row's file from the shipped files
// ("StreamingAssets/" + VideoPath + ".mp4" under the assets root), a 2400 × 1440 frame fitted
// inside the panel, and a skip button. When the video ends or is skipped, EndCallBack runs and
// the panel closes, once. A video that cannot be opened or decoded ends the plot the same way,
// with a log line, rather than leaving the child on a black screen.
// Main thread only.
#pragma once

#include <functional>
#include <string_view>

#include "engine/media/video/VideoPlayer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/RawImage.h"

namespace sprout {

struct UIPlotPanelData : engine::ui::PanelData {
    int PlotId = 0;
    std::function<void()> EndCallBack;  // required
};

class UIPlotPanel final : public engine::ui::RecordPanel<UIPlotPanelData> {
  public:
    static constexpr std::string_view Name = "UIPlotPanel";
    static constexpr std::string_view kShippedFolder = "StreamingAssets/";
    static constexpr float kFrameWidth = 2400;
    static constexpr float kFrameHeight = 1440;
    using RecordPanel::RecordPanel;

    engine::video::VideoPlayer* VideoPlayer = nullptr;
    engine::ui::RawImage* Picture = nullptr;
    engine::ui::Button* JumpButton = nullptr;

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void OnOpen(engine::ui::PanelData* record) override;
    void OnHide() override;
    void OnClose() override;
    void ClearUIComponents() override;

  private:
    void End();
    void FitPicture();

    engine::ui::ListenerId endListener_ = 0;
    bool ended_ = false;
};

}  // namespace sprout
