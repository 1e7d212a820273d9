// A grown-up's check before the saved progress is cleared: the home panel's clear button opens
// it instead of clearing at once, because one stray tap of a child would lose every level
// played. It asks a small sum; the right answer clears the data, a wrong one or the close
// button leaves everything as it was.
// Main thread only.
#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace sprout {

struct UIClearDataConfirmPanelData : engine::ui::PanelData {
    // Runs when the grown-up answered right; may be empty.
    std::function<void()> ConfirmCallBack;
};

class UIClearDataConfirmPanel final : public engine::ui::RecordPanel<UIClearDataConfirmPanelData> {
  public:
    static constexpr std::string_view Name = "UIClearDataConfirmPanel";
    using RecordPanel::RecordPanel;

    engine::ui::Text* Question = nullptr;
    std::array<engine::ui::Button*, 3> Answers{};
    engine::ui::Button* CloseButton = nullptr;

    // The index of the right answer among Answers (tests read it as a grown-up would).
    int RightAnswer() const { return right_; }

  protected:
    void OnInit(engine::ui::PanelData* record) override;
    void ClearUIComponents() override;

  private:
    void Answer(int index);

    int right_ = 0;
    bool answered_ = false;
};

}  // namespace sprout
