// A producer of pictures for a FramePump: a video file, a folder of pictures or a camera device.
// Every member but the constructor runs on the pump's producer thread, one call at a time.
//
// Times are seconds from the start of the current pass (the first picture at 0); the pump adds
// the pass's start, so a looping source keeps one rising timeline.
#pragma once

#include <cstdint>
#include <string>

#include "engine/media/video/VideoFrame.h"

namespace engine::video {

struct SourceInfo {
    int width = 0;  // of the delivered (upright) pictures; 0 when it may vary
    int height = 0;
    double frameRate = 0;         // pictures per second; 0 when unknown
    double duration = 0;          // seconds of one pass; 0 when unknown or live
    std::int64_t frameCount = 0;  // pictures in one pass (stream header or estimate); 0: unknown
    bool live = false;            // a device: pictures are due when they arrive
    int audioRate = 0;            // the sound track's rate and channels as delivered; 0: none
    int audioChannels = 0;
};

class FrameSource {
  public:
    enum class Result {
        Picture,  // `frame` holds the next picture
        End,      // no picture: the pass has ended
        Again,    // no picture yet (a live source); ask again later
        Error,    // no picture: `error` says why; the source is done
    };

    virtual ~FrameSource() = default;

    // Opens the file or device; false with `error` set when it cannot.
    virtual bool Open(std::string& error) = 0;
    // Valid after a successful Open.
    virtual SourceInfo Info() const = 0;
    // Fills `frame` (pixels, size, time, end, index) with the next picture.
    virtual Result Next(VideoFrame& frame, std::string& error) = 0;
    // Starts the next pass from the first picture.
    virtual bool Rewind(std::string& error) = 0;
    // Work that waits for room elsewhere (sound for a full audio ring); true while some is left.
    virtual bool Service() { return false; }
};

}  // namespace engine::video
