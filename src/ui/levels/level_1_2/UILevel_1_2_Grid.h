// One cell view of the cancellation strip: its digit, its background (one of the template's
// variants, picked at random when the view first shows) and the cross-out mark. Views are reused
// by the recycling grid for other cells, so the state shown always comes from the source; a tap
// toggles the source's cell and tells the guide ("0").
// Main thread only.
#pragma once

#include <random>
#include <string_view>
#include <vector>

#include "engine/ui/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace sprout {

class UILevel_1_2_Source;

class UILevel_1_2_Grid final : public engine::ui::Component {
  public:
    static constexpr std::string_view kComponentName = "UILevel_1_2_Grid";

    explicit UILevel_1_2_Grid(engine::ui::Node& owner);

    // Shows cell `index` of `source`.
    void SetItem(char digit, int index, UILevel_1_2_Source& source);
    // The child's tap on the cell.
    void Touch();

    int ItemIdx() const { return itemIdx; }
    bool IsSelected() const { return isSelected; }

    engine::ui::Image* NormalBg = nullptr;
    engine::ui::Node* SelectedBg = nullptr;
    engine::ui::Text* Num = nullptr;

  private:
    void Bind();
    void ShowSelected(bool selected);

    std::vector<engine::ui::Image*> bgs;  // the template's "Bgs" children
    char num = 0;
    int itemIdx = -1;
    UILevel_1_2_Source* uiLevel12Source = nullptr;
    bool isSelected = false;
    bool bound_ = false;
};

}  // namespace sprout
