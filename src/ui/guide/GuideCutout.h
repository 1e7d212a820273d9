// The guide's dimming overlay with a hole: four dark edges ("Top", "Bottom", "Left", "Right",
// children of the overlay, which fills the screen) laid around a rect, so the screen is dimmed
// and blocked everywhere but there. The round cut-out's picture (dark with a clear circle) sits
// in the hole and takes no input, so a press there reaches the control below.
// Main thread only.
#pragma once

#include "engine/ui/Component.h"
#include "engine/ui/Node.h"
#include "engine/ui/Rect.h"

namespace sprout {

class GuideCutout final : public engine::ui::Component {
  public:
    explicit GuideCutout(engine::ui::Node& owner);

    // Lays the edges around `hole` (canvas units); an empty hole dims the whole screen.
    void Surround(engine::ui::Rect hole);
    // Places `node` (a child of a full-screen node) over `area` (canvas units) by its anchors.
    static void PlaceOver(engine::ui::Node& node, engine::ui::Rect area);

  private:
    engine::ui::Node* top_ = nullptr;
    engine::ui::Node* bottom_ = nullptr;
    engine::ui::Node* left_ = nullptr;
    engine::ui::Node* right_ = nullptr;
};

}  // namespace sprout
