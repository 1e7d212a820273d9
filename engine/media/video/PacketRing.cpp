/*
 * Keeps packets in a circular array: head_ is the oldest, and count_ places on lies the next free
 * slot.
 */
#include "engine/media/video/PacketRing.h"

namespace engine::video {

void PacketRing::Push(AVPacket& packet) {
    // With 128 slots, head_ 126 and count_ 3, this is slot 1.
    PacketPtr& slot = slots_[(head_ + count_) % slots_.size()];
    if (!slot)
        slot.reset(av_packet_alloc());
    av_packet_move_ref(slot.get(), &packet);
    ++count_;
}

void PacketRing::Pop() {
    av_packet_unref(slots_[head_].get());
    head_ = (head_ + 1) % slots_.size();
    --count_;
}

void PacketRing::Clear() {
    while (!Empty())
        Pop();
}

}  // namespace engine::video
