// One decoded picture on its way from a decoding thread to the main thread, in a slot of a
// FrameQueue. Its pixel buffer is reused from frame to frame: a slot allocates only when the
// picture's size changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::video {

struct VideoFrame {
    // A marker carries no picture: the source reached the end of a pass at `time`, and either
    // starts over (PassEnd) or has nothing more (StreamEnd).
    enum class Kind { Picture, PassEnd, StreamEnd };

    Kind kind = Kind::Picture;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, rows top to bottom
    // Seconds on the source's timeline, which keeps running across loops: a clip of 2 s that
    // loops shows its first frame again at 2, 4, ...; `end` is when the next picture is due.
    double time = 0;
    double end = 0;
    std::int64_t index = 0;  // picture number within its pass; for a marker, the pass's count
    int pass = 0;            // how many times the source has started over before this frame

    void Resize(int w, int h) {
        width = w;
        height = h;
        rgba.resize(static_cast<size_t>(w) * h * 4);
    }
};

}  // namespace engine::video
