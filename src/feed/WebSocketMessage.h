#pragma once

#include <memory>
#include <string>

namespace sprout {

class WebSocketConnection;

// A text message as message listeners receive it.
struct WebSocketMessage {
    std::string id;
    std::shared_ptr<WebSocketConnection> connection;
    std::string data;
};

}  // namespace sprout
