/*
 * Converts interleaved float PCM between sample rates and channel counts with libswresample, as a
 * stream or a whole clip at a time. Create builds a Resampler whose context Open configures;
 * Convert and Flush both go through Run, which appends to the caller's vector, so the output of
 * successive calls joins up. ConvertClip runs that sequence once over a clip and fixes the final
 * length. The context carries the filter's history between calls, so input has to arrive in stream
 * order until Flush or Reset ends the stream.
 */
#include "engine/media/audio/Resampler.h"

#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "engine/core/Log.h"

namespace engine::audio {

namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

// swr_free nulls the pointer it is given the address of; here that is just the local copy.
void Resampler::FreeContext::operator()(SwrContext* context) const {
    swr_free(&context);
}

Resampler::Resampler(int inRate, int inChannels, int outRate, int outChannels)
    : inRate_(inRate), inChannels_(inChannels), outRate_(outRate), outChannels_(outChannels) {}

Resampler::~Resampler() = default;

std::unique_ptr<Resampler> Resampler::Create(int inRate, int inChannels, int outRate,
                                             int outChannels) {
    if (inRate <= 0 || outRate <= 0 || inChannels <= 0 || outChannels <= 0) {
        log::Error("audio: cannot convert {} Hz × {} channels to {} Hz × {} channels", inRate,
                   inChannels, outRate, outChannels);
        return nullptr;
    }
    // Mono input keeps one output channel whatever was asked, so output must be measured with
    // OutChannels(): 1 in with 2 asked gives 1, 6 in with 2 asked gives 2.
    std::unique_ptr<Resampler> resampler(
        new Resampler(inRate, inChannels, outRate, ConvertedChannels(inChannels, outChannels)));
    if (!resampler->Open())
        return nullptr;
    return resampler;
}

bool Resampler::Open() {
    AVChannelLayout in{};
    AVChannelLayout out{};
    av_channel_layout_default(&in, inChannels_);
    av_channel_layout_default(&out, outChannels_);
    SwrContext* raw = nullptr;
    int status = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLT, outRate_, &in,
                                     AV_SAMPLE_FMT_FLT, inRate_, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    // Owned from here on, so resetting context_ is enough to free it when a later step fails.
    context_.reset(raw);
    // Downmixes are scaled so no output can exceed full scale: stereo to mono is the mean.
    if (status >= 0)
        status = av_opt_set_double(raw, "rematrix_maxval", 1.0, 0);
    // The options are read by swr_init, so the matrix limit has to be set before it.
    if (status >= 0)
        status = swr_init(raw);
    if (status < 0) {
        log::Error("audio: libswresample refused {} Hz × {} → {} Hz × {}: {}", inRate_, inChannels_,
                   outRate_, outChannels_, AvError(status));
        context_.reset();
        return false;
    }
    return true;
}

std::size_t Resampler::MaxOutput(std::size_t inFrames) const {
    int most = swr_get_out_samples(context_.get(), static_cast<int>(inFrames));
    return most > 0 ? static_cast<std::size_t>(most) : 0;
}

bool Resampler::Run(const float* in, std::size_t inFrames, std::vector<float>& out) {
    // `out` is first grown to the largest possible result, with 16 frames to spare, then cut back
    // to what was made.
    std::size_t room = MaxOutput(inFrames) + 16;
    std::size_t start = out.size();
    out.resize(start + room * outChannels_);
    auto* target = reinterpret_cast<std::uint8_t*>(out.data() + start);
    const auto* source = reinterpret_cast<const std::uint8_t*>(in);
    // A null source with a count of 0 makes swr_convert drain what it holds instead of taking
    // input.
    int made = swr_convert(context_.get(), &target, static_cast<int>(room), in ? &source : nullptr,
                           static_cast<int>(inFrames));
    if (made < 0) {
        // Back to the old length, so what the caller had already collected survives a failure.
        out.resize(start);
        log::Error("audio: resampling failed: {}", AvError(made));
        return false;
    }
    out.resize(start + static_cast<std::size_t>(made) * outChannels_);
    return true;
}

bool Resampler::Convert(const float* in, std::size_t inFrames, std::vector<float>& out) {
    // An empty vector's data() may be null, which Run would pass on as a request to drain in the
    // middle of the stream.
    if (inFrames == 0)
        return true;
    return Run(in, inFrames, out);
}

// Stops at the first pass that adds nothing, then resets so that the context can take a new
// stream.
bool Resampler::Flush(std::vector<float>& out) {
    // More than one call may be needed to drain the filter's history.
    for (int i = 0; i < 8; ++i) {
        std::size_t before = out.size();
        if (!Run(nullptr, 0, out))
            return false;
        if (out.size() == before)
            break;
    }
    Reset();
    return true;
}

void Resampler::Reset() {
    // Closing and initialising again clears the delay line without reallocating options.
    swr_close(context_.get());
    swr_init(context_.get());
}

std::shared_ptr<const AudioClip> ConvertClip(const AudioClip& clip, int outRate, int outChannels) {
    if (clip.frequency <= 0 || clip.channels <= 0) {
        log::Error("audio: clip \"{}\" has {} Hz × {} channels and cannot be played", clip.address,
                   clip.frequency, clip.channels);
        return nullptr;
    }
    auto converted = std::make_shared<AudioClip>();
    converted->address = clip.address;
    converted->name = clip.name;
    converted->frequency = outRate;
    converted->channels = ConvertedChannels(clip.channels, outChannels);
    std::size_t frames = clip.Frames();
    if (frames == 0)
        return converted;
    // With rate and channels already right, the samples go over unfiltered.
    if (clip.frequency == outRate && clip.channels == converted->channels) {
        converted->samples = clip.samples;
        return converted;
    }
    auto resampler = Resampler::Create(clip.frequency, clip.channels, outRate, outChannels);
    if (!resampler) {
        log::Error("audio: clip \"{}\" cannot be converted", clip.address);
        return nullptr;
    }
    // For example, 1000 frames at 44100 Hz become 1088 at 48000 Hz (1088.44 rounded).
    std::size_t expected = static_cast<std::size_t>(
        std::llround(static_cast<double>(frames) * outRate / clip.frequency));
    converted->samples.reserve((expected + 64) * converted->channels);
    if (!resampler->Convert(clip.samples.data(), frames, converted->samples) ||
        !resampler->Flush(converted->samples)) {
        log::Error("audio: clip \"{}\" cannot be converted", clip.address);
        return nullptr;
    }
    // libswresample gives exactly this many (checked by the tests); the resize only guards a
    // rounding difference, so a clip's duration is the same at every rate.
    converted->samples.resize(expected * converted->channels, 0.0f);
    return converted;
}

}  // namespace engine::audio
