#pragma once

#include <memory>
#include <optional>
#include <string>

#include "src/feed/WebSocketEventType.h"

namespace sprout {

class WebSocketConnection;

// What a connection's thread hands to the main thread.
struct WebSocketEvent {
    std::string id;
    WebSocketEventType type = WebSocketEventType::Open;
    std::shared_ptr<WebSocketConnection> connection;
    std::optional<std::string> data;
};

}  // namespace sprout
