// A picture decoded from a PNG file into an RGBA8 Texture (rows top to bottom, alpha not
// premultiplied). Every PNG colour type and depth is converted: grey, palette (with tRNS alpha),
// 16-bit channels (reduced to 8) and gamma (to sRGB). Decode runs on any thread; bytes that are
// not a PNG, or a picture over 16384 pixels a side, throw AssetError naming the address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Texture.h"

namespace engine {

struct Sprite {
    static constexpr std::string_view kKindName = "Sprite";
    static constexpr int kMaxSide = 16384;

    std::string address;
    std::string name;  // last address segment without extension
    Texture texture;

    static Sprite Decode(const std::string& address, std::vector<std::uint8_t> bytes);
};

}  // namespace engine
