// Attaches the host bridge to the module (the two receive operations the host calls) and answers
// the host's control actions: "pause" and "resume" through the time scale, "unload" and "quit"
// through the application that runs the module.
#pragma once

#include <string_view>

#include "engine/core/FrameLoop.h"
#include "engine/host/HostBridge.h"

namespace sprout {

class First;

// What "unload" and "quit" act on: the process or library that runs the module.
class ApplicationControl {
  public:
    virtual ~ApplicationControl() = default;
    // Unload the module's runtime, leaving the host running.
    virtual void Unload() = 0;
    // Quit the application.
    virtual void Quit() = 0;
};

class GameManager {
  public:
    static constexpr std::string_view ReceiveFlutterDataCall = "ReceiveFlutterData";
    static constexpr std::string_view HandleWebFnCallCall = "HandleWebFnCall";

    // `control` may be null: "unload" and "quit" are then logged and ignored.
    GameManager(engine::HostBridge& bridge, First& first, engine::FrameLoop& loop,
                ApplicationControl* control);
    ~GameManager();
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    // Registers the receive operations on the bridge.
    void Attach();

    void HandleWebFnCall(std::string_view action);

  private:
    engine::HostBridge& bridge_;
    First& first_;
    engine::FrameLoop& loop_;
    ApplicationControl* control_;
};

}  // namespace sprout
