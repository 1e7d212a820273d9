// Reads templates from files: the address is a path relative to a root folder. Parsed templates
// are kept, so a second load of an address does not read the file again. Reads on the calling
// (main) thread: meant for tests and tools, where templates are small.
// Errors: a missing or unreadable file, or one that is not JSON, fails the task with
// std::runtime_error naming the address and the file.
#pragma once

#include <filesystem>
#include <map>

#include "engine/ui/TemplateSource.h"

namespace engine::ui {

class FolderTemplateSource final : public TemplateSource {
  public:
    explicit FolderTemplateSource(std::filesystem::path root) : root_(std::move(root)) {}

    Task<std::shared_ptr<const nlohmann::ordered_json>> LoadTemplate(std::string address) override;

    // Parses now, without the task (for tools). Throws like LoadTemplate.
    std::shared_ptr<const nlohmann::ordered_json> Read(const std::string& address);

  private:
    std::filesystem::path root_;
    std::map<std::string, std::shared_ptr<const nlohmann::ordered_json>, std::less<>> cache_;
};

}  // namespace engine::ui
