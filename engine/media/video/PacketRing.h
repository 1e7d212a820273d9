// A bounded first-in first-out queue of compressed packets: a video's pictures wait here while
// the file is read ahead for its sound. The slots' AVPackets are made once each and reused; a
// packet's data is the demuxer's reference, moved in and out, never copied.
// One thread.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/media/video/FfmpegHandles.h"

namespace engine::video {

class PacketRing {
  public:
    explicit PacketRing(size_t capacity) : slots_(capacity) {}

    bool Empty() const { return count_ == 0; }
    bool Full() const { return count_ == slots_.size(); }
    size_t Size() const { return count_; }
    // Takes the reference out of `packet` (left blank). Only when not Full.
    void Push(AVPacket& packet);
    AVPacket& Front() { return *slots_[head_]; }
    // Drops the front packet's reference.
    void Pop();
    void Clear();

  private:
    std::vector<PacketPtr> slots_;
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace engine::video
