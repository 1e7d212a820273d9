// The loading panel: a bar and "Loading..N%" that run towards the latest LoadingPanelProgress,
// at most one full width a second, and publish LoadingPanelEnd once, in the frame the shown value
// reaches 1. Every show starts again from 0 (progress published while hidden is forgotten).
// Bound: `Progress` (a Slider used as the bar: its value is the bar's size, its fill picture is
// cut at it and its handle carries the sparks) and `ProgressText`.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/ui/Image.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace sprout {

struct LoadingPanelData : engine::ui::PanelData {};

class LoadingPanel final : public engine::ui::RecordPanel<LoadingPanelData> {
  public:
    static constexpr std::string_view Name = "LoadingPanel";
    using RecordPanel::RecordPanel;

    engine::ui::Slider* Progress = nullptr;
    engine::ui::Text* ProgressText = nullptr;

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void OnShow() override;
    void ClearUIComponents() override;

  private:
    void Reset();
    void SetBar(float size);
    void Update();

    float _nowProgress = 0;
    float _endProgress = 0;
    std::string _loadingPrefix;
};

}  // namespace sprout
