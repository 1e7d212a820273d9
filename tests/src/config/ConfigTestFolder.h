// A fresh folder per test under $SPROUT_TEST_TMP (or the system temp folder), removed afterwards:
// the assets root of the configuration tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace sprout::test {

class ConfigTestFolder {
  public:
    ConfigTestFolder() {
        const char* env = std::getenv("SPROUT_TEST_TMP");
        std::filesystem::path base =
            env && *env ? std::filesystem::path(env) : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(base);
        std::string pattern = (base / "config-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed under " << base;
        path_ = pattern;
    }
    ~ConfigTestFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ConfigTestFolder(const ConfigTestFolder&) = delete;
    ConfigTestFolder& operator=(const ConfigTestFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes `text` at Path() / relative, making folders as needed.
    void Write(const std::string& relative, const std::string& text) const {
        std::filesystem::path path = path_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

  private:
    std::filesystem::path path_;
};

// The whole text of a file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace sprout::test
