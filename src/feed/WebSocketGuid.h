#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace sprout {

// Random (version 4) GUIDs in text form, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx". One generator per
// thread that needs ids: not thread-safe.
class WebSocketGuid {
  public:
    WebSocketGuid();
    std::string Next();

  private:
    std::mt19937_64 random_;
};

}  // namespace sprout
