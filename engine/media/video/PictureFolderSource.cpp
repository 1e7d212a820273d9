/*
 * Lists the matching files once in Open, then decodes one for each call of Next and works out its
 * time from its place in the sorted list. A later pass goes through the same list without reading
 * the folder again.
 */
#include "engine/media/video/PictureFolderSource.h"

#include <algorithm>
#include <cctype>

namespace engine::video {

PictureFolderSource::PictureFolderSource(std::filesystem::path folder, double rate,
                                         FrameOrientation orientation)
    : folder_(std::move(folder)), rate_(rate > 0 ? rate : 30), decoder_(orientation) {}

bool PictureFolderSource::Open(std::string& error) {
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, code)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (entry.is_regular_file(code) &&
            (extension == ".png" || extension == ".jpg" || extension == ".jpeg"))
            files_.push_back(entry.path());
    }
    if (code) {
        error = "cannot list pictures in " + folder_.string() + ": " + code.message();
        return false;
    }
    if (files_.empty()) {
        error = "no PNG or JPEG pictures in " + folder_.string();
        return false;
    }
    // Directory order is unspecified. The names compare as text, so 10.png comes before 2.png.
    std::sort(files_.begin(), files_.end());
    info_.frameRate = rate_;
    info_.frameCount = static_cast<std::int64_t>(files_.size());
    info_.duration = files_.size() / rate_;
    return true;
}

FrameSource::Result PictureFolderSource::Next(VideoFrame& frame, std::string& error) {
    if (next_ >= files_.size())
        return Result::End;
    if (!decoder_.Decode(files_[next_], frame, error))
        return Result::Error;
    // At 30 a second, file 3 runs from 0.1 to about 0.133 s. Dividing the position, not adding up
    // steps, keeps rounding errors from growing.
    frame.time = next_ / rate_;
    frame.end = (next_ + 1) / rate_;
    frame.index = static_cast<std::int64_t>(next_);
    ++next_;
    return Result::Picture;
}

}  // namespace engine::video
