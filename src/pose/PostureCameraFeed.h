// What the posture rules need to know of the camera feed: whether the back camera is in use. The
// front camera's picture is mirrored, so a turn to the left is seen as one to the right.
#pragma once

namespace sprout {

class PostureCameraFeed {
  public:
    virtual ~PostureCameraFeed() = default;
    virtual bool IsBackCamera() const = 0;
};

}  // namespace sprout
