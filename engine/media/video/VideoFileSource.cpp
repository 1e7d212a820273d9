/*
 * Feeds two decoders from one stream of packets: pictures come back from Next, while sound goes to
 * its output as a side effect of reading. Next asks the decoder for a picture and feeds it when it
 * wants input. Service reads on for the sound and leaves the pictures' packets in queued_, which
 * Next uses up before it reads the file again. Both read through ReadOne, and readEnded_,
 * readError_ and videoFlushed_ carry the end of the file from call to call until Rewind clears
 * them.
 */
#include "engine/media/video/VideoFileSource.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/media/video/FfmpegLog.h"

extern "C" {
#include <libavutil/cpu.h>
}

namespace engine::video {

VideoFileSource::VideoFileSource(std::filesystem::path path, VideoFileOptions options)
    : path_(std::move(path)), options_(options), converter_(options.orientation) {}

bool VideoFileSource::Open(std::string& error) {
    RouteFfmpegLog();
    std::error_code code;
    if (!std::filesystem::is_regular_file(path_, code)) {
        error = "no such file: " + path_.string();
        return false;
    }
    AVFormatContext* raw = nullptr;
    // On failure avformat_open_input leaves `raw` null, so there is nothing to free; on success
    // format_ takes it over.
    if (int r = avformat_open_input(&raw, path_.c_str(), nullptr, nullptr); r < 0) {
        error = "not a video (" + AvErrorText(r) + "): " + path_.string();
        return false;
    }
    format_.reset(raw);
    if (int r = avformat_find_stream_info(format_.get(), nullptr); r < 0) {
        error = "unreadable streams (" + AvErrorText(r) + "): " + path_.string();
        return false;
    }
    videoIndex_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex_ < 0) {
        error = "no video stream: " + path_.string();
        return false;
    }
    AVStream& stream = *format_->streams[videoIndex_];
    const AVCodecParameters& parameters = *stream.codecpar;
    if (parameters.width <= 0 || parameters.height <= 0) {
        error = "video stream without a picture size: " + path_.string();
        return false;
    }
    int threads = options_.threads;
    // 320x240 gets one thread; 1920x1080 on 16 cores gets 8.
    if (threads <= 0)
        threads =
            parameters.width * parameters.height < 640 * 360 ? 1 : std::clamp(av_cpu_count(), 1, 8);
    video_ = OpenDecoder(parameters, threads, error);
    if (!video_) {
        error += ": " + path_.string();
        return false;
    }
    timeBase_ = stream.time_base;
    // This may be AV_NOPTS_VALUE; Stamp then takes the first timestamp it meets as the origin.
    origin_ = stream.start_time;

    info_.frameRate = av_q2d(av_guess_frame_rate(format_.get(), &stream, nullptr));
    // A rate with a zero denominator gives infinity or NaN. It becomes 0, for which Stamp assumes
    // 25 pictures a second.
    if (!std::isfinite(info_.frameRate) || info_.frameRate < 0)
        info_.frameRate = 0;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        info_.duration = stream.duration * av_q2d(timeBase_);
    else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        info_.duration = static_cast<double>(format_->duration) / AV_TIME_BASE;
    // Without a count in the header, 10 s at 29.97 pictures a second is estimated as 300.
    info_.frameCount =
        stream.nb_frames > 0
            ? stream.nb_frames
            : static_cast<std::int64_t>(std::llround(info_.duration * info_.frameRate));
    OrientedSize(options_.orientation, parameters.width, parameters.height, info_.width,
                 info_.height);

    if (options_.decodeAudio) {
        audioIndex_ =
            av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
        if (audioIndex_ >= 0) {
            std::string audioError;
            audio_ = AudioTrack::Open(*format_->streams[audioIndex_], audioError);
            // Sound that cannot be opened does not fail the video: with audioIndex_ at -1, ReadOne
            // drops its packets.
            if (!audio_) {
                log::Warning("video: playing {} without sound: {}", path_.string(), audioError);
                audioIndex_ = -1;
            } else {
                info_.audioRate = audio_->Rate();
                info_.audioChannels = audio_->Channels();
            }
        }
    }
    packet_.reset(av_packet_alloc());
    picture_.reset(av_frame_alloc());
    if (!packet_ || !picture_) {
        error = "out of memory";
        return false;
    }
    return true;
}

void VideoFileSource::SetAudioOutput(std::shared_ptr<VideoAudioOutput> output) {
    if (audio_)
        audio_->SetOutput(std::move(output));
}

VideoFileSource::Read VideoFileSource::ReadOne(bool& picture) {
    picture = false;
    int r = av_read_frame(format_.get(), packet_.get());
    if (r == AVERROR_EOF) {
        readEnded_ = true;
        // A file cut short reads as a plain end; its index still lists the pictures it lost.
        std::int64_t listed = format_->streams[videoIndex_]->nb_frames;
        if (format_->pb && avio_feof(format_->pb) && listed > 0 && videoPackets_ < listed) {
            readError_ = "the file ends after " + std::to_string(videoPackets_) + " of " +
                         std::to_string(listed) + " pictures (truncated): " + path_.string();
            return Read::Failed;
        }
        // The sound decoder gives out what it holds back.
        if (audio_)
            audio_->Decode(nullptr);
        return Read::Ended;
    }
    if (r < 0) {
        readEnded_ = true;
        readError_ = "read error (" + AvErrorText(r) + "): " + path_.string();
        return Read::Failed;
    }
    // The packet stays in packet_, and the caller must send or queue it before the next read.
    if (packet_->stream_index == videoIndex_) {
        ++videoPackets_;
        picture = true;
        return Read::Packet;
    }
    if (packet_->stream_index == audioIndex_ && audio_)
        audio_->Decode(packet_.get());
    av_packet_unref(packet_.get());
    return Read::Packet;
}

