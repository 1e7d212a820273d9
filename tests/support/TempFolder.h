// A fresh folder for one test under $SPROUT_TEST_TMP (or the system temp folder), removed with
// everything in it when the test ends; and whole-file helpers. ctest runs tests in parallel
// processes, so every folder gets a name of its own (mkdtemp).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace sprout::testing {

// Where the tests keep their files: $SPROUT_TEST_TMP (set by ctest to one inside the build
// folder) or the system temp folder.
inline std::filesystem::path TestTempRoot() {
    const char* env = std::getenv("SPROUT_TEST_TMP");
    return env && *env ? std::filesystem::path(env) : std::filesystem::temp_directory_path();
}

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class TempFolder {
  public:
    TempFolder() {
        std::filesystem::path base = TestTempRoot();
        std::filesystem::create_directories(base);
        std::string pattern = (base / "test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed under " << base;
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes `bytes` at Path() / relative, making folders as needed; returns the full path.
    std::filesystem::path Write(const std::filesystem::path& relative,
                                std::string_view bytes) const {
        std::filesystem::path path = path_ / relative;
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path, bytes);
        return path;
    }
    std::filesystem::path Write(const std::filesystem::path& relative,
                                const std::vector<std::uint8_t>& bytes) const {
        return Write(relative,
                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // The first `fraction` of `file`'s bytes.
    std::filesystem::path WriteTruncated(const std::filesystem::path& relative,
                                         const std::filesystem::path& file, double fraction) const {
        std::string bytes = ReadFile(file);
        bytes.resize(static_cast<size_t>(bytes.size() * fraction));
        return Write(relative, bytes);
    }
    // `size` bytes of noise, the same every run.
    std::filesystem::path WriteRandom(const std::filesystem::path& relative, size_t size) const {
        std::mt19937 random(7);
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        return Write(relative, bytes);
    }

  private:
    std::filesystem::path path_;
};

}  // namespace sprout::testing
