// The camera devices of this machine: on Linux, the V4L2 nodes /dev/video* that can capture video
// (a webcam also has metadata nodes, which cannot, and are left out), in the order of their
// numbers. V4L2 says nothing of where a camera faces.
// Any thread; opens each node briefly to ask its capabilities.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace engine::video {

std::vector<std::string> ListCaptureDevices(const std::filesystem::path& folder = "/dev");

}  // namespace engine::video
