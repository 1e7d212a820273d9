// The one structure the server's threads share: a bounded first-in-first-out queue of events,
// many producers (the connection threads), one consumer (the main thread).
//
// Producers push batches and wait while the queue is full (by count or by payload bytes), so a
// fast client is slowed by TCP instead of growing memory, and nothing is dropped. The consumer
// takes everything queued in one swap: one lock per drain, not per event.
//
// Events are reused rather than freed: what the consumer has delivered comes back to the queue as
// spares, and a producer takes as many spares as it pushed events, to refill them (their texts
// keep their storage). In a steady flow nothing is allocated or freed, and no thread frees what
// another allocated. Spares are bounded by twice the queue's bounds (what can be in flight), and
// a text larger than kMaxSpareText is freed rather than kept.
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
    static constexpr std::size_t kMaxSpareText = 64 * 1024;

    // At most `capacity` events and `maxBytes` payload bytes queued (a single larger batch is let
    // into an empty queue).
    WebSocketEventQueue(std::size_t capacity, std::size_t maxBytes);

    // Appends `batch` in order (and empties it), waiting until it fits; a batch larger than the
    // bounds waits for an empty queue. False, with `batch` untouched, once the queue is closed
    // or `cancel` is set (a setter calls WakeProducers afterwards). With `spares`, also appends
    // up to as many delivered events as the batch held, for the caller to refill.
    bool Push(std::vector<WebSocketEvent>& batch, const std::atomic<bool>* cancel = nullptr,
              std::vector<WebSocketEvent>* spares = nullptr);
    bool Push(WebSocketEvent event, const std::atomic<bool>* cancel = nullptr);
    void WakeProducers();

    // Replaces `events` with everything queued, oldest first. What `events` held on entry (the
    // events delivered last time) becomes spares, as far as their bound allows; the rest is freed
    // here.
    void Drain(std::vector<WebSocketEvent>& events);

    void Close();
    bool Closed();
    std::size_t Capacity() const { return capacity_; }
    std::size_t MaxBytes() const { return maxBytes_; }

  private:
    const std::size_t capacity_;
    const std::size_t maxBytes_;
    std::mutex mutex_;
    std::condition_variable space_;
    std::vector<WebSocketEvent> events_;
    std::size_t bytes_ = 0;  // payload bytes in events_
    std::vector<WebSocketEvent> spares_;
    std::size_t spareBytes_ = 0;  // text storage held by spares_
    bool closed_ = false;
};

}  // namespace sprout
