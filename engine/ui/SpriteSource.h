// Where the pictures that prefabs name by address come from (the asset catalogue in the module).
// A source returns the decoded picture, or fails the task with an exception that names the
// address. Main thread: the task completes on the main thread.
// The address is taken by value: the task is lazy and may start after the caller's string is
// gone.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Task.h"
#include "engine/core/Texture.h"

namespace engine::ui {

class SpriteSource {
  public:
    virtual ~SpriteSource() = default;
    virtual Task<std::shared_ptr<const Texture>> LoadSprite(std::string address) = 0;
};

}  // namespace engine::ui
