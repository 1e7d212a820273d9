// A bounded queue of decoded frames between one producer thread and the main thread, over a fixed
// set of slots allocated once: the producer takes a free slot, fills it and publishes it; the
// consumer takes ready frames in order and gives each slot back with Recycle. Nothing is
// allocated after the slots' buffers have their size.
//
// Live sources (a camera) would rather lose an old frame than wait: AcquireOrSteal takes back the
// oldest ready frame when no slot is free.
//
// Threads: one producer and one consumer at a time; every member is safe to call from either.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/media/video/VideoFrame.h"

namespace engine::video {

class FrameQueue {
  public:
    explicit FrameQueue(size_t capacity);
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    size_t Capacity() const { return slots_.size(); }

    // Producer: a free slot, or nullptr when every slot is ready or held by the consumer.
    VideoFrame* Acquire();
    // Producer: a free slot, else the oldest ready frame (dropped), else nullptr.
    VideoFrame* AcquireOrSteal();
    void Publish(VideoFrame* frame);
    // Producer: gives back an acquired slot unpublished.
    void Abandon(VideoFrame* frame);
    bool HasFree() const;

    // Consumer: the oldest ready frame when its time is at most `now`, else nullptr. The slot
    // stays the consumer's until Recycle.
    VideoFrame* TakeDue(double now);
    // Consumer: the oldest ready frame, due or not.
    VideoFrame* Take();
    void Recycle(VideoFrame* frame);
    size_t ReadyCount() const;
    // Consumer: time of the oldest ready frame, or false when none is ready.
    bool PeekTime(double& time) const;

    // Consumer: recycles every ready frame.
    void DropReady();

  private:
    VideoFrame* PopReadyLocked();

    mutable std::mutex mutex_;
    std::vector<VideoFrame> slots_;
    std::vector<VideoFrame*> free_;   // stack; capacity fixed
    std::vector<VideoFrame*> ready_;  // ring of capacity slots
    size_t readyHead_ = 0;
    size_t readyCount_ = 0;
};

}  // namespace engine::video
