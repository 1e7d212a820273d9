// A Lifetime is the end of an owner's reach. Subscriptions, timers, tweens, per-frame callbacks
// and routines are tied to one; when it ends (destruction or Reset), they all stop: messages for
// them are dropped, their callbacks are never called again and their routines' frames are
// destroyed. Anything that holds a Lifetime's token only holds a weak reference, so an ended
// owner is never called, never dereferenced.
//
// Main thread only. Not copyable or movable: owners hold it as a member.
#pragma once

#include <memory>
#include <vector>

namespace engine {

namespace detail {
struct RoutineState;
}

using LifetimeToken = std::weak_ptr<const int>;

class Lifetime {
  public:
    Lifetime();
    ~Lifetime();
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // Ends everything tied so far and starts afresh (for owners that are hidden and shown again).
    void Reset();

    LifetimeToken Token() const { return token_; }

    // Ties a routine to this owner (used by Task::Forget).
    void Adopt(const std::shared_ptr<detail::RoutineState>& routine);

  private:
    void End();

    std::shared_ptr<const int> token_;
    std::vector<std::weak_ptr<detail::RoutineState>> routines_;
};

inline bool Alive(const LifetimeToken& token) {
    return !token.expired();
}

}  // namespace engine
