/*
 * Nodes form a tree in which each parent owns its children and a child points back through
 * parent_. Layout is not cached: sizes, rects and hit tests are worked out on demand from the
 * canvas down the parent chain. The root alone counts the walks in progress, and moves and
 * destruction look there first. Destroy marks the node, then either removes it at once or queues
 * it at the root until EndWalk closes the outermost walk. Clone copies the nodes first, then their
 * components, then lets the copies fix their references.
 */
#include "engine/ui/Node.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine::ui {

namespace {

// The pivot's position and the accumulated scale of a node, in canvas units, plus its own
// unscaled size: enough to place its rect and to lay out its children.
struct Frame {
    Vec2 origin;
    Vec2 scale;
    Vec2 size;
    Vec2 pivot;
};

// Stands in as the parent of a root. With pivot 0 and scale 1, a root's anchors measure straight
// from the canvas origin.
Frame CanvasFrame() {
    return {{0, 0}, {1, 1}, kReferenceCanvasSize, {0, 0}};
}

Frame ChildFrame(const Frame& parent, const RectTransform& t) {
    Vec2 parentMin = parent.size * parent.pivot * -1.0f;  // parent's rect in its own space
    Vec2 anchorLow = parentMin + parent.size * t.anchorMin;
    Vec2 anchorHigh = parentMin + parent.size * t.anchorMax;
    // The size is the anchor span plus sizeDelta. In a parent 200 wide, anchors 0 to 1 with
    // sizeDelta -20 give 180; equal anchors give sizeDelta alone.
    Vec2 size = (anchorHigh - anchorLow) + t.sizeDelta;
    Vec2 pivotInParent = anchorLow + (anchorHigh - anchorLow) * t.pivot + t.anchoredPosition;
    // The offset takes the parent's scale only; the node's own scale acts on its rect and its
    // children, around its pivot.
    return {parent.origin + parent.scale * pivotInParent, parent.scale * t.localScale.XY(), size,
            t.pivot};
}

Frame FrameOf(const Node& node) {
    if (!node.Parent())
        return ChildFrame(CanvasFrame(), node.Transform());
    return ChildFrame(FrameOf(*node.Parent()), node.Transform());
}

Rect RectOf(const Frame& f) {
    // A negative scale mirrors the rect, so the low edge is found again. With origin 100, scale
    // -1, size 40 and pivot 0, the extent is -40, giving x 60 and width 40.
    Vec2 low = f.origin + f.scale * (f.size * f.pivot * -1.0f);
    Vec2 extent = f.scale * f.size;
    float x = extent.x < 0 ? low.x + extent.x : low.x;
    float y = extent.y < 0 ? low.y + extent.y : low.y;
    return {x, y, std::fabs(extent.x), std::fabs(extent.y)};
}

}  // namespace

Node::Node(std::string name) : name_(std::move(name)), alive_(std::make_shared<const int>(0)) {}

Node::~Node() {
    destroying_ = true;
    // Makes a Destroy call from a hook return at once, even on a root, where it would otherwise
    // throw.
    destroyRequested_ = true;
    // Moved out so that a hook which calls OnDestroy cannot disturb the loop; a hook added that
    // late is not run.
    auto hooks = std::move(onDestroy_);
    for (auto& hook : hooks)
        hook();
    // From here on handles give nullptr. The hooks above could still use them.
    alive_.reset();
    lifetime_.Reset();
    // Last child first, the reverse of creation, like the members of a class.
    while (!children_.empty()) {
        std::unique_ptr<Node> child = std::move(children_.back());
        children_.pop_back();
        child.reset();
    }
    // Components go after the children, so a child's hooks can still reach its parent's
    // components.
    while (!components_.empty())
        components_.pop_back();
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->active_)
            return false;
    }
    return true;
}

Node& Node::Root() {
    Node* n = this;
    while (n->parent_)
        n = n->parent_;
    return *n;
}

