/*
 * Moves 16-bit mono samples between bytes and memory: it takes the audio part out of a request
 * body, reads and writes WAV, and trims or compares runs of samples. The functions keep no state,
 * and the parsers report bad input in their return values. Multi-byte numbers are put together
 * byte by byte in little-endian order, so the host's byte order does not matter. The WAV reader
 * and writer build on the same PCM conversions, and what MakeWav16kMono writes has the format that
 * ParseWav16kMono accepts.
 */
#include "server/Audio.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sprout::server {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // Lowering goes byte by byte and keeps the length, so offsets found in the result also fit the
    // original text. The cast to unsigned char is needed because std::tolower is undefined for
    // negative values other than EOF.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Starts at the highest byte and shifts it up: 80 3E 00 00 gives 0x3E80, which is 16000. The
// caller must make sure that four bytes exist from `at`.
std::uint32_t Le32(std::string_view bytes, std::size_t at) {
    std::uint32_t out = 0;
    for (int i = 3; i >= 0; --i)
        out = (out << 8) | static_cast<unsigned char>(bytes[at + i]);
    return out;
}
std::uint16_t Le16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// The value of name="..." in a Content-Disposition line, case-insensitive on "name".
std::optional<std::string> DispositionName(std::string_view headers) {
    // The search runs on the lowered copy, but the value is cut from the original and so keeps its
    // case.
    std::string lower = Lower(headers);
    std::size_t line = lower.find("content-disposition:");
    if (line == std::string::npos)
        return std::nullopt;
    std::size_t end = lower.find("\r\n", line);
    std::string_view disposition =
        std::string_view(lower).substr(line, end == std::string::npos ? end : end - line);
    for (std::size_t at = disposition.find("name="); at != std::string_view::npos;
         at = disposition.find("name=", at + 1)) {
        // Skip "filename=".
        if (at > 0 && std::isalpha(static_cast<unsigned char>(disposition[at - 1])))
            continue;
        // `at` counts from the start of the disposition line, so `line` is added to get an offset
        // into headers; 5 is the length of "name=".
        std::size_t start = line + at + 5;
        if (start < headers.size() && headers[start] == '"') {
            std::size_t close = headers.find('"', start + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            return std::string(headers.substr(start + 1, close - start - 1));
        }
        std::size_t stop = headers.find_first_of(";\r", start);
        return std::string(
            headers.substr(start, stop == std::string_view::npos ? stop : stop - start));
    }
    return std::nullopt;
}

}  // namespace

AudioBody ExtractAudio(std::string_view body) {
    // A body that does not open with a boundary line is taken whole as the audio.
    if (!body.starts_with("--"))
        return {body, BodyError::None};
    std::size_t lineEnd = body.find("\r\n");
    // RFC 2046 caps a boundary at 70 characters.
    if (lineEnd == std::string_view::npos || lineEnd < 3 || lineEnd > 2 + 70)
        return {{}, BodyError::MalformedForm};
    // The line break before a boundary belongs to the delimiter, not to the content. With a first
    // line of "--x" the search is for "\r\n--x", so the returned audio carries no extra two bytes
    // at its end.
    std::string delimiter = "\r\n" + std::string(body.substr(0, lineEnd));
    std::size_t partStart = lineEnd + 2;
    while (partStart < body.size()) {
        std::size_t headersEnd = body.find("\r\n\r\n", partStart);
        if (headersEnd == std::string_view::npos)
            return {{}, BodyError::MalformedForm};
        std::size_t contentStart = headersEnd + 4;
        std::size_t next = body.find(delimiter, contentStart);
        if (next == std::string_view::npos)
            return {{}, BodyError::MalformedForm};
        // headers + "\r\n" so that the last header line ends like the others.
        std::string_view headers = body.substr(partStart, headersEnd + 2 - partStart);
        if (DispositionName(headers) == "audio")
            return {body.substr(contentStart, next - contentStart), BodyError::None};
        // `after` is at most body.size(), so the substr calls below do not throw; a body cut off
        // here yields an empty string and counts as malformed.
        std::size_t after = next + delimiter.size();
        if (body.substr(after, 2) == "--")
            break;  // the closing delimiter
        if (body.substr(after, 2) != "\r\n")
            return {{}, BodyError::MalformedForm};
        partStart = after + 2;
    }
    return {{}, BodyError::NoAudioPart};
}

Pcm PcmFromBytes(std::string_view bytes) {
    // An odd last byte is dropped: 5 bytes give 2 samples.
    Pcm out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(Le16(bytes, 2 * i));
    return out;
}

std::string PcmToBytes(std::span<const std::int16_t> pcm) {
    std::string out(pcm.size() * 2, '\0');
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        // Made unsigned first so that the shift yields the plain high byte: -2 is 0xFFFE and is
        // written as FE FF.
        auto value = static_cast<std::uint16_t>(pcm[i]);
        out[2 * i] = static_cast<char>(value & 0xff);
        out[2 * i + 1] = static_cast<char>(value >> 8);
    }
    return out;
}

