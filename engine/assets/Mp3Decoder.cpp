/*
 * Turns an MP3 held in memory into one interleaved float buffer. OpenFeed prepares a libmpg123
 * handle limited to 32-bit float output; DecodeMp3 feeds it all the bytes at once, then reads
 * block by block until the library runs dry. Handle owns the decoder, so it is freed on every
 * return and throw.
 */
#include "engine/assets/Mp3Decoder.h"

#include <mpg123.h>

#include <cstring>
#include <memory>

#include "engine/assets/AssetError.h"

// From mpg123 1.27 on, handles need no mpg123_init() (which was not thread-safe before).
static_assert(MPG123_API_VERSION >= 46, "libmpg123 1.27 or later is required");

namespace engine {

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

// Parameters and formats are set before the feed opens, so they hold from the first frame.
Handle OpenFeed(const std::string& address) {
    int error = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &error));
    if (!handle)
        throw AssetError(address, std::string("mpg123: ") + mpg123_plain_strerror(error));
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Float 32 at whatever rate and channel count the stream has.
    mpg123_format_none(handle.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    // The format list was just cleared, so each rate the library supports is allowed again, in
    // float only.
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open_feed(handle.get()) != MPG123_OK)
        throw AssetError(address, std::string("mpg123: ") + mpg123_strerror(handle.get()));
    return handle;
}

}  // namespace

AudioClip DecodeMp3(const std::string& address, const std::vector<std::uint8_t>& bytes) {
    Handle handle = OpenFeed(address);
    if (mpg123_feed(handle.get(), bytes.data(), bytes.size()) != MPG123_OK)
        throw AssetError(address, std::string("mpg123: ") + mpg123_strerror(handle.get()));

    AudioClip clip;
    std::vector<unsigned char> block(mpg123_outblock(handle.get()));
    for (;;) {
        size_t produced = 0;
        int result = mpg123_read(handle.get(), block.data(), block.size(), &produced);
        // Announces the rate and channel count; channels is 0 until the first one, which therefore
        // skips the mismatch check.
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle.get(), &rate, &channels, &encoding);
            if (clip.channels != 0 && channels != clip.channels)
                throw AssetError(address, "MP3 changes its channel count midway");
            clip.channels = channels;
            clip.frequency = static_cast<int>(rate);
        }
        // Append before judging the result, since a read can deliver audio together with an end
        // code. 4096 bytes produced add 1024 samples.
        if (produced > 0) {
            size_t offset = clip.samples.size();
            clip.samples.resize(offset + produced / sizeof(float));
            std::memcpy(clip.samples.data() + offset, block.data(),
                        produced / sizeof(float) * sizeof(float));
        }
        if (result == MPG123_OK || result == MPG123_NEW_FORMAT)
            continue;
        // All input was fed up front, so a request for more means the end, just like MPG123_DONE.
        if (result == MPG123_NEED_MORE || result == MPG123_DONE)
            break;
        throw AssetError(address, std::string("bad MP3: ") + mpg123_strerror(handle.get()));
    }
    // Input without MP3 frames can run dry with no error code; this check refuses it.
    if (clip.channels == 0 || clip.samples.empty())
        throw AssetError(address, "not an MP3 or WAV file (no audio frames found)");
    return clip;
}

}  // namespace engine