bool Node::IsWalked() const {
    const Node* n = this;
    while (n->parent_)
        n = n->parent_;
    // Walk counts at the root, so a walk begun at any node blocks moves in the whole tree.
    return n->walkDepth_ > 0;
}

void Node::RequireNotWalked(const char* operation) const {
    if (IsWalked())
        throw std::logic_error(std::string(operation) + " of node '" + Path() +
                               "' while its tree is walked");
}

size_t Node::SiblingIndex() const {
    if (!parent_)
        return 0;
    const auto& siblings = parent_->children_;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this)
            return i;
    }
    return 0;
}

Node& Node::AddChild(std::string name) {
    return AddChild(std::make_unique<Node>(std::move(name)));
}

Node& Node::AddChild(std::unique_ptr<Node> child) {
    if (!child)
        throw std::logic_error("AddChild of a null node under '" + Path() + "'");
    if (child->parent_)
        throw std::logic_error("AddChild of node '" + child->Path() + "' that has a parent");
    if (child->IsAncestorOf(*this) || child.get() == this)
        throw std::logic_error("AddChild would make '" + Path() + "' its own descendant");
    if (destroying_)
        throw std::logic_error("AddChild under node '" + Path() + "' while it is destroyed");
    // The child is a root here, so its own count covers its tree. Under a new parent that count
    // would no longer be the one IsWalked reads.
    if (child->walkDepth_ > 0)
        throw std::logic_error("AddChild of node '" + child->Path() + "' while it is walked");
    child->parent_ = this;
    children_.push_back(std::move(child));
    return *children_.back();
}

std::unique_ptr<Node> Node::DetachChild(Node& child) {
    if (child.parent_ != this)
        throw std::logic_error("DetachChild: '" + child.Path() + "' is not a child of '" + Path() +
                               "'");
    RequireNotWalked("DetachChild");
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& c) { return c.get() == &child; });
    std::unique_ptr<Node> detached = std::move(*it);
    children_.erase(it);
    detached->parent_ = nullptr;
    return detached;
}

void Node::SetParent(Node& parent) {
    if (!parent_)
        throw std::logic_error("SetParent of root node '" + name_ + "': its owner holds it");
    if (&parent == this || IsAncestorOf(parent))
        throw std::logic_error("SetParent would make '" + Path() + "' its own descendant");
    RequireNotWalked("SetParent");
    // AddChild accepts a parent whose tree is being walked, and the target may be in another tree
    // than this node, so it needs its own check.
    parent.RequireNotWalked("SetParent");
    parent.AddChild(parent_->DetachChild(*this));
}

void Node::SetSiblingIndex(size_t index) {
    if (!parent_)
        return;
    RequireNotWalked("SetSiblingIndex");
    auto& siblings = parent_->children_;
    size_t from = SiblingIndex();
    // The index counts positions after the node is taken out: moving A to 2 in A B C D gives B C A
    // D. Too large an index means last place.
    size_t to = std::min(index, siblings.size() - 1);
    auto self = std::move(siblings[from]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(from));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(to), std::move(self));
}

bool Node::IsAncestorOf(const Node& node) const {
    for (const Node* n = node.parent_; n; n = n->parent_) {
        if (n == this)
            return true;
    }
    return false;
}

Node* Node::Find(std::string_view path) {
    Node* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        // Empty parts are skipped, so "A//B/" finds the same node as "A/B". The search does not go
        // back: if the first A has no B, a second A is not tried.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty())
            continue;
        Node* next = nullptr;
        for (const auto& child : current->children_) {
            if (!child->destroyRequested_ && child->name_ == part) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return nullptr;
        current = next;
    }
    return current;
}

std::string Node::Path() const {
    std::string path = name_;
    for (const Node* n = parent_; n; n = n->parent_)
        path = n->name_ + "/" + path;
    return path;
}

