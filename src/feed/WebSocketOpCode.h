#pragma once

namespace sprout {

// Frame opcodes of RFC 6455.
enum class WebSocketOpCode {
    Continuation = 0,
    Text = 1,
    Binary = 2,
    Close = 8,
    Ping = 9,
    Pong = 10
};

}  // namespace sprout
