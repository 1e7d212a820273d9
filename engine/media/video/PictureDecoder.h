// Decodes PNG and JPEG files (told apart by their first bytes, not their names) to upright RGBA
// through libavcodec, for the picture-folder camera. The decoders and the file buffer are kept
// from picture to picture.
//
// One decoder per producer thread. Errors: Decode returns false with `error` naming the file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/media/video/FfmpegHandles.h"
#include "engine/media/video/RgbaConverter.h"

namespace engine::video {

class PictureDecoder {
  public:
    explicit PictureDecoder(FrameOrientation orientation = {});

    bool Decode(const std::filesystem::path& file, VideoFrame& out, std::string& error);

  private:
    AVCodecContext* DecoderFor(AVCodecID codec, std::string& error);

    RgbaConverter converter_;
    CodecContextPtr png_;
    CodecContextPtr jpeg_;
    PacketPtr packet_;
    FramePtr picture_;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace engine::video
