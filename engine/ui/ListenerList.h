// The listeners of one UI event (a click, a value change). Add returns an id for Remove; a
// listener added with an owner Lifetime is dropped when that owner ends. Invoke calls the live
// listeners in order of adding; listeners added during an invocation wait for the next one, and
// a listener removed during it is not called. When a listener destroys the list itself (it
// destroyed the node that holds the component), the invocation stops there without touching it.
// Main thread only. Invoking allocates nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Lifetime.h"

namespace engine::ui {

using ListenerId = std::uint64_t;

template <class... Args>
class ListenerList {
  public:
    ListenerList() : alive_(std::make_shared<const int>(0)) {}
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    ListenerId Add(std::function<void(Args...)> listener) {
        entries_.push_back(std::make_unique<Entry>(nextId_, std::nullopt, std::move(listener)));
        return nextId_++;
    }
    ListenerId Add(Lifetime& owner, std::function<void(Args...)> listener) {
        entries_.push_back(std::make_unique<Entry>(nextId_, owner.Token(), std::move(listener)));
        return nextId_++;
    }
    void Remove(ListenerId id) {
        for (auto& entry : entries_) {
            if (entry->id == id)
                entry->removed = true;
        }
        PruneIfIdle();
    }
    void Clear() {
        for (auto& entry : entries_)
            entry->removed = true;
        PruneIfIdle();
    }
    size_t Count() const {
        return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                 [](const auto& e) { return e->Live(); }));
    }

    void Invoke(const Args&... args) {
        struct Depth {
            ListenerList& list;
            std::weak_ptr<const int> alive;
            ~Depth() {
                if (alive.expired())
                    return;
                --list.depth_;
                list.PruneIfIdle();
            }
        } depth{*this, alive_};
        ++depth_;
        size_t count = entries_.size();
        for (size_t i = 0; i < count; ++i) {
            // Entries are boxed: a listener may add listeners while it runs.
            Entry& entry = *entries_[i];
            if (!entry.Live())
                continue;
            entry.listener(args...);
            if (depth.alive.expired())
                return;
        }
    }

  private:
    struct Entry {
        Entry(ListenerId id, std::optional<LifetimeToken> owner,
              std::function<void(Args...)> listener)
            : id(id), owner(std::move(owner)), listener(std::move(listener)) {}
        ListenerId id;
        std::optional<LifetimeToken> owner;
        std::function<void(Args...)> listener;
        bool removed = false;
        bool Live() const { return !removed && (!owner || Alive(*owner)); }
    };
    void PruneIfIdle() {
        if (depth_ == 0)
            std::erase_if(entries_, [](const auto& e) { return !e->Live(); });
    }

    std::vector<std::unique_ptr<Entry>> entries_;
    ListenerId nextId_ = 1;
    int depth_ = 0;
    std::shared_ptr<const int> alive_;
};

}  // namespace engine::ui
