// The one exception of the asset catalogue: an address that is refused, missing, unreadable or
// that does not decode as the kind asked for. The message always names the address, so a log
// line alone says which asset failed (control characters in it appear as \xNN).
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

class AssetError : public std::runtime_error {
  public:
    AssetError(std::string address, const std::string& reason);

    const std::string& Address() const { return address_; }

  private:
    std::string address_;
};

}  // namespace engine
