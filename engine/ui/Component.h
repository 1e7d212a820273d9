// The base of everything attached to a Node. A component is owned by its node, created by
// Node::AddComponent<T>(args...) (its constructor takes the node first) and destroyed with it;
// there is no removal, so a component lives exactly as long as its node.
// Main thread only.
#pragma once

#include <functional>
#include <memory>

namespace engine::ui {

class Node;

// Maps a node of a cloned subtree to its copy; nodes outside the subtree map to themselves.
using NodeRemap = std::function<Node*(const Node*)>;

class Component {
  public:
    explicit Component(Node& owner) : owner_(owner) {}
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Node& Owner() const { return owner_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // Enabled and its node active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // A copy of this component's configuration for `owner` (a clone of this one's node), or
    // nullptr for components that are not copied with their node (the default). Listeners are
    // never copied.
    virtual std::unique_ptr<Component> CloneFor(Node& owner, const NodeRemap& remap) const;
    // Called on a copy once every node and component of the cloned subtree exists, to point
    // references to other components at their copies.
    virtual void ResolveClone(const Component& original, const NodeRemap& remap);

  protected:
    void CopyBaseTo(Component& copy) const { copy.enabled_ = enabled_; }

  private:
    Node& owner_;
    bool enabled_ = true;
};

}  // namespace engine::ui