void Node::Destroy() {
    if (destroyRequested_)
        return;
    if (!parent_)
        throw std::logic_error("Destroy of root node '" + name_ + "': its owner holds it");
    // Set after the root check, so a refused call leaves no mark. While destruction waits, the
    // flag hides the node from Find, HitTest, Walk and Clone.
    destroyRequested_ = true;
    Node& root = Root();
    if (root.walkDepth_ > 0) {
        root.pendingDestroy_.push_back(Handle());
        return;
    }
    // This deletes the node itself, so nothing may touch its members afterwards.
    parent_->RemoveChildNow(*this);
}

void Node::DestroyChildren() {
    // Back to front: each removal is then cheap, and children go in reverse order of creation.
    for (size_t i = children_.size(); i > 0; --i)
        children_[i - 1]->Destroy();
}

void Node::RemoveChildNow(Node& child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const auto& c) { return c.get() == &child; });
    if (it == children_.end())
        return;  // this node is itself being destroyed and already let go of its children
    // Out of the list before its destructor runs, so hooks never see a half-destroyed child.
    std::unique_ptr<Node> doomed = std::move(*it);
    children_.erase(it);
    doomed.reset();
}

void Node::EndWalk() {
    if (--walkDepth_ > 0 || pendingDestroy_.empty())
        return;
    // Taken out first because hooks run by the removals may walk the tree and enter EndWalk again.
    // The walk count is 0 by now, so a Destroy from such a hook acts at once.
    auto pending = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (const auto& handle : pending) {
        // Gone already when an ancestor was destroyed first.
        if (Node* node = handle.Get(); node && node->parent_)
            node->parent_->RemoveChildNow(*node);
    }
}

Vec2 Node::Size() const {
    return FrameOf(*this).size;
}

Rect Node::WorldRect() const {
    return RectOf(FrameOf(*this));
}

Node* Node::HitTest(Vec2 point, const std::function<bool(const Node&)>& accept) {
    if (!active_ || destroyRequested_)
        return nullptr;
    // Last sibling first and children before their parent, the reverse of drawing order. Children
    // are tried even when the point is outside this node's rect.
    for (size_t i = children_.size(); i > 0; --i) {
        if (Node* hit = children_[i - 1]->HitTest(point, accept))
            return hit;
    }
    // The filter goes first because WorldRect climbs to the root on each call.
    if ((!accept || accept(*this)) && WorldRect().Contains(point))
        return this;
    return nullptr;
}

void Node::CloneInto(const Node& from, Node& to,
                     std::vector<std::pair<const Node*, Node*>>& pairs) {
    to.active_ = from.active_;
    to.transform_ = from.transform_;
    pairs.emplace_back(&from, &to);
    for (const auto& child : from.children_) {
        if (child->destroyRequested_)
            continue;
        Node& copy = to.AddChild(child->name_);
        CloneInto(*child, copy, pairs);
    }
}

std::unique_ptr<Node> Node::Clone() const {
    auto copy = std::make_unique<Node>(name_);
    std::vector<std::pair<const Node*, Node*>> pairs;
    CloneInto(*this, *copy, pairs);
    NodeRemap remap = [&pairs](const Node* original) -> Node* {
        for (const auto& [from, to] : pairs) {
            if (from == original)
                return to;
        }
        // A node outside the copied subtree maps to itself, so the copy goes on referring to the
        // same outside node.
        return const_cast<Node*>(original);
    };
    std::vector<std::pair<const Component*, Component*>> components;
    for (const auto& [from, to] : pairs) {
        for (const auto& component : from->components_) {
            if (auto cloned = component->CloneFor(*to, remap)) {
                components.emplace_back(component.get(), cloned.get());
                to->components_.push_back(std::move(cloned));
            }
        }
    }
    // Runs once all the cloned components are in place, so a copy can look up components on other
    // copied nodes.
    for (const auto& [original, cloned] : components)
        cloned->ResolveClone(*original, remap);
    return copy;
}

}  // namespace engine::ui
