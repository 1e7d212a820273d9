#include "src/feed/WebSocketEventQueue.h"

#include <algorithm>
#include <iterator>

namespace sprout {

namespace {

// Tries of the lock before sleeping on it: a few microseconds.
constexpr int kSpin = 256;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

std::size_t TextBytes(const std::vector<WebSocketEvent>& events) {
    std::size_t bytes = 0;
    for (const auto& event : events)
        bytes += event.data ? event.data->size() : 0;
    return bytes;
}

// The critical sections are short (moving a batch of events), so a thread that finds the lock
// taken usually gets it within a microsecond: trying that long first spares both threads a sleep
// and a wake-up, which were the readers' largest cost with many clients.
std::unique_lock<std::mutex> Lock(std::mutex& mutex) {
    for (int i = 0; i < kSpin; ++i) {
        if (mutex.try_lock())
            return std::unique_lock(mutex, std::adopt_lock);
        Pause();
    }
    return std::unique_lock(mutex);
}

std::size_t Storage(const WebSocketEvent& event) {
    return event.data ? event.data->capacity() : 0;
}

}  // namespace

WebSocketEventQueue::WebSocketEventQueue(std::size_t capacity, std::size_t maxBytes)
    : capacity_(std::max<std::size_t>(capacity, 1)), maxBytes_(maxBytes) {}

bool WebSocketEventQueue::Push(std::vector<WebSocketEvent>& batch, const std::atomic<bool>* cancel,
                               std::vector<WebSocketEvent>* spares) {
    if (batch.empty())
        return true;
    const std::size_t bytes = TextBytes(batch);
    auto lock = Lock(mutex_);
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
    if (spares) {
        const std::size_t take = std::min(batch.size(), spares_.size());
        const auto from = spares_.end() - static_cast<std::ptrdiff_t>(take);
        for (auto it = from; it != spares_.end(); ++it)
            spareBytes_ -= Storage(*it);
        spares->insert(spares->end(), std::make_move_iterator(from),
                       std::make_move_iterator(spares_.end()));
        spares_.erase(from, spares_.end());
    }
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

void WebSocketEventQueue::Drain(std::vector<WebSocketEvent>& events) {
    // Delivered events keep no connection alive, and no text too large to be worth keeping.
    for (auto& event : events) {
        event.connection.reset();
        if (Storage(event) > kMaxSpareText)
            event.data.reset();
    }
    std::vector<WebSocketEvent> unwanted;
    bool drained = false;
    {
        const auto lock = Lock(mutex_);
        // As many as the bound on spares allows (their order no longer matters); the rest goes.
        // Up to two queues' worth are in flight (queued and being delivered), so spares of that
        // much let the readers refill both without allocating.
        const std::size_t maxSpareBytes = 2 * maxBytes_;
        const std::size_t maxSpares = 2 * capacity_;
        std::size_t keep = 0;
        std::size_t bytes = spareBytes_;
        while (keep < events.size() && spares_.size() + keep < maxSpares &&
               bytes + Storage(events[keep]) <= maxSpareBytes)
            bytes += Storage(events[keep++]);
        spareBytes_ = bytes;
        if (spares_.empty() && keep == events.size()) {
            spares_.swap(events);
        } else {
            const auto end = events.begin() + static_cast<std::ptrdiff_t>(keep);
            spares_.insert(spares_.end(), std::make_move_iterator(events.begin()),
                           std::make_move_iterator(end));
            unwanted.assign(std::make_move_iterator(end), std::make_move_iterator(events.end()));
        }
        events.clear();
        if (!events_.empty()) {
            events_.swap(events);
            bytes_ = 0;
            drained = true;
        }
    }
    if (drained)
        space_.notify_all();
    // `unwanted` is freed here, outside the lock.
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
