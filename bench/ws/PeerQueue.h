// The peers' hand-over to their main thread, shaped like Sprout's server queue: many producers
// (connection threads), one consumer that takes everything queued in one swap, and a capacity at
// which producers wait (so a fast client is slowed by TCP, not by growing memory).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace wsbench {

struct PeerEvent {
    enum class Type { Open, Message, Close } type;
    std::string data;
};

class PeerQueue {
  public:
    explicit PeerQueue(std::size_t capacity = 4096) : capacity_(capacity) {}

    void Push(PeerEvent event) {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [&] { return events_.size() < capacity_; });
        events_.push_back(std::move(event));
    }

    // Replaces `out` with everything queued, oldest first.
    void Drain(std::vector<PeerEvent>& out) {
        out.clear();
        {
            std::lock_guard lock(mutex_);
            if (events_.empty())
                return;
            events_.swap(out);
        }
        space_.notify_all();
    }

  private:
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable space_;
    std::vector<PeerEvent> events_;
};

}  // namespace wsbench
