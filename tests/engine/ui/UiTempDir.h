// A fresh folder for one test under $SPROUT_TEST_TMP (or the system temp folder), removed with
// everything in it when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace engine::ui::test {

class UiTempDir {
  public:
    UiTempDir() {
        const char* env = std::getenv("SPROUT_TEST_TMP");
        std::filesystem::path base =
            env && *env ? std::filesystem::path(env) : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(base);
        std::string pattern = (base / "ui-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "mkdtemp failed under " << base;
        path_ = pattern;
    }
    ~UiTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    UiTempDir(const UiTempDir&) = delete;
    UiTempDir& operator=(const UiTempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes `text` to Path()/relative, creating folders on the way.
    void Write(const std::filesystem::path& relative, const std::string& text) const {
        std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace engine::ui::test
