// The one structure the server's threads share: a bounded first-in-first-out queue of events,
// many producers (the connection threads), one consumer (the main thread).
//
// Producers push batches and wait while the queue is full (by count or by text bytes), so a fast
// client is slowed by TCP instead of growing memory, and nothing is dropped. The consumer takes
// everything queued in one swap: one lock per drain, not per event. It hands the events it has
// delivered back the same way, and a producer frees them on its own thread: freeing thousands of
// texts allocated by other threads would otherwise be most of the main thread's work.
// Close() wakes every waiting producer for good.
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
    WebSocketEventQueue(std::size_t capacity, std::size_t maxBytes);

    // Appends `batch` in order (and empties it), waiting until it fits; a batch larger than the
    // bounds waits for an empty queue. False, with `batch` untouched, once the queue is closed
    // or `cancel` is set (a setter calls WakeProducers afterwards). With `delivered`, also takes
    // events the consumer has handed back, for the caller to free.
    bool Push(std::vector<WebSocketEvent>& batch, const std::atomic<bool>* cancel = nullptr,
              std::vector<WebSocketEvent>* delivered = nullptr);
    bool Push(WebSocketEvent event, const std::atomic<bool>* cancel = nullptr);
    void WakeProducers();

    // Replaces `events` with everything queued, oldest first. What `events` held on entry (the
    // events delivered last time) is handed to the producers, or freed here when they have not
    // taken the previous lot yet.
    void Drain(std::vector<WebSocketEvent>& events);

    void Close();
    bool Closed();
    std::size_t Capacity() const { return capacity_; }

  private:
    const std::size_t capacity_;
    const std::size_t maxBytes_;
    std::mutex mutex_;
    std::condition_variable space_;
    std::vector<WebSocketEvent> events_;
    std::size_t bytes_ = 0;  // text bytes in events_
    std::vector<WebSocketEvent> delivered_;
    bool closed_ = false;
};

}  // namespace sprout
