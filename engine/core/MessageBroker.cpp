/*
 * Delivers a message to the subscribers of one channel and clears out ended subscriptions.
 * Unsubscribing, a spent once-entry or an ended owner only makes an entry dead; Deliver skips it
 * and erases it when no publish is in progress, so a handler is not destroyed while it runs.
 */
#include "engine/core/MessageBroker.h"

#include <algorithm>

namespace engine {

MessageBroker& MessageBroker::Default() {
    static MessageBroker broker;
    return broker;
}

void MessageBroker::Unsubscribe(SubscriptionId id) {
    for (auto& [type, channel] : channels_) {
        for (auto& entry : channel) {
            if (entry->id == id)
                entry->removed = true;
        }
    }
}

void MessageBroker::Deliver(Channel& channel, const void* message) {
    ++depth_;
    size_t count = channel.size();  // later subscribers wait for the next message
    bool prune = false;
    // Goes by index because a handler that subscribes may reallocate the vector; the Entry itself
    // does not move.
    for (size_t i = 0; i < count; ++i) {
        Entry& entry = *channel[i];
        if (entry.removed || !Alive(entry.owner)) {
            prune = true;
            continue;
        }
        // Tested before the once-mark, so a rejected message does not use up a SubscribeOnce.
        if (entry.accept && !entry.accept(message))
            continue;
        if (entry.once) {
            entry.removed = true;  // before the call: a re-entrant publish must not see it
            prune = true;
        }
        entry.handler(message);
    }
    --depth_;
    if (prune && depth_ == 0) {
        std::erase_if(channel, [](const auto& e) { return e->removed || !Alive(e->owner); });
    }
}

size_t MessageBroker::CountLive(const Channel& channel) {
    return std::count_if(channel.begin(), channel.end(),
                         [](const auto& e) { return !e->removed && Alive(e->owner); });
}

}  // namespace engine
