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
    // Writes the next id over `text`, reusing its storage.
    void Next(std::string& text);

  private:
    std::mt19937_64 random_;
};

}  // namespace sprout
