// A particle effect's own behaviour: one burst of its node's particles when it is shown, then the
// node destroys itself after `seconds` (game time; 0 keeps it, for effects that go on emitting
// as long as they are shown). The particles take the sprite of an Image on the same node
// (hidden: the image only carries the picture to the emitter).
// Main thread only.
#pragma once

#include "engine/ui/Component.h"

namespace sprout {

class ClickFx final : public engine::ui::Component {
  public:
    ClickFx(engine::ui::Node& owner, int burst, double seconds);

  private:
    void Update();

    int burst_;
    double seconds_;
    bool started_ = false;
};

}  // namespace sprout
