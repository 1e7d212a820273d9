// An observable value: Subscribe delivers the current value at once, then every change (a Set to
// an equal value is no change). Subscriptions end with their owner. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Lifetime.h"

namespace engine {

template <class T>
class Observable {
  public:
    Observable() = default;
    explicit Observable(T initial) : value_(std::move(initial)) {}

    const T& Get() const { return value_; }

    void Set(T value) {
        if (value == value_)
            return;
        value_ = std::move(value);
        // A handler may Set again or subscribe: walk by index, prune only at the outermost Set.
        // Those added meanwhile got the value on subscribing; nothing shrinks while depth_ > 0.
        ++depth_;
        const size_t count = subscribers_.size();
        for (size_t i = 0; i < count; ++i) {
            Subscriber& s = *subscribers_[i];
            if (Alive(s.owner))
                s.handler(value_);
        }
        if (--depth_ == 0) {
            std::erase_if(subscribers_, [](const auto& s) { return !Alive(s->owner); });
        }
    }

    void Subscribe(Lifetime& owner, std::function<void(const T&)> handler) {
        handler(value_);
        subscribers_.push_back(
            std::make_unique<Subscriber>(Subscriber{owner.Token(), std::move(handler)}));
    }

  private:
    struct Subscriber {
        LifetimeToken owner;
        std::function<void(const T&)> handler;
    };
    T value_{};
    std::vector<std::unique_ptr<Subscriber>> subscribers_;
    int depth_ = 0;
};

}  // namespace engine
