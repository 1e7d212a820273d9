/*
 * Holds the activity test and the cloning defaults: no copy is made, and no references need
 * re-pointing.
 */
#include "engine/ui/Component.h"

#include "engine/ui/Node.h"

namespace engine::ui {

bool Component::IsActiveAndEnabled() const {
    return enabled_ && owner_.ActiveInHierarchy();
}

std::unique_ptr<Component> Component::CloneFor(Node&, const NodeRemap&) const {
    return nullptr;
}

void Component::ResolveClone(const Component&, const NodeRemap&) {}

}  // namespace engine::ui
