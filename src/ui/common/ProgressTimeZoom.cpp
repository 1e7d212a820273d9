/*
 * Gives a time text its warning look and starts an endless pulse on the node.
 */
#include "src/ui/common/ProgressTimeZoom.h"

#include "engine/ui/Node.h"
#include "engine/ui/NodeTweens.h"

namespace sprout {

ProgressTimeZoom::ProgressTimeZoom(engine::ui::Node& owner)
    : Component(owner), _tmpText(owner.GetComponent<engine::ui::Text>()) {}

void ProgressTimeZoom::StartZoom() {
    // A second call would otherwise start another endless tween on the same scale.
    if (_isZoom)
        return;
    _isZoom = true;
    // A node without a text still pulses.
    if (_tmpText) {
        _tmpText->color = {1, 0, 0, 1};
        _tmpText->fontSize = kFontSize;
    }
    engine::ui::TweenUniformScale(Owner(), kScale, kLegSeconds, {.loops = -1, .yoyo = true});
}

}  // namespace sprout
