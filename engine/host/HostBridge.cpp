/*
 * Keeps handlers in a map by name and routes each inbound call to the one under its name, or to a
 * fallback when there is none.
 */
#include "engine/host/HostBridge.h"

#include "engine/core/Log.h"

namespace engine {

void HostBridge::RegisterReceiver(std::string name, ReceiveHandler handler) {
    receivers_.insert_or_assign(std::move(name), std::move(handler));
}

void HostBridge::UnregisterReceiver(std::string_view name) {
    // The map's transparent comparator lets find take the view without building a string. An
    // unknown name is ignored.
    if (auto it = receivers_.find(name); it != receivers_.end())
        receivers_.erase(it);
}

bool HostBridge::HasReceiver(std::string_view name) const {
    return receivers_.find(name) != receivers_.end();
}

void HostBridge::SetUnknownCallHandler(UnknownCallHandler handler) {
    unknownCall_ = std::move(handler);
}

bool HostBridge::Deliver(std::string_view name, std::string_view text) {
    auto it = receivers_.find(name);
    if (it == receivers_.end()) {
        if (unknownCall_)
            unknownCall_(name, text);
        else
            log::Error("Host call {} has no receiver; text dropped", name);
        return false;
    }
    // A copy: the receiver may replace or remove itself while it runs.
    ReceiveHandler handler = it->second;
    try {
        handler(text);
    } catch (const std::exception& e) {
        log::Error("Host call {} failed: {}", name, e.what());
    }
    // Also true after a caught exception: it says that a receiver existed, not that it succeeded.
    return true;
}

}  // namespace engine
