// Where prefab templates come from, so the UI does not depend on how files are read. A source
// returns the parsed template of an address, or fails the task with an exception that names it.
// Main thread: the task completes on the main thread.
// The address is taken by value: the task is lazy and may start after the caller's string is
// gone.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Task.h"

namespace engine::ui {

class TemplateSource {
  public:
    virtual ~TemplateSource() = default;
    virtual Task<std::shared_ptr<const nlohmann::ordered_json>> LoadTemplate(
        std::string address) = 0;
};

}  // namespace engine::ui
