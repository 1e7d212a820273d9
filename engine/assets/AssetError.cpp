#include "engine/assets/AssetError.h"

#include <cstdio>
#include <utility>

namespace engine {

namespace {

// Control characters are written as \xNN so that the message survives what() and log lines.
std::string Printable(const std::string& address) {
    std::string out;
    for (char c : address) {
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

AssetError::AssetError(std::string address, const std::string& reason)
    : std::runtime_error("asset '" + Printable(address) + "': " + reason),
      address_(std::move(address)) {}

}  // namespace engine
