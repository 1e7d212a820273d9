// A typed message broker. Publish<T> delivers synchronously, at publish time, to every live
// subscriber of exactly type T, in order of subscription. Subscriptions end with their owner's
// Lifetime (or by Unsubscribe); a subscriber that was added during a publish first receives the
// next message. SubscribeOnce receives the first message (that passes its filter) only.
//
// Process-wide: MessageBroker::Default() is the module's one global broker; tests may make their
// own. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Lifetime.h"

namespace engine {

using SubscriptionId = std::uint64_t;

class MessageBroker {
  public:
    static MessageBroker& Default();

    template <class T>
    SubscriptionId Subscribe(Lifetime& owner, std::function<void(const T&)> handler,
                             std::function<bool(const T&)> filter = {}) {
        return Add<T>(owner, std::move(handler), std::move(filter), false);
    }

    template <class T>
    SubscriptionId SubscribeOnce(Lifetime& owner, std::function<void(const T&)> handler,
                                 std::function<bool(const T&)> filter = {}) {
        return Add<T>(owner, std::move(handler), std::move(filter), true);
    }

    template <class T>
    void Publish(const T& message) {
        auto it = channels_.find(std::type_index(typeid(T)));
        if (it == channels_.end())
            return;
        Deliver(it->second, &message);
    }

    void Unsubscribe(SubscriptionId id);

    // Live subscriptions of type T (for tests and leak checks).
    template <class T>
    size_t SubscriberCount() const {
        auto it = channels_.find(std::type_index(typeid(T)));
        return it == channels_.end() ? 0 : CountLive(it->second);
    }

  private:
    struct Entry {
        SubscriptionId id;
        LifetimeToken owner;
        std::function<bool(const void*)> accept;  // filter; empty accepts all
        std::function<void(const void*)> handler;
        bool once;
        bool removed = false;
    };
    using Channel = std::vector<std::unique_ptr<Entry>>;  // entries stay put while delivering

    template <class T>
    SubscriptionId Add(Lifetime& owner, std::function<void(const T&)> handler,
                       std::function<bool(const T&)> filter, bool once) {
        auto entry = std::make_unique<Entry>();
        entry->id = nextId_++;
        entry->owner = owner.Token();
        entry->once = once;
        entry->handler = [h = std::move(handler)](const void* m) { h(*static_cast<const T*>(m)); };
        if (filter) {
            entry->accept = [f = std::move(filter)](const void* m) {
                return f(*static_cast<const T*>(m));
            };
        }
        SubscriptionId id = entry->id;
        channels_[std::type_index(typeid(T))].push_back(std::move(entry));
        return id;
    }

    void Deliver(Channel& channel, const void* message);
    static size_t CountLive(const Channel& channel);

    std::unordered_map<std::type_index, Channel> channels_;
    SubscriptionId nextId_ = 1;
    int depth_ = 0;  // publishes in progress; entries are pruned only at depth 0
};

}  // namespace engine
