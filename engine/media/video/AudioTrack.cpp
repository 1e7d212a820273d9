/*
 * Decodes sound packets, converts them to interleaved floats and holds them until an output takes
 * them. Decode feeds the codec and Receive appends the converted sound to pending_; Drain then
 * pushes from pendingStart_ onwards. Taking or dropping sound only moves pendingStart_, and
 * Compact reclaims the space before the next append. Only the output pointer is shared between
 * threads, so it alone is guarded by the mutex.
 */
#include "engine/media/video/AudioTrack.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"

namespace engine::video {

std::unique_ptr<AudioTrack> AudioTrack::Open(const AVStream& stream, std::string& error) {
    std::unique_ptr<AudioTrack> track(new AudioTrack());
    track->codec_ = OpenDecoder(*stream.codecpar, 1, error);
    if (!track->codec_)
        return nullptr;
    AVCodecContext& codec = *track->codec_;
    if (codec.sample_rate <= 0 || codec.ch_layout.nb_channels <= 0) {
        error = "sound track without a rate or channels";
        return nullptr;
    }
    track->rate_ = codec.sample_rate;
    track->channels_ = std::min(codec.ch_layout.nb_channels, 2);
    AVChannelLayout out{};
    av_channel_layout_default(&out, track->channels_);
    SwrContext* resampler = nullptr;
    int code =
        swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_FLT, track->rate_, &codec.ch_layout,
                            codec.sample_fmt, codec.sample_rate, 0, nullptr);
    // Ownership passes to the track before the result is checked, so both failure paths below free
    // the resampler.
    track->resampler_.reset(resampler);
    if (code < 0 || (code = swr_init(resampler)) < 0) {
        error = "sound conversion: " + AvErrorText(code);
        return nullptr;
    }
    track->frame_.reset(av_frame_alloc());
    // Room for one second of sound, to spare early reallocations; the buffer can still grow past
    // it.
    track->pending_.reserve(static_cast<size_t>(track->rate_ * track->channels_));
    return track;
}

// A null packet makes the codec give out its delayed frames, after which it answers AVERROR_EOF
// until Restart flushes it; that answer is therefore not logged. Receive runs even after a refused
// packet, so finished frames are still collected.
void AudioTrack::Decode(const AVPacket* packet) {
    int code = avcodec_send_packet(codec_.get(), packet);
    if (code < 0 && code != AVERROR_EOF)
        log::Debug("video: a sound packet was refused: {}", AvErrorText(code));
    Receive();
}

void AudioTrack::Restart() {
    avcodec_flush_buffers(codec_.get());
}

void AudioTrack::Receive() {
    while (avcodec_receive_frame(codec_.get(), frame_.get()) == 0) {
        int most = swr_get_out_samples(resampler_.get(), frame_->nb_samples);
        if (most > 0) {
            Compact();
            size_t used = pending_.size();
            // The resampler only tells an upper bound beforehand, so the buffer grows to that and
            // is cut back to what was written. With a bound of 100 frames in stereo it grows by
            // 200 floats; if 90 arrive, 180 stay. A negative result counts as none.
            pending_.resize(used + static_cast<size_t>(most) * channels_);
            auto* out = reinterpret_cast<std::uint8_t*>(pending_.data() + used);
            int got = swr_convert(resampler_.get(), &out, most,
                                  const_cast<const std::uint8_t**>(frame_->extended_data),
                                  frame_->nb_samples);
            pending_.resize(used + static_cast<size_t>(std::max(got, 0)) * channels_);
        }
        av_frame_unref(frame_.get());
    }
    // At 48000 Hz in stereo the limit is 4 * 48000 * 2 = 384000 floats. Both sizes are multiples
    // of channels_, so skipping the excess never splits a frame.
    size_t limit = static_cast<size_t>(kMaxPendingSeconds * rate_) * channels_;
    size_t waiting = pending_.size() - pendingStart_;
    if (waiting > limit) {
        if (!warnedOverflow_)
            log::Warning("video: the sound output takes nothing; dropping sound past {} s",
                         kMaxPendingSeconds);
        warnedOverflow_ = true;
        pendingStart_ += waiting - limit;
    }
}

void AudioTrack::Compact() {
    if (pendingStart_ == 0)
        return;
    size_t left = pending_.size() - pendingStart_;
    // The two ranges may overlap when little has been taken, which memmove allows and memcpy does
    // not.
    std::memmove(pending_.data(), pending_.data() + pendingStart_, left * sizeof(float));
    pending_.resize(left);
    pendingStart_ = 0;
}

bool AudioTrack::Drain() {
    std::shared_ptr<VideoAudioOutput> output;
    {
        // The pointer is copied under the lock and Push runs outside it, so SetOutput never waits
        // for a push, and the copy keeps the output alive if it is replaced meanwhile.
        std::lock_guard lock(outputMutex_);
        output = output_;
    }
    if (output && PendingFrames() > 0) {
        size_t taken = output->Push(pending_.data() + pendingStart_, PendingFrames());
        // Clamped, so an output that reports more than it was offered cannot move the start past
        // the end.
        pendingStart_ += std::min(taken, PendingFrames()) * channels_;
        if (pendingStart_ == pending_.size()) {
            pending_.clear();
            pendingStart_ = 0;
        }
    }
    return PendingFrames() > 0;
}

bool AudioTrack::HasOutput() {
    std::lock_guard lock(outputMutex_);
    return output_ != nullptr;
}

void AudioTrack::SetOutput(std::shared_ptr<VideoAudioOutput> output) {
    std::lock_guard lock(outputMutex_);
    output_ = std::move(output);
}

}  // namespace engine::video
