// The main-thread side of a FramePump: a clock on the source's timeline that the owner advances
// every frame (game seconds for a video, real seconds for a camera stand-in), and the choice of
// the picture to show: the newest one whose time has come. Its pixels are swapped into the shown
// Texture (no copy; the slot gets the texture's old buffer of the same size) and the texture's
// revision is bumped; pictures that were due but overtaken are recycled unshown.
//
// The clock never runs past the pictures that have arrived: while the queue is empty and more
// may come, it stops at the end of the last picture shown. A slow decoder thus shows every
// picture late instead of skipping, and what a test sees on a manual clock does not depend on
// how fast a worker thread ran.
//
// Live sources (pictures due as they arrive) set `live`: the newest ready picture is shown at
// once and the clock is not used.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/Texture.h"
#include "engine/media/video/FrameQueue.h"

namespace engine::video {

class FrameScheduler {
  public:
    struct Step {
        bool newPicture = false;
        int passesEnded = 0;    // PassEnd markers reached (the source looped)
        bool finished = false;  // the StreamEnd marker reached: nothing more will come
    };

    explicit FrameScheduler(bool live = false) : live_(live) {}

    // Advances the clock by `seconds` (0 shows what is due without moving).
    Step Advance(double seconds, FrameQueue& queue, Texture& texture);
    void Reset();

    double Clock() const { return clock_; }
    // The timeline time at which the current pass began.
    double PassStart() const { return passStart_; }
    // The shown picture's number within its pass; -1 before the first.
    std::int64_t PictureIndex() const { return index_; }
    // Pictures of the last pass that ended (0 until one has).
    std::int64_t LastPassCount() const { return lastPassCount_; }
    bool Finished() const { return finished_; }

  private:
    bool live_;
    double clock_ = 0;
    double horizon_ = 0;  // the end of the latest picture taken
    double passStart_ = 0;
    std::int64_t index_ = -1;
    std::int64_t lastPassCount_ = 0;
    bool finished_ = false;
};

}  // namespace engine::video
