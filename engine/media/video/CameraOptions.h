// What a CameraSource captures and how it turns frames upright. FromSettings reads the
// installation's choice (README, Settings):
//   cameraSource      "device" (the first capture device), a device path ("/dev/video2"), a
//                     folder of PNG/JPEG pictures, or a video file; default "device"
//   cameraWidth, cameraHeight, cameraFrameRate   asked of a device (640, 480, 30)
//   cameraPictureRate pictures a second from a folder (30)
//   cameraRotation    clockwise degrees that make a frame upright: 0, 90, 180, 270 (0)
//   cameraMirrorFront mirror the front camera's frames (true)
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Settings.h"
#include "engine/media/video/FrameOrientation.h"

namespace engine::video {

enum class CameraFacing { Back, Front };

struct CameraOptions {
    CameraFacing facing = CameraFacing::Back;
    std::string source = "device";
    int width = 640;
    int height = 480;
    int frameRate = 30;
    double pictureRate = 30;
    int rotation = 0;
    std::optional<bool> mirror;                   // unset: mirrored when facing the front
    double cropAspect = 0;                        // width / height of a centred crop; 0: none
    std::filesystem::path deviceFolder = "/dev";  // where "device" looks for cameras

    FrameOrientation Orientation() const;
    // Logs a warning and uses the default for a value out of range.
    static CameraOptions FromSettings(const Settings& settings, CameraFacing facing);
};

}  // namespace engine::video
