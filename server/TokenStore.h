// Access tokens the server has issued, in memory only (a restart forgets them, as a restart of the
// real service would not; clients then fetch a new one). Bounded: past `capacity` the expired and
// then the oldest tokens are dropped. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sprout::server {

// Random bytes from the system's generator, as lower-case hex.
std::string RandomHex(std::size_t bytes);

class TokenStore {
  public:
    using Clock = std::chrono::steady_clock;

    explicit TokenStore(std::chrono::seconds lifetime, std::size_t capacity = 100000);

    std::string Issue();
    bool IsValid(const std::string& token) const;
    std::size_t Size() const;

  private:
    void DropLocked(Clock::time_point now);

    std::chrono::seconds lifetime_;
    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Clock::time_point> expiry_;
    std::deque<std::string> order_;  // issue order, for dropping the oldest
};

}  // namespace sprout::server
