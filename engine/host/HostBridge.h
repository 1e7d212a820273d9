// The bridge between the module and the app that hosts it. Outbound, the module sends a text to
// the host (SendToHost). Inbound, the host calls named receive operations with a text (names in
// use: "ReceiveFlutterData", "HandleWebFnCall"); each name has at most one receiver.
// Implementations: StdioHostBridge (JSON lines on stdin/stdout, the desktop runner),
// CallbackHostBridge (a function, for the C ABI), InMemoryHostBridge (records, for tests).
//
// Threading: main thread only. Implementations that receive on other threads hand the calls to
// the frame loop and Deliver there.
// Errors: nothing throws. Deliver returns false when no receiver has the name; the call then goes
// to the unknown-call handler if one is set, or is logged as an error. An exception that leaves a
// receiver is caught and logged with the call's name.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace engine {

class HostBridge {
  public:
    using ReceiveHandler = std::function<void(std::string_view text)>;
    using UnknownCallHandler = std::function<void(std::string_view name, std::string_view text)>;

    virtual ~HostBridge() = default;

    virtual void SendToHost(std::string_view text) = 0;

    // Replaces any receiver already registered under `name`.
    void RegisterReceiver(std::string name, ReceiveHandler handler);
    void UnregisterReceiver(std::string_view name);
    bool HasReceiver(std::string_view name) const;
    // Calls without a receiver go here instead of the error log (the runner echoes them).
    void SetUnknownCallHandler(UnknownCallHandler handler);

    // Hands `text` to the receiver of `name`; false when there is none.
    bool Deliver(std::string_view name, std::string_view text);

  protected:
    HostBridge() = default;

  private:
    std::map<std::string, ReceiveHandler, std::less<>> receivers_;
    UnknownCallHandler unknownCall_;
};

}  // namespace engine
