// A screenshot written as PNG decodes, with the assets' own decoder, to the same pixels,
// transparency included.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/render/PngFile.h"
#include "tests/support/TempFolder.h"

namespace engine::render {
namespace {

TEST(PngFile, WrittenPixelsDecodeUnchanged) {
    Texture picture;
    picture.width = 37;  // odd sizes: rows are not padded
    picture.height = 5;
    picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    for (size_t i = 0; i < picture.rgba.size(); ++i)
        picture.rgba[i] = static_cast<std::uint8_t>((i * 37 + i / 4) % 256);
    sprout::testing::TempFolder folder;
    const auto file = folder.Path() / "shot.png";
    ASSERT_TRUE(SavePng(picture, file));
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    const Sprite decoded = Sprite::Decode("shot.png", std::move(bytes));
    EXPECT_EQ(decoded.texture.width, picture.width);
    EXPECT_EQ(decoded.texture.height, picture.height);
    EXPECT_EQ(decoded.texture.rgba, picture.rgba);
}

}  // namespace
}  // namespace engine::render
