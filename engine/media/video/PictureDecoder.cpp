/*
 * Reads a whole file into one reused buffer, picks the codec from its signature and sends it as a
 * single packet through a decoder opened on first use. The decoded frame then goes to the
 * converter, which fills the caller's VideoFrame. Buffer, packet, frame and decoders outlive the
 * call, so each Decode has to leave them ready for the next.
 */
#include "engine/media/video/PictureDecoder.h"

#include <cstring>
#include <fstream>

namespace engine::video {

PictureDecoder::PictureDecoder(FrameOrientation orientation)
    : converter_(orientation), packet_(av_packet_alloc()), picture_(av_frame_alloc()) {}

AVCodecContext* PictureDecoder::DecoderFor(AVCodecID codec, std::string& error) {
    CodecContextPtr& slot = codec == AV_CODEC_ID_PNG ? png_ : jpeg_;
    if (!slot) {
        AVCodecParameters* parameters = avcodec_parameters_alloc();
        parameters->codec_type = AVMEDIA_TYPE_VIDEO;
        parameters->codec_id = codec;
        slot = OpenDecoder(*parameters, 1, error);
        avcodec_parameters_free(&parameters);
    }
    return slot.get();
}

bool PictureDecoder::Decode(const std::filesystem::path& file, VideoFrame& out,
                            std::string& error) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot read picture " + file.string();
        return false;
    }
    // The file was opened at its end, so the position is its size.
    auto size = static_cast<size_t>(in.tellg());
    bytes_.resize(size + AV_INPUT_BUFFER_PADDING_SIZE);
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(size))) {
        error = "cannot read picture " + file.string();
        return false;
    }
    // libavcodec may read a little past the packet's end; the padding must be there and be zero.
    std::memset(bytes_.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
    static const std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
    AVCodecID codec = AV_CODEC_ID_NONE;
    if (size >= 4 && std::memcmp(bytes_.data(), kPng, 4) == 0)
        codec = AV_CODEC_ID_PNG;
    else if (size >= 3 && std::memcmp(bytes_.data(), kJpeg, 3) == 0)
        codec = AV_CODEC_ID_MJPEG;
    if (codec == AV_CODEC_ID_NONE) {
        error = "not a PNG or JPEG picture: " + file.string();
        return false;
    }
    AVCodecContext* decoder = DecoderFor(codec, error);
    if (!decoder)
        return false;
    packet_->data = bytes_.data();
    packet_->size = static_cast<int>(size);
    packet_->flags = AV_PKT_FLAG_KEY;
    int r = avcodec_send_packet(decoder, packet_.get());
    if (r >= 0)
        r = avcodec_receive_frame(decoder, picture_.get());
    // The packet only borrowed bytes_, which the next call may reallocate, so the pointer is
    // dropped whether decoding worked or not.
    packet_->data = nullptr;
    packet_->size = 0;
    if (r < 0) {
        // The decoder may hold a half-read picture: start it afresh for the next file.
        avcodec_flush_buffers(decoder);
        error = "cannot decode picture (" + AvErrorText(r) + "): " + file.string();
        return false;
    }
    bool converted = converter_.Convert(*picture_, out, error);
    // Released only after Convert, which reads the frame's planes.
    av_frame_unref(picture_.get());
    if (!converted)
        error += ": " + file.string();
    return converted;
}

}  // namespace engine::video
