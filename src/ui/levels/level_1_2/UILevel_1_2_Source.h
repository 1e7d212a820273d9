// The cancellation strip's data for the recycling grid: every cell's digit and whether the child
// has crossed it out. Cell views are reused as the strip scrolls, so the crossed-out state lives
// here only. The score counts the targets (the digit '3') crossed out and missed, and the other
// cells crossed out.
// Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/GridDataSource.h"

namespace sprout {

class UILevel_1_2_Source final : public engine::ui::GridDataSource {
  public:
    static constexpr char kTarget = '3';

    struct Score {
        int total = 0;  // targets in the strip
        int right = 0;  // targets crossed out
        int missed = 0;
        int wrong = 0;  // other cells crossed out
        // (right + wrong) − (0.5 × missed + wrong).
        float NetScore() const;
        // (0.5 × missed + wrong) ÷ net score × 100: infinite or NaN when the net score is 0.
        float ErrorRate() const;
    };

    explicit UILevel_1_2_Source(std::string_view digits);

    int Count() override { return static_cast<int>(list.size()); }
    // Fills the view's UILevel_1_2_Grid with the cell's digit, index and state.
    void Fill(engine::ui::Node& view, int index) override;

    // Toggles the cell; returns its new state. An index outside the strip stays false.
    bool SetIsSelect(int index);
    bool GetIsSelect(int index) const;
    char Digit(int index) const;
    Score GetScore() const;

  private:
    bool Valid(int index) const { return index >= 0 && index < static_cast<int>(list.size()); }

    std::vector<char> list;
    std::vector<bool> itemIsSelect;
};

}  // namespace sprout
