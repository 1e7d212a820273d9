#include "src/feed/WebSocketEventQueue.h"

#include <algorithm>
#include <iterator>

namespace sprout {

WebSocketEventQueue::WebSocketEventQueue(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)) {}

bool WebSocketEventQueue::Push(std::vector<WebSocketEvent>& batch,
                               const std::atomic<bool>* cancel) {
    if (batch.empty())
        return true;
    std::unique_lock lock(mutex_);
    const auto cancelled = [&] { return closed_ || (cancel && cancel->load()); };
    space_.wait(lock, [&] {
        return cancelled() || events_.empty() || events_.size() + batch.size() <= capacity_;
    });
    if (cancelled())
        return false;
    events_.insert(events_.end(), std::make_move_iterator(batch.begin()),
                   std::make_move_iterator(batch.end()));
    batch.clear();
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

void WebSocketEventQueue::Drain(std::vector<WebSocketEvent>& out) {
    out.clear();
    {
        std::lock_guard lock(mutex_);
        if (events_.empty())
            return;
        events_.swap(out);
    }
    space_.notify_all();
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
