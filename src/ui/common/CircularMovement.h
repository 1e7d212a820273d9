// A pulsing highlight: from 1.25 times its size down to 1 and back, for ever (1 s a leg,
// in-out quadratic), from the moment it is created.
// Main thread only.
#pragma once

#include "engine/ui/Component.h"

namespace sprout {

class CircularMovement final : public engine::ui::Component {
  public:
    static constexpr float kStartScale = 1.25f;
    static constexpr double kLegSeconds = 1.0;

    explicit CircularMovement(engine::ui::Node& owner);
};

}  // namespace sprout
