/*
 * Copies each text into a string that outlives the caller's view.
 */
#include "engine/host/InMemoryHostBridge.h"

namespace engine {

void InMemoryHostBridge::SendToHost(std::string_view text) {
    sent_.emplace_back(text);
}

}  // namespace engine
