// Pictures on disk: a PNG written and read back keeps every byte, a real JPEG decodes, and files
// that are not pictures fail with the file's name instead of giving an empty texture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/src/pose/TestPictures.h"
#include "tools/picturefile/PictureFile.h"

namespace sprout {
namespace {

// Each test gets its own scratch folder, made before the body runs and removed with its contents
// afterwards, so tests share no files. WritePng and ReadPicture are checked against each other on
// generated pixels, and ReadPicture alone on a photo from the pictures directory. Bad input and
// unwritable targets must surface as std::runtime_error.
class PictureFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("SPROUT_TEST_TMP");
        // The process id and a random number keep test processes running at the same time out of
        // each other's folder.
        folder_ = std::filesystem::path(base ? base : std::filesystem::temp_directory_path()) /
                  ("picture-file-" + std::to_string(::getpid()) + "-" +
                   std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path folder_;
};

TEST_F(PictureFileTest, APngWrittenReadsBackWithEveryByte) {
    engine::Texture texture(3, 2);
    // With four bytes a pixel, i runs to 23 and the values from 1 to 254: all differ and none
    // wraps, so swapped channels, rows or altered alpha would show.
    for (size_t i = 0; i < texture.rgba.size(); ++i)
        texture.rgba[i] = static_cast<std::uint8_t>(i * 11 + 1);
    const std::filesystem::path file = folder_ / "round.png";
    pictures::WritePng(texture, file);
    const engine::Texture back = pictures::ReadPicture(file);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, texture.rgba);
}

TEST_F(PictureFileTest, ARealJpegDecodesToItsSize) {
    const std::filesystem::path file = testing::PicturesDir() / "person.jpg";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "no person.jpg in " << testing::PicturesDir();
    const engine::Texture picture = pictures::ReadPicture(file);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 424);
}

TEST_F(PictureFileTest, WhatIsNoPictureFailsNamingTheFile) {
    const std::filesystem::path text = folder_ / "notes.png";
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(text) << "not a picture";
    // A PNG signature with nothing after it.
    const std::filesystem::path cut = folder_ / "cut.png";
    // Binary mode keeps the signature's line-ending bytes untranslated.
    std::ofstream(cut, std::ios::binary) << "\x89PNG\r\n\x1a\n";
    for (const std::filesystem::path& file : {text, cut, folder_ / "missing.jpg"}) {
        SCOPED_TRACE(file.string());
        try {
            pictures::ReadPicture(file);
            // Reached only when nothing was thrown; it is non-fatal, so the remaining files are
            // still tried.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(file.filename().string()), std::string::npos)
                << e.what();
        }
    }
    EXPECT_THROW(pictures::WritePng(engine::Texture{}, folder_ / "empty.png"), std::runtime_error);
    EXPECT_THROW(pictures::WritePng(engine::Texture(2, 2), folder_ / "no" / "such" / "dir.png"),
                 std::runtime_error);
}

}  // namespace
}  // namespace sprout
