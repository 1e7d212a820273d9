// Media files for the video tests, made by the ffmpeg command-line tool when a test first needs
// them and kept in $SPROUT_TEST_TMP/video-fixtures (one build folder's cache; the name holds a
// hash of the command, so a changed command makes a new file). ctest runs tests in parallel
// processes: each file is written under a temporary name and renamed into place.
//
// The colour clip: 2 s, 160 × 120, 25 fps H.264 in MP4, with a 440 Hz mono sine at 48 kHz in AAC.
// Its 50 pictures are solid colours, 10 each: kPalette[frame / 10].
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Texture.h"
#include "tests/support/TempFolder.h"

namespace engine::video::test {

struct Rgb {
    int r, g, b;
};

inline constexpr std::array<Rgb, 5> kPalette = {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255},
                                                Rgb{255, 255, 0}, Rgb{255, 0, 255}};
inline constexpr int kClipFrames = 50;
inline constexpr int kClipRate = 25;
inline constexpr int kFramesPerColour = 10;

// The file `ffmpeg <arguments> OUT` makes, with extension `extension`, made once per cache.
inline std::filesystem::path Generated(const std::string& arguments, const std::string& extension) {
    std::filesystem::path folder = sprout::testing::TestTempRoot() / "video-fixtures";
    std::filesystem::create_directories(folder);
    std::string name = std::to_string(std::hash<std::string>{}(arguments)) + extension;
    std::filesystem::path path = folder / name;
    if (std::filesystem::exists(path))
        return path;
    std::filesystem::path partial =
        folder / (name + ".part" + std::to_string(getpid()) + extension);
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " '" +
                          partial.string() + "'";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(partial)) {
        ADD_FAILURE() << "ffmpeg failed: " << command;
        return path;
    }
    std::filesystem::rename(partial, path);
    return path;
}

inline std::string ColourSegments(const char* size, int rate, int framesPerColour) {
    std::string graph;
    std::string inputs;
    const char* names[] = {"0xFF0000", "0x00FF00", "0x0000FF", "0xFFFF00", "0xFF00FF"};
    for (int i = 0; i < 5; ++i) {
        graph += std::string("color=c=") + names[i] + ":s=" + size + ":r=" + std::to_string(rate) +
                 ":d=" + std::to_string(static_cast<double>(framesPerColour) / rate) + "[c" +
                 std::to_string(i) + "];";
        inputs += "[c" + std::to_string(i) + "]";
    }
    return graph + inputs + "concat=n=5:v=1:a=0,format=yuv420p[v]";
}

// The colour clip; `extra` are more output options (e.g. "-movflags +faststart").
inline std::filesystem::path ColourClip(const std::string& extra = "") {
    return Generated("-filter_complex \"" + ColourSegments("160x120", kClipRate, kFramesPerColour) +
                         ";sine=frequency=440:sample_rate=48000:duration=2[s]\" -map \"[v]\" "
                         "-map \"[s]\" -c:v libx264 -preset ultrafast -g 10 -c:a aac -b:a 64k " +
                         extra,
                     ".mp4");
}

// The same pictures without sound, at `rate` pictures a second.
inline std::filesystem::path SilentColourClip(int rate) {
    return Generated("-filter_complex \"" + ColourSegments("160x120", rate, kFramesPerColour) +
                         "\" -map \"[v]\" -c:v libx264 -preset ultrafast -g 10",
                     ".mp4");
}

// A picture `ffmpeg <arguments> OUT` makes (one frame), e.g. from a lavfi graph.
inline std::filesystem::path Picture(const std::string& graph, const std::string& extension) {
    return Generated("-filter_complex \"" + graph + "\" -frames:v 1 -update 1", extension);
}

// 40 × 30 in four quadrants: red, green over blue, white (exact in PNG).
inline std::filesystem::path QuadrantPicture() {
    return Picture(
        "color=c=white:s=40x30,format=rgb24,"
        "drawbox=x=0:y=0:w=20:h=15:color=0xFF0000:t=fill,"
        "drawbox=x=20:y=0:w=20:h=15:color=0x00FF00:t=fill,"
        "drawbox=x=0:y=15:w=20:h=15:color=0x0000FF:t=fill",
        ".png");
}

// A solid 32 × 24 picture of kPalette[i] (PNG) or white (JPEG).
inline std::filesystem::path SolidPicture(int i) {
    const char* names[] = {"0xFF0000", "0x00FF00", "0x0000FF", "0xFFFF00", "0xFF00FF"};
    return Picture(std::string("color=c=") + names[i] + ":s=32x24,format=rgb24", ".png");
}
inline std::filesystem::path WhiteJpeg() {
    return Picture("color=c=white:s=32x24", ".jpg");
}

using sprout::testing::TempFolder;

// Whether the texture is a solid `colour` within `tolerance` per channel at a few points
// (lossy coding leaves small errors), and opaque.
inline ::testing::AssertionResult SolidColour(const Texture& texture, Rgb colour,
                                              int tolerance = 12) {
    if (texture.Empty())
        return ::testing::AssertionFailure() << "empty texture";
    const int xs[] = {1, texture.width / 2, texture.width - 2};
    const int ys[] = {1, texture.height / 2, texture.height - 2};
    for (int y : ys) {
        for (int x : xs) {
            const std::uint8_t* p = texture.Pixel(x, y);
            if (std::abs(p[0] - colour.r) > tolerance || std::abs(p[1] - colour.g) > tolerance ||
                std::abs(p[2] - colour.b) > tolerance || p[3] != 255)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(p[0]) << " " << int(p[1])
                       << " " << int(p[2]) << " " << int(p[3]) << ", expected " << colour.r << " "
                       << colour.g << " " << colour.b;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace engine::video::test
