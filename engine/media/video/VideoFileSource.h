// A video file (any container and codec libavformat and libavcodec read; the module's are H.264
// MP4) as a FrameSource: its first video stream decoded and converted to RGBA, and, when asked
// for, its first sound stream through an AudioTrack.
//
// A packet the decoder refuses is skipped (the decoder conceals the damage); a read error, a file
// that ends before the pictures its index lists (cut short), or one that gives no picture at all
// ends the source with an error.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/media/video/AudioTrack.h"
#include "engine/media/video/FfmpegHandles.h"
#include "engine/media/video/FrameSource.h"
#include "engine/media/video/PacketRing.h"
#include "engine/media/video/RgbaConverter.h"

namespace engine::video {

struct VideoFileOptions {
    bool decodeAudio = false;
    int threads = 0;  // decoder threads; 0: one for small pictures, else one a core (up to 8)
    FrameOrientation orientation;
};

class VideoFileSource final : public FrameSource {
  public:
    // Pictures' packets held while reading ahead for the sound (some 4 s at 30 fps).
    static constexpr size_t kMaxQueuedPackets = 128;

    VideoFileSource(std::filesystem::path path, VideoFileOptions options);

    bool Open(std::string& error) override;
    SourceInfo Info() const override { return info_; }
    Result Next(VideoFrame& frame, std::string& error) override;
    bool Rewind(std::string& error) override;
    // Pushes waiting sound; reads ahead for more while the output has room.
    bool Service() override;

    // Any thread: where the sound goes (nullptr: nowhere yet). No effect without a sound track.
    void SetAudioOutput(std::shared_ptr<VideoAudioOutput> output);
    bool HasAudio() const { return audio_ != nullptr; }

  private:
    enum class Read { Packet, Ended, Failed };
    // One packet into packet_: sound is decoded at once, a picture's packet is left there
    // (`picture` true). At the end or on an error readEnded_ is set (and readError_).
    Read ReadOne(bool& picture);
    void SendPicturePacket(AVPacket& packet);
    void Stamp(VideoFrame& frame);

    std::filesystem::path path_;
    VideoFileOptions options_;
    SourceInfo info_;
    FormatContextPtr format_;
    CodecContextPtr video_;
    std::unique_ptr<AudioTrack> audio_;
    PacketPtr packet_;
    PacketRing queued_{kMaxQueuedPackets};
    FramePtr picture_;
    RgbaConverter converter_;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    AVRational timeBase_{1, 1};
    std::int64_t origin_ = AV_NOPTS_VALUE;
    double lastTime_ = 0;
    std::int64_t pictures_ = 0;      // in this pass
    std::int64_t videoPackets_ = 0;  // in this pass
    bool readEnded_ = false;
    bool videoFlushed_ = false;
    std::string readError_;
};

}  // namespace engine::video
