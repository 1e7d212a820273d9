// Keeps its node's centre on another node's centre every frame (a highlight that follows a
// moving control). The target is set by the template (field `target`, a path from the
// template's root) or by code; a target that is gone leaves the node where it is.
// Main thread only.
#pragma once

#include "engine/ui/Component.h"
#include "engine/ui/NodeHandle.h"

#include <string>

namespace sprout {

class FollowTarget final : public engine::ui::Component {
  public:
    explicit FollowTarget(engine::ui::Node& owner);

    void SetTarget(engine::ui::Node* target);
    // The target by path from `root`, found at the first frame (it may come later in a template).
    void SetTargetPath(engine::ui::Node& root, std::string path);
    engine::ui::Node* Target() const { return targetObj.Get(); }
    // Moves the node onto the target now (also run every frame).
    void Follow();

  private:
    engine::ui::NodeHandle targetObj;
    engine::ui::NodeHandle pathRoot_;
    std::string path_;
};

}  // namespace sprout
