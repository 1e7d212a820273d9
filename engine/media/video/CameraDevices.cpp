/*
 * Lists the video nodes of a folder that can really capture. Names are filtered and sorted first,
 * and only then is each remaining node opened and asked for its capabilities.
 */
#include "engine/media/video/CameraDevices.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace engine::video {

namespace {

bool CanCapture(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    v4l2_capability caps{};
    bool capture = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
    ::close(fd);
    if (!capture)
        return false;
    // The capabilities field covers the whole physical device, while device_caps, when flagged as
    // present, covers just this node. Without this choice a webcam's metadata node would pass as a
    // camera.
    std::uint32_t which =
        (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    return (which & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
}

}  // namespace

std::vector<std::string> ListCaptureDevices(const std::filesystem::path& folder) {
    std::vector<std::pair<long, std::string>> found;
    std::error_code error;
    // With the error code, a folder that cannot be opened yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) != 0 || name.size() == 5)
            continue;
        char* end = nullptr;
        long number = std::strtol(name.c_str() + 5, &end, 10);
        if (*end != '\0')
            continue;
        found.emplace_back(number, entry.path().string());
    }
    // Sorting on the parsed number puts video2 before video10, which sorting by name would not.
    std::sort(found.begin(), found.end());
    std::vector<std::string> devices;
    for (auto& [number, path] : found) {
        if (CanCapture(path))
            devices.push_back(std::move(path));
    }
    return devices;
}

}  // namespace engine::video
