// A weak reference to a Node: Get() gives the node while it exists and nullptr once it has been
// destroyed, so components and callbacks that refer to other nodes never touch a freed one.
// Main thread only.
#pragma once

#include <memory>

namespace engine::ui {

class Node;

class NodeHandle {
  public:
    NodeHandle() = default;
    NodeHandle(Node* node, std::weak_ptr<const int> alive)
        : node_(node), alive_(std::move(alive)) {}

    Node* Get() const { return alive_.expired() ? nullptr : node_; }
    explicit operator bool() const { return Get() != nullptr; }

  private:
    Node* node_ = nullptr;
    std::weak_ptr<const int> alive_;
};

}  // namespace engine::ui
