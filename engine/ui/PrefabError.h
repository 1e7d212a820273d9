// The error of an invalid prefab template: names the template and the place inside it (a JSON
// pointer such as /children/2/components/0/color), so the content author can find it.
#pragma once

#include <stdexcept>
#include <string>

namespace engine::ui {

class PrefabError : public std::runtime_error {
  public:
    PrefabError(const std::string& templateName, const std::string& where,
                const std::string& problem)
        : std::runtime_error("prefab \"" + templateName + "\" at " + (where.empty() ? "/" : where) +
                             ": " + problem),
          templateName_(templateName),
          where_(where.empty() ? "/" : where) {}

    const std::string& TemplateName() const { return templateName_; }
    const std::string& Where() const { return where_; }

  private:
    std::string templateName_;
    std::string where_;
};

}  // namespace engine::ui
