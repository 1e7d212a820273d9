/*
 * Moves its node each frame so that its centre lands on the target's centre. The target comes as a
 * pointer, or as a path that is stored until the next Follow looks it up; both end in the same
 * handle, which is asked for its node again on each run. The offset is measured in world space and
 * converted before it is added.
 */
#include "src/ui/common/FollowTarget.h"

#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/ui/Node.h"

namespace sprout {

FollowTarget::FollowTarget(engine::ui::Node& owner) : Component(owner) {
    engine::FrameLoop::Require().OnUpdate(owner.Life(), [this] { Follow(); });
}

void FollowTarget::SetTarget(engine::ui::Node* target) {
    // A null target stores an empty handle, which makes Follow leave the node alone.
    targetObj = target ? target->Handle() : engine::ui::NodeHandle();
}

void FollowTarget::SetTargetPath(engine::ui::Node& root, std::string path) {
    // Nothing is searched yet. A path still waiting replaces, at the next Follow, a target given
    // through SetTarget in the meantime.
    pathRoot_ = root.Handle();
    path_ = std::move(path);
}

void FollowTarget::Follow() {
    if (!path_.empty()) {
        engine::ui::Node* root = pathRoot_.Get();
        SetTarget(root ? root->Find(path_) : nullptr);
        if (!Target())
            engine::log::Warning("FollowTarget on {}: no node \"{}\"", Owner().Name(), path_);
        // Cleared whether or not the node was found, so the lookup and its warning happen once per
        // path.
        path_.clear();
    }
    engine::ui::Node* target = targetObj.Get();
    engine::ui::Node* parent = Owner().Parent();
    if (!target || !parent)
        return;
    const engine::ui::Rect own = Owner().WorldRect();
    const engine::ui::Rect goal = target->WorldRect();
    // World offsets are scaled by every ancestor: bring them back into the parent's units.
    const engine::ui::Rect parentRect = parent->WorldRect();
    const engine::ui::Vec2 parentSize = parent->Size();
    // A parent 200 units wide that covers 100 in the world gives 0.5, so a world offset of 30
    // becomes 60 units. A zero size or scale falls back to 1 to avoid dividing by zero.
    const float sx = parentSize.x > 0 ? parentRect.width / parentSize.x : 1;
    const float sy = parentSize.y > 0 ? parentRect.height / parentSize.y : 1;
    auto& position = Owner().Transform().anchoredPosition;
    position.x += (goal.Center().x - own.Center().x) / (sx > 0 ? sx : 1);
    position.y += (goal.Center().y - own.Center().y) / (sy > 0 ? sy : 1);
}

}  // namespace sprout
