// Remembers which problems have been logged, so a fault that repeats every frame (a missing
// sprite, a zero-sized rect) gives one log line. Keys are an object's address and a kind; only
// the first report of a key allocates.
#pragma once

#include <cstdint>
#include <unordered_set>

namespace engine::render {

class WarnOnce {
  public:
    // True the first time for this object and kind.
    bool First(const void* object, int kind) {
        const auto key =
            reinterpret_cast<std::uintptr_t>(object) ^ (static_cast<std::uint64_t>(kind) << 56);
        return seen_.insert(key).second;
    }
    void Forget(const void* object, int kind) {
        seen_.erase(reinterpret_cast<std::uintptr_t>(object) ^
                    (static_cast<std::uint64_t>(kind) << 56));
    }

  private:
    std::unordered_set<std::uint64_t> seen_;
};

}  // namespace engine::render
