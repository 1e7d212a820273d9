#include "src/feed/CameraDisplayFit.h"

namespace sprout {

std::optional<CameraDisplayFit> FitCameraDisplay(int cameraWidth, int cameraHeight) {
    if (cameraWidth <= 0 || cameraHeight <= 0)
        return std::nullopt;
    const double width = cameraWidth;
    const double height = cameraHeight;
    const double aspect = width / height;
    CameraDisplayFit fit;
    // The free side is computed from the integer sizes rather than from the rounded aspect, so a
    // 16:9 picture gives exactly 960 × 540.
    if (aspect > 1.7777778) {
        fit.shownWidth = kCameraDisplayWidth;
        fit.shownHeight = static_cast<float>(kCameraDisplayWidth * height / width);
    } else {
        fit.shownHeight = kCameraDisplayHeight;
        fit.shownWidth = static_cast<float>(kCameraDisplayHeight * width / height);
    }
    fit.offSetX = fit.shownWidth / 2;
    fit.offSetY = fit.shownHeight / 2;
    fit.scale = static_cast<float>(fit.shownWidth / width);
    return fit;
}

}  // namespace sprout
