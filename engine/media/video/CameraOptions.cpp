/*
 * Reads the camera settings into options and derives from them how frames are turned. Values out
 * of range are replaced here with a warning.
 */
#include "engine/media/video/CameraOptions.h"

#include "engine/core/Log.h"

namespace engine::video {

FrameOrientation CameraOptions::Orientation() const {
    FrameOrientation o;
    o.rotation = FrameOrientation::ValidRotation(rotation) ? rotation : 0;
    // An explicit mirror choice wins; while unset, only the front camera is mirrored.
    o.mirror = mirror.value_or(facing == CameraFacing::Front);
    o.cropAspect = cropAspect;
    return o;
}

CameraOptions CameraOptions::FromSettings(const Settings& settings, CameraFacing facing) {
    CameraOptions o;
    o.facing = facing;
    o.source = settings.GetString("cameraSource", o.source);
    if (o.source.empty())
        o.source = "device";
    auto positive = [&](const char* key, std::int64_t fallback) {
        // Checked at 64 bits before narrowing to int. A cameraWidth of 0 or 20000 gives the
        // fallback 640, while 16384 is still accepted.
        std::int64_t value = settings.GetInt(key, fallback);
        if (value > 0 && value <= 16384)
            return static_cast<int>(value);
        log::Warning("camera: {} = {} is out of range; using {}", key, value, fallback);
        return static_cast<int>(fallback);
    };
    o.width = positive("cameraWidth", o.width);
    o.height = positive("cameraHeight", o.height);
    o.frameRate = positive("cameraFrameRate", o.frameRate);
    o.pictureRate = settings.GetDouble("cameraPictureRate", o.pictureRate);
    // Written as a negated range so that NaN, which fails every comparison, is replaced as well.
    if (!(o.pictureRate > 0 && o.pictureRate <= 1000)) {
        log::Warning("camera: cameraPictureRate = {} is out of range; using 30", o.pictureRate);
        o.pictureRate = 30;
    }
    int rotation = static_cast<int>(settings.GetInt("cameraRotation", 0));
    if (!FrameOrientation::ValidRotation(rotation)) {
        log::Warning("camera: cameraRotation = {} is not 0, 90, 180 or 270; using 0", rotation);
        rotation = 0;
    }
    o.rotation = rotation;
    // For the back camera mirror stays unset, and Orientation then resolves it to false.
    if (facing == CameraFacing::Front)
        o.mirror = settings.GetBool("cameraMirrorFront", true);
    return o;
}

}  // namespace engine::video
