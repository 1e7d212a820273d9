/*
 * Takes due entries off the queue, keeps at most one picture to show, then moves the clock. Pass
 * and stream end markers travel in the same queue as the pictures, so they take effect in their
 * order. Once the stream has ended, Advance does nothing until Reset.
 */
#include "engine/media/video/FrameScheduler.h"

#include <algorithm>
#include <limits>

namespace engine::video {

void FrameScheduler::Reset() {
    clock_ = horizon_ = passStart_ = 0;
    index_ = -1;
    lastPassCount_ = 0;
    finished_ = false;
}

FrameScheduler::Step FrameScheduler::Advance(double seconds, FrameQueue& queue, Texture& texture) {
    Step step;
    if (finished_)
        return step;
    double target = live_ ? std::numeric_limits<double>::infinity() : clock_ + seconds;
    VideoFrame* show = nullptr;
    while (VideoFrame* frame = queue.TakeDue(target)) {
        if (frame->kind == VideoFrame::Kind::Picture) {
            queue.Recycle(show);
            show = frame;
            horizon_ = std::max(horizon_, frame->end);
            continue;
        }
        lastPassCount_ = frame->index;
        horizon_ = std::max(horizon_, frame->time);
        bool last = frame->kind == VideoFrame::Kind::StreamEnd;
        double end = frame->time;
        queue.Recycle(frame);
        if (last) {
            finished_ = true;
            step.finished = true;
            target = std::min(target, end);
            break;
        }
        ++step.passesEnded;
        passStart_ = end;
    }
    if (show) {
        texture.width = show->width;
        texture.height = show->height;
        texture.rgba.swap(show->rgba);
        ++texture.revision;
        index_ = show->index;
        queue.Recycle(show);
        step.newPicture = true;
    }
    if (live_)
        return step;
    // Clock 1.0 moved by 0.5, with nothing ready and the last picture ending at 1.2, stops at 1.2.
    if (!finished_ && queue.ReadyCount() == 0)
        target = std::min(target, horizon_);
    // The horizon may lie behind the clock; the maximum keeps time from running back.
    clock_ = std::max(clock_, target);
    return step;
}

}  // namespace engine::video
