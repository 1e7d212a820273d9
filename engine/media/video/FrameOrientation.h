// How a captured frame is turned upright: a clockwise rotation (0, 90, 180, 270 degrees), then a
// left-right mirror (a front camera's picture), then an optional centred crop to an aspect ratio
// (the screen's). Orient does all three in one pass over the pixels.
#pragma once

#include <cstdint>

#include "engine/media/video/VideoFrame.h"

namespace engine::video {

struct FrameOrientation {
    int rotation = 0;       // clockwise degrees: 0, 90, 180 or 270
    bool mirror = false;    // left-right, applied to the rotated picture
    double cropAspect = 0;  // width / height of a centred crop of the upright picture; 0: none

    bool Identity() const { return rotation == 0 && !mirror && cropAspect <= 0; }
    static bool ValidRotation(int degrees) {
        return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
    }
};

// Size of the upright picture for a source picture of `width` × `height`.
void OrientedSize(const FrameOrientation& orientation, int width, int height, int& outWidth,
                  int& outHeight);

// Writes the upright picture of `source` (RGBA, `stride` bytes a row) into `out` (resized).
void Orient(const std::uint8_t* source, int width, int height, int stride,
            const FrameOrientation& orientation, VideoFrame& out);

}  // namespace engine::video
