/*
 * Selects which listeners the main thread calls for an event.
 */
#pragma once

namespace sprout {

enum class WebSocketEventType { Open = 0, Close = 1, Message = 2 };

}  // namespace sprout
