// How a camera frame of any aspect ratio is placed into the square model input.
#pragma once

namespace sprout {

enum class AspectMode {
    // Stretched to the square.
    None = 0,
    // The whole frame inside the square, with borders.
    Fit = 1,
    // The frame covers the square; its overhang is cut off.
    Fill = 2,
};

}  // namespace sprout
