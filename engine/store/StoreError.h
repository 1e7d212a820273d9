// Raised when a store cannot be opened. The message names the file and the reason.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace engine {

class StoreError : public std::runtime_error {
  public:
    StoreError(const std::filesystem::path& path, const std::string& reason);

    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace engine
