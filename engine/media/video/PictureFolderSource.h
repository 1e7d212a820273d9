// A folder of PNG and JPEG pictures as a FrameSource, in file-name order at a fixed rate: the
// camera's stand-in for tests and for machines without one. Pictures are decoded one at a time
// as they are needed, never all at once. A picture that cannot be decoded ends the source with
// an error naming it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/media/video/FrameSource.h"
#include "engine/media/video/PictureDecoder.h"

namespace engine::video {

class PictureFolderSource final : public FrameSource {
  public:
    PictureFolderSource(std::filesystem::path folder, double rate, FrameOrientation orientation);

    bool Open(std::string& error) override;
    SourceInfo Info() const override { return info_; }
    Result Next(VideoFrame& frame, std::string& error) override;
    bool Rewind(std::string&) override {
        next_ = 0;
        return true;
    }

  private:
    std::filesystem::path folder_;
    double rate_;
    PictureDecoder decoder_;
    std::vector<std::filesystem::path> files_;
    size_t next_ = 0;
    SourceInfo info_;
};

}  // namespace engine::video