void VideoFileSource::SendPicturePacket(AVPacket& packet) {
    // Next comes here only after the decoder has asked for input, so it has room for the packet.
    int r = avcodec_send_packet(video_.get(), &packet);
    if (r < 0)
        log::Debug("video: a damaged packet was skipped in {}: {}", path_.string(), AvErrorText(r));
    av_packet_unref(&packet);
}

bool VideoFileSource::Service() {
    if (!audio_)
        return false;
    // Read ahead for the sound while its output takes all it is given, so it never waits on
    // the pictures' queue; the pictures' packets wait in `queued_`.
    bool left = audio_->Drain();
    // Push needs a free slot, hence the check for Full. A read error met here ends the loop but is
    // not lost: readError_ keeps it for Next.
    while (!left && audio_->HasOutput() && !readEnded_ && !queued_.Full()) {
        bool picture = false;
        if (ReadOne(picture) == Read::Packet && picture)
            queued_.Push(*packet_);
        left = audio_->Drain();
    }
    return left;
}

void VideoFileSource::Stamp(VideoFrame& frame) {
    double step = info_.frameRate > 0 ? 1 / info_.frameRate : 1.0 / 25;
    std::int64_t pts = picture_->best_effort_timestamp;
    // A picture without a timestamp comes one step after the last one, the first at 0.
    double time = lastTime_ + (pictures_ > 0 ? step : 0);
    if (pts != AV_NOPTS_VALUE) {
        if (origin_ == AV_NOPTS_VALUE)
            origin_ = pts;
        // With a time base of 1/12800 and origin 1024, timestamp 1536 gives 512 / 12800 = 0.04 s.
        time = (pts - origin_) * av_q2d(timeBase_);
    }
    // Times within a pass never go back, and the first is never below 0, even when a timestamp
    // lies before the origin.
    time = std::max(time, pictures_ > 0 ? lastTime_ : 0.0);
    std::int64_t duration = FrameDuration(*picture_);
    frame.time = time;
    frame.end = time + (duration > 0 ? duration * av_q2d(timeBase_) : step);
    frame.index = pictures_++;
    lastTime_ = time;
}

FrameSource::Result VideoFileSource::Next(VideoFrame& frame, std::string& error) {
    for (;;) {
        int r = avcodec_receive_frame(video_.get(), picture_.get());
        if (r == 0) {
            bool converted = converter_.Convert(*picture_, frame, error);
            if (converted)
                Stamp(frame);
            av_frame_unref(picture_.get());
            if (!converted) {
                error += ": " + path_.string();
                return Result::Error;
            }
            return Result::Picture;
        }
        if (r != AVERROR_EOF && r != AVERROR(EAGAIN)) {
            error = "decoding failed (" + AvErrorText(r) + "): " + path_.string();
            return Result::Error;
        }
        // After the flush a decoder that still asks for input has nothing more to give, so that
        // counts as the end too.
        if (r == AVERROR_EOF || videoFlushed_) {
            if (pictures_ == 0) {
                error = "no picture could be decoded: " + path_.string();
                return Result::Error;
            }
            return Result::End;
        }
        // The decoder wants input: a packet read ahead, else the file.
        if (!queued_.Empty()) {
            SendPicturePacket(queued_.Front());
            queued_.Pop();
            continue;
        }
        if (readEnded_) {
            // The error comes out only once the packets read ahead are used up, so the pictures
            // before it are shown first.
            if (!readError_.empty()) {
                error = readError_;
                return Result::Error;
            }
            // The end: the decoder gives out the pictures it holds back.
            avcodec_send_packet(video_.get(), nullptr);
            videoFlushed_ = true;
            continue;
        }
        // Sound, the end and errors send nothing to the picture decoder; the next round asks it
        // again and then looks at readEnded_.
        bool picture = false;
        if (ReadOne(picture) == Read::Packet && picture)
            SendPicturePacket(*packet_);
        if (audio_)
            audio_->Drain();
    }
}

bool VideoFileSource::Rewind(std::string& error) {
    AVStream& stream = *format_->streams[videoIndex_];
    std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    // Seeking backward lands on a key frame at or before the start, where decoding can begin.
    if (int r = av_seek_frame(format_.get(), videoIndex_, start, AVSEEK_FLAG_BACKWARD); r < 0) {
        error = "cannot start over (" + AvErrorText(r) + "): " + path_.string();
        return false;
    }
    // A decoder that was sent the null packet takes no more input until it is flushed.
    avcodec_flush_buffers(video_.get());
    if (audio_)
        audio_->Restart();
    // Packets read ahead belong to the old pass and would show its pictures in the new one.
    queued_.Clear();
    readEnded_ = videoFlushed_ = false;
    readError_.clear();
    // origin_ is kept, so the next pass is timed from the same zero. videoPackets_ must restart as
    // well, or the check for a truncated file would count two passes together.
    pictures_ = 0;
    videoPackets_ = 0;
    lastTime_ = 0;
    return true;
}

}  // namespace engine::video
