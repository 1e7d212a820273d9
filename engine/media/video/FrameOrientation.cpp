/*
 * Computes the size and the pixels of a turned, mirrored and cropped RGBA picture. CropOf chooses
 * the crop in upright coordinates; OrientedSize reports it and Orient fills it, so both agree for
 * the same input. Orient maps each output row back to a start and a byte step in the source, which
 * spares an intermediate picture.
 */
#include "engine/media/video/FrameOrientation.h"

#include <cmath>
#include <cstring>

namespace engine::video {

namespace {

struct Crop {
    int x = 0, y = 0, width = 0, height = 0;
};

// Trims only the dimension that is too long for the aspect. For 640 × 480 and aspect 1, the width
// becomes 480 and x 80; for aspect 2, the height becomes 320 and y 80.
Crop CropOf(const FrameOrientation& o, int uprightWidth, int uprightHeight) {
    Crop crop{0, 0, uprightWidth, uprightHeight};
    if (o.cropAspect <= 0 || uprightWidth <= 0 || uprightHeight <= 0)
        return crop;
    if (static_cast<double>(uprightWidth) / uprightHeight > o.cropAspect) {
        // An extreme aspect could round to 0, so at least one pixel is kept.
        crop.width = std::max(1, static_cast<int>(std::lround(uprightHeight * o.cropAspect)));
        crop.x = (uprightWidth - crop.width) / 2;
    } else {
        crop.height = std::max(1, static_cast<int>(std::lround(uprightWidth / o.cropAspect)));
        crop.y = (uprightHeight - crop.height) / 2;
    }
    return crop;
}

}  // namespace

void OrientedSize(const FrameOrientation& o, int width, int height, int& outWidth, int& outHeight) {
    bool turned = o.rotation == 90 || o.rotation == 270;
    // A quarter turn swaps the sides before the crop, because cropAspect refers to the upright
    // picture.
    Crop crop = CropOf(o, turned ? height : width, turned ? width : height);
    outWidth = crop.width;
    outHeight = crop.height;
}

void Orient(const std::uint8_t* source, int width, int height, int stride,
            const FrameOrientation& o, VideoFrame& out) {
    bool turned = o.rotation == 90 || o.rotation == 270;
    int uprightWidth = turned ? height : width;
    int uprightHeight = turned ? width : height;
    Crop crop = CropOf(o, uprightWidth, uprightHeight);
    out.Resize(crop.width, crop.height);

    // The source pixel of upright (ux, uy), as a start and a step per upright column and row, in
    // pixels (4 bytes) from `source`; a row's stride may not be a multiple of 4 bytes, so rows
    // are addressed in bytes.
    auto at = [&](int ux, int uy, std::ptrdiff_t& byte) {
        // For 90 degrees and a 640 × 480 source, upright (0, 0) comes from source (0, 479), the
        // bottom left corner. One step right then goes one source row up, a byte step of -stride.
        int sx = ux, sy = uy;
        switch (o.rotation) {
            case 90:
                sx = uy;
                sy = height - 1 - ux;
                break;
            case 180:
                sx = width - 1 - ux;
                sy = height - 1 - uy;
                break;
            case 270:
                sx = width - 1 - uy;
                sy = ux;
                break;
            default:
                break;
        }
        byte = static_cast<std::ptrdiff_t>(sy) * stride + static_cast<std::ptrdiff_t>(sx) * 4;
    };
    for (int dy = 0; dy < crop.height; ++dy) {
        int uy = crop.y + dy;
        // A mirrored row starts at the right edge of the crop and walks left, so the crop covers
        // the same area either way.
        int firstX = crop.x + (o.mirror ? crop.width - 1 : 0);
        std::ptrdiff_t start = 0, next = 0;
        at(firstX, uy, start);
        at(firstX + (o.mirror ? -1 : 1), uy, next);
        // In a crop one pixel wide the neighbour lies outside it, so its offset is ignored; a step
        // of 4 sends the single pixel through the plain copy below.
        std::ptrdiff_t step = crop.width > 1 ? next - start : 4;
        std::uint8_t* row = out.rgba.data() + static_cast<size_t>(dy) * crop.width * 4;
        // Neighbours in the source are neighbours in the output too, as with no turn and no
        // mirror, or with 180 degrees plus a mirror. The row is then copied whole.
        if (step == 4) {
            std::memcpy(row, source + start, static_cast<size_t>(crop.width) * 4);
            continue;
        }
        const std::uint8_t* from = source + start;
        for (int dx = 0; dx < crop.width; ++dx, from += step)
            std::memcpy(row + dx * 4, from, 4);
    }
}

}  // namespace engine::video
