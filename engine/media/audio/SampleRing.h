// A bounded ring of interleaved float frames between one producer thread and one consumer thread,
// without locks: each side owns one index (64-bit frame counts that never wrap) and publishes it
// with release/acquire. Memory is allocated once, at construction.
//
// Dropping: the producer can discard everything it has written so far (DropWritten); the consumer
// skips those frames at its next read. Everything else is strictly single-producer,
// single-consumer; callers that have more producers serialise them.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine::audio {

class SampleRing {
  public:
    SampleRing(std::size_t capacityFrames, int channels)
        : capacity_(capacityFrames), channels_(channels), data_(capacityFrames * channels) {}

    std::size_t CapacityFrames() const { return capacity_; }
    int Channels() const { return channels_; }

    // Producer: frames that fit now. Dropped frames count as held until the consumer has skipped
    // them, since it may still be reading them.
    std::size_t Free() const {
        std::uint64_t write = write_.load(std::memory_order_relaxed);
        return capacity_ - static_cast<std::size_t>(write - read_.load(std::memory_order_acquire));
    }
    // Producer: writes up to `frames` frames; returns how many fitted.
    std::size_t Write(const float* frames, std::size_t count) {
        std::uint64_t write = write_.load(std::memory_order_relaxed);
        count = std::min(count, Free());
        std::size_t first =
            std::min(count, capacity_ - static_cast<std::size_t>(write % capacity_));
        std::memcpy(&data_[(write % capacity_) * channels_], frames,
                    first * channels_ * sizeof(float));
        std::memcpy(data_.data(), frames + first * channels_,
                    (count - first) * channels_ * sizeof(float));
        write_.store(write + count, std::memory_order_release);
        return count;
    }
    // Producer: everything written so far is skipped by the consumer.
    void DropWritten() {
        dropTo_.store(write_.load(std::memory_order_relaxed), std::memory_order_release);
    }

    // Either side: frames written and not yet read or dropped.
    std::size_t Held() const {
        std::uint64_t write = write_.load(std::memory_order_acquire);
        std::uint64_t read = std::max(read_.load(std::memory_order_acquire),
                                      dropTo_.load(std::memory_order_acquire));
        return write > read ? static_cast<std::size_t>(write - read) : 0;
    }

    // Consumer: applies a drop without reading anything.
    void SkipDropped() {
        Read(0, [](const float*, std::size_t) {});
    }

    // Consumer: hands up to `count` frames to visit(const float* frames, size_t n) in at most
    // two contiguous pieces, then frees them; returns how many were visited.
    template <class Visit>
    std::size_t Read(std::size_t count, Visit&& visit) {
        std::uint64_t read = std::max(read_.load(std::memory_order_relaxed),
                                      dropTo_.load(std::memory_order_acquire));
        std::uint64_t write = write_.load(std::memory_order_acquire);
        count = std::min<std::size_t>(count, static_cast<std::size_t>(write - read));
        std::size_t at = static_cast<std::size_t>(read % capacity_);
        std::size_t first = std::min(count, capacity_ - at);
        if (first > 0)
            visit(&data_[at * channels_], first);
        if (count > first)
            visit(data_.data(), count - first);
        read_.store(read + count, std::memory_order_release);
        return count;
    }

  private:
    std::size_t capacity_;
    int channels_;
    std::vector<float> data_;
    std::atomic<std::uint64_t> write_{0};
    std::atomic<std::uint64_t> read_{0};
    std::atomic<std::uint64_t> dropTo_{0};
};

}  // namespace engine::audio
