/*
 * Moves pointers to a fixed set of frames between a stack of free slots and a ring of ready ones,
 * under one mutex. A slot is either free, ready or held by one side, which fills or reads it
 * outside the lock. The holder must give it back exactly once, through Publish, Abandon or
 * Recycle.
 */
#include "engine/media/video/FrameQueue.h"

#include <stdexcept>

namespace engine::video {

// slots_ never grows, so pointers into it stay valid. The ring has one place per slot and so
// cannot overflow while each slot is published once per acquire.
FrameQueue::FrameQueue(size_t capacity) : slots_(capacity), ready_(capacity, nullptr) {
    if (capacity == 0)
        throw std::invalid_argument("FrameQueue needs at least one slot");
    free_.reserve(capacity);
    for (auto& slot : slots_)
        free_.push_back(&slot);
}

VideoFrame* FrameQueue::Acquire() {
    std::lock_guard lock(mutex_);
    if (free_.empty())
        return nullptr;
    VideoFrame* frame = free_.back();
    free_.pop_back();
    return frame;
}

VideoFrame* FrameQueue::AcquireOrSteal() {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
        VideoFrame* frame = free_.back();
        free_.pop_back();
        return frame;
    }
    return PopReadyLocked();
}

void FrameQueue::Publish(VideoFrame* frame) {
    std::lock_guard lock(mutex_);
    // The write position wraps: with 3 slots, head 2 and 2 ready, the frame goes to (2 + 2) % 3 =
    // 1.
    ready_[(readyHead_ + readyCount_) % ready_.size()] = frame;
    ++readyCount_;
}

void FrameQueue::Abandon(VideoFrame* frame) {
    Recycle(frame);
}

bool FrameQueue::HasFree() const {
    std::lock_guard lock(mutex_);
    return !free_.empty();
}

// The caller must hold mutex_.
VideoFrame* FrameQueue::PopReadyLocked() {
    if (readyCount_ == 0)
        return nullptr;
    VideoFrame* frame = ready_[readyHead_];
    readyHead_ = (readyHead_ + 1) % ready_.size();
    --readyCount_;
    return frame;
}

VideoFrame* FrameQueue::TakeDue(double now) {
    std::lock_guard lock(mutex_);
    // Only the oldest frame is tested, so one that is not yet due holds back those behind it. A
    // time equal to `now` counts as due.
    if (readyCount_ == 0 || ready_[readyHead_]->time > now)
        return nullptr;
    return PopReadyLocked();
}

VideoFrame* FrameQueue::Take() {
    std::lock_guard lock(mutex_);
    return PopReadyLocked();
}

void FrameQueue::Recycle(VideoFrame* frame) {
    if (!frame)
        return;
    std::lock_guard lock(mutex_);
    // Stays within the reserved capacity. Recycling a slot twice would later hand it to two
    // holders.
    free_.push_back(frame);
}

size_t FrameQueue::ReadyCount() const {
    std::lock_guard lock(mutex_);
    return readyCount_;
}

bool FrameQueue::PeekTime(double& time) const {
    std::lock_guard lock(mutex_);
    if (readyCount_ == 0)
        return false;
    time = ready_[readyHead_]->time;
    return true;
}

void FrameQueue::DropReady() {
    std::lock_guard lock(mutex_);
    // Uses PopReadyLocked because Take would lock mutex_ again and deadlock. A frame the consumer
    // already holds is not affected.
    while (VideoFrame* frame = PopReadyLocked())
        free_.push_back(frame);
}

}  // namespace engine::video
