/*
 * Builds the message once in the base class and keeps the path separately.
 */
#include "engine/store/StoreError.h"

namespace engine {

StoreError::StoreError(const std::filesystem::path& path, const std::string& reason)
    : std::runtime_error("store '" + path.string() + "': " + reason), path_(path) {}

}  // namespace engine
