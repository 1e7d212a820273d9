// The one structure the server's threads share: a bounded first-in-first-out queue of events,
// many producers (the connection threads), one consumer (the main thread).
//
// Producers push batches and wait while the queue is full, so a fast client is slowed by TCP
// instead of growing memory, and nothing is dropped. The consumer takes everything queued in one
// swap: one lock per drain, not per event. Close() wakes every waiting producer for good.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "src/feed/WebSocketEvent.h"

namespace sprout {

class WebSocketEventQueue {
  public:
    explicit WebSocketEventQueue(std::size_t capacity);

    // Appends `batch` in order (and empties it), waiting until it fits; a batch larger than the
    // capacity waits for an empty queue. False, with `batch` untouched, once the queue is closed
    // or `cancel` is set (a setter calls WakeProducers afterwards).
    bool Push(std::vector<WebSocketEvent>& batch, const std::atomic<bool>* cancel = nullptr);
    bool Push(WebSocketEvent event, const std::atomic<bool>* cancel = nullptr);
    void WakeProducers();

    // Replaces `out` with everything queued, oldest first. `out`'s old storage is kept for reuse.
    void Drain(std::vector<WebSocketEvent>& out);

    void Close();
    bool Closed();
    std::size_t Capacity() const { return capacity_; }

  private:
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable space_;
    std::vector<WebSocketEvent> events_;
    bool closed_ = false;
};

}  // namespace sprout
