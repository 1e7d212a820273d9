// A fresh folder for one test under $SPROUT_TEST_TMP (or the system temp folder), removed with
// its contents when the test ends; and whole-file helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace engine::test {

class TempFolder {
  public:
    // An unset and an empty variable both lead to the system temp folder. mkdtemp replaces the six
    // X characters in place and creates the folder, which is why it gets the string's own buffer.
    TempFolder() {
        const char* env = std::getenv("SPROUT_TEST_TMP");
        std::filesystem::path base =
            env && *env ? std::filesystem::path(env) : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(base);
        std::string pattern = (base / "host-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed under " << base;
        path_ = pattern;
    }
    ~TempFolder() {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, possibly while the first is still in use.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Replaces an existing file. The stream closes on return, so the bytes can be read back at
    // once.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const {
        auto path = path_ / name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        return path;
    }

  private:
    std::filesystem::path path_;
};

// Stream buffer iterators keep whitespace and zero bytes. A file that cannot be opened gives an
// empty string.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace engine::test