std::span<const std::int16_t> TrimTrailingSilence(std::span<const std::int16_t> pcm,
                                                  int threshold) {
    std::size_t end = pcm.size();
    // Widened to int, where the magnitude of -32768 fits. A sample equal to the threshold counts
    // as silence, and input that is all silence gives an empty span.
    while (end > 0 && std::abs(static_cast<int>(pcm[end - 1])) <= threshold)
        --end;
    return pcm.first(end);
}

// Normalised correlation over the shared length, from -1 to 1. Loudness cancels out: samples 100,
// -200 against 200, -400 give 1. The mean is not subtracted, so a constant offset in both inputs
// raises the result.
double PrefixCorrelation(std::span<const std::int16_t> a, std::span<const std::int16_t> b) {
    std::size_t n = std::min(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double x = a[i], y = b[i];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    // Empty or all-zero input has no energy, and the division would be 0 by 0.
    if (aa <= 0 || bb <= 0)
        return 0;
    return ab / std::sqrt(aa * bb);
}

// No rate at all gives nullopt, while one that cannot be read gives -1, so callers can tell the
// two apart: "audio/l16; rate=16000" gives 16000 and "rate=fast" gives -1. A number too large for
// long also gives -1.
std::optional<long> ContentTypeRate(std::string_view contentType) {
    std::string lower = Lower(contentType);
    std::size_t at = lower.find("rate=");
    if (at == std::string::npos)
        return std::nullopt;
    long rate = 0;
    const char* begin = lower.data() + at + 5;
    const char* end = lower.data() + lower.size();
    auto [stop, error] = std::from_chars(begin, end, rate);
    if (error != std::errc() || stop == begin)
        return -1;
    return rate;
}

WavResult ParseWav16kMono(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        return {{}, "not a RIFF WAVE file"};
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::string_view id = bytes.substr(at, 4);
        std::size_t size = Le32(bytes, at + 4);
        std::size_t body = at + 8;
        // The bytes that really follow the chunk header; the declared size is checked against this
        // or cut down to it.
        std::size_t available = bytes.size() - body;
        if (id == "fmt ") {
            // The fields read below reach up to body + 15, so 16 bytes must be present.
            if (size < 16 || size > available)
                return {{}, "short fmt chunk"};
            std::uint16_t format = Le16(bytes, body);
            if (format == 0xFFFE && size >= 26)
                format = Le16(bytes, body + 24);  // WAVE_FORMAT_EXTENSIBLE's sub-format
            std::uint16_t channels = Le16(bytes, body + 2);
            std::uint32_t rate = Le32(bytes, body + 4);
            std::uint16_t bits = Le16(bytes, body + 14);
            if (format != 1 || channels != 1 || rate != kSampleRate || bits != 16)
                return {{},
                        "needs 16 kHz mono 16-bit PCM, has format " + std::to_string(format) +
                            ", " + std::to_string(channels) + " channel(s), " +
                            std::to_string(rate) + " Hz, " + std::to_string(bits) + " bits"};
            haveFormat = true;
        } else if (id == "data") {
            // Samples cannot be interpreted before their format is known, so fmt has to come
            // first.
            if (!haveFormat)
                return {{}, "data before fmt"};
            // Streaming writers (sox, espeak-ng on a pipe) leave the size unset: take what is
            // there.
            return {PcmFromBytes(bytes.substr(body, std::min(size, available))), {}};
        }
        // Chunks are padded to an even length and the padding is not part of the size: a 5-byte
        // chunk moves `at` on by 8 + 5 + 1 = 14.
        at = body + size + (size & 1);
    }
    return {{}, "no data chunk"};
}

WavResult ReadWav16kMono(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {{}, "cannot open"};
    std::ostringstream text;
    text << in.rdbuf();
    return ParseWav16kMono(text.str());
}

std::string MakeWav16kMono(std::span<const std::int16_t> pcm) {
    auto le32 = [](std::uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[i] = static_cast<char>((v >> (8 * i)) & 0xff);
        return s;
    };
    auto le16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    };
    std::string data = PcmToBytes(pcm);
    // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes, hence 36 plus the
    // data. Three samples make 6 data bytes, a RIFF size of 42 and a file of 50 bytes. Two bytes
    // per sample keep the data even, so no padding byte is needed.
    return "RIFF" + le32(static_cast<std::uint32_t>(36 + data.size())) + "WAVEfmt " + le32(16) +
           le16(1) + le16(1) + le32(kSampleRate) + le32(kSampleRate * 2) + le16(2) + le16(16) +
           "data" + le32(static_cast<std::uint32_t>(data.size())) + data;
}

}  // namespace sprout::server
