/*
 * Starts an endless pulse on its node from the constructor, so adding the component is all it
 * takes.
 */
#include "src/ui/common/CircularMovement.h"

#include "engine/ui/Node.h"
#include "engine/ui/NodeTweens.h"

namespace sprout {

CircularMovement::CircularMovement(engine::ui::Node& owner) : Component(owner) {
    // The tween is given only its end value, 1, so the starting size must be on the node before it
    // begins.
    owner.Transform().localScale = {kStartScale, kStartScale, kStartScale};
    engine::ui::TweenUniformScale(owner, 1, kLegSeconds,
                                  {.ease = engine::Ease::InOutQuad, .loops = -1, .yoyo = true});
}

}  // namespace sprout
