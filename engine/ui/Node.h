// The retained UI tree that stands in for a game engine's scene of UI objects.
//
// A Node has a name, its own active flag, a rect transform (RectTransform.h), components it owns
// (Component.h) and children it owns, in drawing order (later siblings are drawn over earlier ones,
// children over their parent). Destroying a node runs its OnDestroy hooks, then ends its Lifetime
// (so subscriptions, timers, tweens and routines tied to it stop), then destroys its children and
// its components.
//
// Edits while the tree is walked (Walk): Destroy is deferred until the outermost walk of that tree
// ends; nodes added during a walk may be visited by it; moves (SetParent, SetSiblingIndex,
// DetachChild) are refused with std::logic_error. Outside walks, Destroy is immediate.
//
// Threading: main thread only. Errors: misuse (a move during a walk, a cycle, destroying a root)
// throws std::logic_error; lookups that find nothing return nullptr.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Lifetime.h"
#include "engine/ui/Component.h"
#include "engine/ui/NodeHandle.h"
#include "engine/ui/Rect.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

class Node {
  public:
    explicit Node(std::string name);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool ActiveSelf() const { return active_; }
    // Active itself and every ancestor active.
    bool ActiveInHierarchy() const;
    void SetActive(bool active) { active_ = active; }

    // True from the moment Destroy was called (even when deferred).
    bool IsDestroyed() const { return destroyRequested_; }
    NodeHandle Handle() const { return NodeHandle(const_cast<Node*>(this), alive_); }

    // Hierarchy.
    Node* Parent() const { return parent_; }
    Node& Root();
    size_t ChildCount() const { return children_.size(); }
    Node& Child(size_t index) const { return *children_.at(index); }
    size_t SiblingIndex() const;
    Node& AddChild(std::string name);
    Node& AddChild(std::unique_ptr<Node> child);
    std::unique_ptr<Node> DetachChild(Node& child);
    // Moves this node to the end of `parent`'s children (same world layout is not kept).
    void SetParent(Node& parent);
    void SetSiblingIndex(size_t index);
    bool IsAncestorOf(const Node& node) const;

    // "A/B/C" relative to this node; the first child of each name, in order. Empty gives this.
    // Destroyed (deferred) nodes are not found.
    Node* Find(std::string_view path);
    // "Root/A/B" from the root to this node.
    std::string Path() const;

    // Destroys this node and its subtree (deferred during a walk). A root is owned by whoever
    // holds its unique_ptr: destroying one this way throws std::logic_error.
    void Destroy();
    void DestroyChildren();

    // Called at the start of destruction, in order, while the node, its children and
    // components are still whole.
    void OnDestroy(std::function<void()> hook) { onDestroy_.push_back(std::move(hook)); }
    Lifetime& Life() { return lifetime_; }

    // Layout.
    RectTransform& Transform() { return transform_; }
    const RectTransform& Transform() const { return transform_; }
    // The node's unscaled size in its parent's space.
    Vec2 Size() const;
    // The node's rect in canvas units, with every scale on the way applied.
    Rect WorldRect() const;
    // The topmost active node of this subtree whose world rect contains `point` and that passes
    // `accept` (every node when empty), or nullptr.
    Node* HitTest(Vec2 point, const std::function<bool(const Node&)>& accept = {});

    // Components.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T& ref = *component;
        components_.push_back(std::move(component));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* typed = dynamic_cast<T*>(c.get()))
                return typed;
        }
        return nullptr;
    }
    size_t ComponentCount() const { return components_.size(); }

    // A deep copy: name, active flag, transform, children, and the components that can be
    // cloned (Component::CloneFor), with references inside the subtree remapped to the copy.
    // Listeners, hooks and the Lifetime are not copied.
    std::unique_ptr<Node> Clone() const;

    // Pre-order walk of this subtree; `visit(Node&)` returns void. With activeOnly, inactive
    // nodes and their subtrees are skipped. See the header comment for edits during a walk.
    template <class F>
    void Walk(F&& visit, bool activeOnly = false) {
        Node& root = Root();
        ++root.walkDepth_;
        struct End {
            Node& root;
            ~End() { root.EndWalk(); }
        } end{root};
        WalkFrom(*this, visit, activeOnly);
    }
    bool IsWalked() const;

  private:
    template <class F>
    static void WalkFrom(Node& node, F& visit, bool activeOnly) {
        if (node.destroyRequested_ || (activeOnly && !node.active_))
            return;
        visit(node);
        for (size_t i = 0; i < node.children_.size(); ++i)
            WalkFrom(*node.children_[i], visit, activeOnly);
    }
    void EndWalk();
    void RequireNotWalked(const char* operation) const;
    void RemoveChildNow(Node& child);
    static void CloneInto(const Node& from, Node& to,
                          std::vector<std::pair<const Node*, Node*>>& pairs);

    std::string name_;
    bool active_ = true;
    bool destroyRequested_ = false;
    bool destroying_ = false;
    Node* parent_ = nullptr;
    RectTransform transform_;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::function<void()>> onDestroy_;
    std::shared_ptr<const int> alive_;
    // Root only: walks in progress and destructions waiting for them to end.
    int walkDepth_ = 0;
    std::vector<NodeHandle> pendingDestroy_;
    // Last: ends before the members above go, so nothing tied to it sees a half-destroyed node.
    Lifetime lifetime_;
};

}  // namespace engine::ui
