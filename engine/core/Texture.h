// A picture in memory: width × height pixels of RGBA, 8 bits a channel, rows top to bottom.
// The one pixel type of the engine: decoded sprites, camera frames, painting surfaces and video
// frames all use it, so no layer converts between picture types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct Texture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
    // Bumped by whoever changes the pixels in place (video, camera, painting); a renderer uploads
    // a texture again only when its revision has changed.
    std::uint64_t revision = 0;

    Texture() = default;
    Texture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

    bool Empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* Pixel(int x, int y) {
        return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
    const std::uint8_t* Pixel(int x, int y) const {
        return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
};

}  // namespace engine
