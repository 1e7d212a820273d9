// The build put the fetched files into the assets tree whole: sizes as pinned, each model a
// FlatBuffer with the TensorFlow Lite file identifier, each picture with its format's signature.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Returns at most n bytes from the start of the file. A shorter file gives a shorter string and
// one that cannot be opened gives an empty one, so callers compare sizes or contents instead of
// assuming n bytes.
std::string Head(const fs::path& file, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(n, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    // Without this cut a short file would come back padded with zero bytes to the full n, and the
    // size check in the model test could not notice it.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

struct Expected {
    const char* name;
    std::uintmax_t size;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the file name for a
// parameter, not a dump of its bytes.
void PrintTo(const Expected& e, std::ostream* os) {
    *os << e.name;
}

class ModelFile : public testing::TestWithParam<Expected> {};

TEST_P(ModelFile, HasItsSizeAndTheTfliteIdentifier) {
    const fs::path file = fs::path(SPROUT_MODELS_DIR) / GetParam().name;
    // This stops the test at a missing file, because the file_size overload used next throws when
    // it cannot read one.
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(fs::file_size(file), GetParam().size);
    const std::string head = Head(file, 8);
    ASSERT_EQ(head.size(), 8u);
    // Bytes 0-3: the root table's offset, which must land inside the file past the header.
    const std::uint32_t root = static_cast<std::uint8_t>(head[0]) |
                               static_cast<std::uint8_t>(head[1]) << 8 |
                               static_cast<std::uint8_t>(head[2]) << 16 |
                               static_cast<std::uint32_t>(static_cast<std::uint8_t>(head[3])) << 24;
    // The offset is little-endian: bytes 1C 00 00 00 give 28. Each byte passes through uint8_t
    // first, since a plain char of 0x80 or more could be negative and its sign bits would spill
    // over the other bytes.
    EXPECT_GE(root, 8u);
    EXPECT_LT(root, GetParam().size);
    EXPECT_EQ(head.substr(4, 4), "TFL3");
}

INSTANTIATE_TEST_SUITE_P(Models, ModelFile,
                         testing::Values(Expected{"pose_detection.tflite", 2962288},
                                         Expected{"pose_landmark_lite.tflite", 2819824},
                                         Expected{"pose_landmark_full.tflite", 6440512},
                                         Expected{"pose_landmark_heavy.tflite", 27709200}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // extension goes with its dot: pose_detection.tflite becomes
                             // pose_detection. The names left must differ within the suite.
                             std::string n = info.param.name;
                             return n.substr(0, n.find('.'));
                         });

struct Picture {
    const char* name;
    std::uintmax_t size;
    std::string signature;
};

void PrintTo(const Picture& p, std::ostream* os) {
    *os << p.name;
}

class PictureFile : public testing::TestWithParam<Picture> {};

TEST_P(PictureFile, HasItsSizeAndFormatSignature) {
    const fs::path file = fs::path(SPROUT_TEST_PICTURES_DIR) / GetParam().name;
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(fs::file_size(file), GetParam().size);
    const std::string& sig = GetParam().signature;
    // The signature's own length decides how much is read: 3 bytes for JPEG, 8 for PNG, 4 for
    // RIFF. For the AVI this checks the RIFF container only, not the form type that follows.
    EXPECT_EQ(Head(file, sig.size()), sig);
}

const std::string kJpeg("\xFF\xD8\xFF", 3);
const std::string kPng("\x89PNG\r\n\x1A\n", 8);
const std::string kRiff("RIFF", 4);

INSTANTIATE_TEST_SUITE_P(Pictures, PictureFile,
                         testing::Values(Picture{"person.jpg", 113880, kJpeg},
                                         Picture{"kite.jpg", 1415684, kJpeg},
                                         Picture{"basketball1.png", 132826, kPng},
                                         Picture{"vtest.avi", 8131690, kRiff},
                                         Picture{"2008_004176.jpg", 93821, kJpeg}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
