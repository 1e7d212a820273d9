/*
 * Convert has Prepare renew the scaler when the input has changed, then converts to RGBA at the
 * same size. With an identity orientation the pixels go straight into the caller's frame;
 * otherwise they land in scratch_ and Orient writes the turned picture. The fields Prepare
 * remembers describe what scaler_ is set up for, so they must change together with it.
 */
#include "engine/media/video/RgbaConverter.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace engine::video {

namespace {

// A deprecated full-range ("J") format and its ordinary twin, so the scaler is told the range
// instead of guessing it (and warning).
AVPixelFormat Plain(AVPixelFormat format, bool& fullRange) {
    // fullRange is only ever raised here, so what the caller found from the picture's own range
    // tag stands for other formats.
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            fullRange = true;
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            fullRange = true;
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            fullRange = true;
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            fullRange = true;
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P:
            fullRange = true;
            return AV_PIX_FMT_YUV411P;
        default:
            return format;
    }
}

}  // namespace

bool RgbaConverter::Prepare(const AVFrame& picture, std::string& error) {
    // Colour space and range count too: they change the coefficients even when size and format
    // stay the same.
    if (scaler_ && picture.width == width_ && picture.height == height_ &&
        picture.format == format_ && picture.colorspace == colorspace_ &&
        picture.color_range == range_)
        return true;
    bool fullRange = picture.color_range == AVCOL_RANGE_JPEG;
    AVPixelFormat input = Plain(static_cast<AVPixelFormat>(picture.format), fullRange);
    // This call takes over the old context and either returns it or frees it and makes another,
    // hence release() before and reset() after.
    SwsContext* context = sws_getCachedContext(
        scaler_.release(), picture.width, picture.height, input, picture.width, picture.height,
        AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    scaler_.reset(context);
    if (!context) {
        error = std::string("cannot convert pixel format ") +
                (av_get_pix_fmt_name(input) ? av_get_pix_fmt_name(input) : "?") + " to RGBA";
        return false;
    }
    // Untagged video is BT.601, as most decoders and players assume.
    int space = picture.colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    if (picture.colorspace == AVCOL_SPC_BT2020_NCL || picture.colorspace == AVCOL_SPC_BT2020_CL)
        space = SWS_CS_BT2020;
    const int* coefficients = sws_getCoefficients(space);
    // The output is full range; brightness is 0, and 1 << 16 is 1.0 in fixed point for contrast
    // and saturation.
    sws_setColorspaceDetails(context, coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16,
                             1 << 16);
    width_ = picture.width;
    height_ = picture.height;
    format_ = picture.format;
    colorspace_ = picture.colorspace;
    range_ = picture.color_range;
    return true;
}

bool RgbaConverter::Convert(const AVFrame& picture, VideoFrame& out, std::string& error) {
    if (picture.width <= 0 || picture.height <= 0) {
        error = "picture without a size";
        return false;
    }
    if (!Prepare(picture, error))
        return false;
    const bool direct = orientation_.Identity();
    const size_t bytes = static_cast<size_t>(picture.width) * picture.height * 4;
    std::uint8_t* target = nullptr;
    if (direct) {
        out.Resize(picture.width, picture.height);
        target = out.rgba.data();
    } else {
        scratch_.resize(bytes);
        target = scratch_.data();
    }
    // RGBA is packed, so one plane is enough; a row 1920 pixels wide takes 7680 bytes.
    std::uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
    int strides[4] = {picture.width * 4, 0, 0, 0};
    int rows = sws_scale(scaler_.get(), picture.data, picture.linesize, 0, picture.height, planes,
                         strides);
    if (rows != picture.height) {
        error = "pixel conversion failed";
        return false;
    }
    if (!direct)
        Orient(target, picture.width, picture.height, picture.width * 4, orientation_, out);
    return true;
}

}  // namespace engine::video
