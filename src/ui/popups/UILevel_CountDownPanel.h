// A few seconds counted down with ticks before a timed task starts: shows 3, 2, 1 and 0 (from
// CountDownSecond), ticks at each number above 0, sounds the start at 0, calls EndCallBack and
// closes. The timer ends with the panel.
// Main thread only.
#pragma once

#include <functional>
#include <string_view>

#include "engine/core/FrameLoop.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace sprout {

struct UILevel_CountDownPanelData : engine::ui::PanelData {
    int CountDownSecond = 3;
    std::function<void()> EndCallBack;
};

class UILevel_CountDownPanel final : public engine::ui::RecordPanel<UILevel_CountDownPanelData> {
  public:
    static constexpr std::string_view Name = "UILevel_CountDownPanel";
    using RecordPanel::RecordPanel;

    engine::ui::Text* CountDownText = nullptr;

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void ClearUIComponents() override;

  private:
    void Tick();
    void Show();

    int _time = 3;
    engine::TimerId _countDown = 0;
};

}  // namespace sprout
