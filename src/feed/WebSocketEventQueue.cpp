#include "src/feed/WebSocketEventQueue.h"

#include <algorithm>
#include <iterator>

namespace sprout {

namespace {

std::size_t TextBytes(const std::vector<WebSocketEvent>& events) {
    std::size_t bytes = 0;
    for (const auto& event : events)
        bytes += event.data ? event.data->size() : 0;
    return bytes;
}

}  // namespace

WebSocketEventQueue::WebSocketEventQueue(std::size_t capacity, std::size_t maxBytes)
    : capacity_(std::max<std::size_t>(capacity, 1)), maxBytes_(maxBytes) {}

bool WebSocketEventQueue::Push(std::vector<WebSocketEvent>& batch, const std::atomic<bool>* cancel,
                               std::vector<WebSocketEvent>* delivered) {
    if (batch.empty())
        return true;
    const std::size_t bytes = TextBytes(batch);
    std::unique_lock lock(mutex_);
    const auto cancelled = [&] { return closed_ || (cancel && cancel->load()); };
    space_.wait(lock, [&] {
        return cancelled() || events_.empty() ||
               (events_.size() + batch.size() <= capacity_ && bytes_ + bytes <= maxBytes_);
    });
    if (cancelled())
        return false;
    events_.insert(events_.end(), std::make_move_iterator(batch.begin()),
                   std::make_move_iterator(batch.end()));
    bytes_ += bytes;
    batch.clear();
    if (delivered && delivered->empty())
        delivered->swap(delivered_);
    return true;
}

bool WebSocketEventQueue::Push(WebSocketEvent event, const std::atomic<bool>* cancel) {
    std::vector<WebSocketEvent> one;
    one.push_back(std::move(event));
    return Push(one, cancel);
}

void WebSocketEventQueue::WakeProducers() {
    // Taking the lock orders the caller's flag before any waiter's next check.
    { std::lock_guard lock(mutex_); }
    space_.notify_all();
}

void WebSocketEventQueue::Drain(std::vector<WebSocketEvent>& events) {
    std::vector<WebSocketEvent> unclaimed;
    bool drained = false;
    {
        std::lock_guard lock(mutex_);
        if (delivered_.empty()) {
            delivered_.swap(events);
        } else {
            unclaimed.swap(events);
        }
        if (!events_.empty()) {
            events_.swap(events);
            bytes_ = 0;
            drained = true;
        }
    }
    if (drained)
        space_.notify_all();
    // `unclaimed` is freed here, outside the lock.
}

void WebSocketEventQueue::Close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    space_.notify_all();
}

bool WebSocketEventQueue::Closed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace sprout
