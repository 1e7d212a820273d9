// A host bridge whose outbound side is a function supplied by the host (the C ABI wraps the
// host's C callback in it). Inbound calls arrive through Deliver, on the main thread, like any
// bridge.
//
// Threading: SetSendFunction may be called from any thread, also while the main thread sends;
// a send that is under way finishes with the function it started with. SendToHost runs the
// function on the calling (main) thread. Errors: nothing throws; a text sent while no function
// is set is dropped with a warning, and an exception that leaves the function is logged.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "engine/host/HostBridge.h"

namespace engine {

class CallbackHostBridge final : public HostBridge {
  public:
    using SendFunction = std::function<void(std::string_view text)>;

    CallbackHostBridge() = default;
    explicit CallbackHostBridge(SendFunction send);

    // An empty function stops sending.
    void SetSendFunction(SendFunction send);
    void SendToHost(std::string_view text) override;

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const SendFunction> send_;  // swapped whole, so a send never allocates
};

}  // namespace engine
