// How the pose feed's test scene shows the device's camera picture: fitted into a 960 × 540 area
// (wider than 16:9 fills the width, otherwise the height), with the marker placement derived from
// it (offsets = half the shown size, scale = shown pixels per camera pixel). Pure arithmetic.
#pragma once

#include <optional>

namespace sprout {

struct CameraDisplayFit {
    float shownWidth = 0;
    float shownHeight = 0;
    float offSetX = 0;  // half the shown width
    float offSetY = 0;  // half the shown height
    float scale = 1;    // shown width / camera width
};

inline constexpr float kCameraDisplayWidth = 960;
inline constexpr float kCameraDisplayHeight = 540;

// Empty for a picture without area (a camera that has not delivered a real frame yet).
std::optional<CameraDisplayFit> FitCameraDisplay(int cameraWidth, int cameraHeight);

}  // namespace sprout
