/*
 * Fires one particle burst the first time its node is active under a parent, then schedules the
 * node's removal. The constructor only registers a frame callback on the node's lifetime; the work
 * is done by the first update that passes the checks.
 */
#include "src/ui/common/ClickFx.h"

#include "engine/core/FrameLoop.h"
#include "engine/ui/Image.h"
#include "engine/ui/Node.h"
#include "engine/ui/ParticleEmitter.h"

namespace sprout {

ClickFx::ClickFx(engine::ui::Node& owner, int burst, double seconds)
    : Component(owner), burst_(burst), seconds_(seconds) {
    engine::FrameLoop::Require().OnUpdate(owner.Life(), [this] { Update(); });
}

void ClickFx::Update() {
    // Waits for the first frame in the tree: the sprite has loaded and the node is placed.
    if (started_ || !Owner().Parent() || !Owner().ActiveInHierarchy())
        return;
    // The frame callback stays registered, so this flag is what stops a second burst and a second
    // timer.
    started_ = true;
    auto* emitter = Owner().GetComponent<engine::ui::ParticleEmitter>();
    // The sprite is handed over before the burst so that the particles start with it. The image is
    // hidden even when the node has no emitter.
    if (auto* image = Owner().GetComponent<engine::ui::Image>()) {
        if (emitter)
            emitter->sprite = image->Sprite();
        image->SetEnabled(false);
    }
    if (emitter)
        emitter->Burst(burst_);
    if (seconds_ <= 0)
        return;
    engine::ui::Node* node = &Owner();
    engine::FrameLoop::Require().After(node->Life(), seconds_, [node] { node->Destroy(); });
}

}  // namespace sprout
