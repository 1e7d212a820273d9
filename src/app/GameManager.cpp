/*
 * Connects the host bridge to the game: one receiver passes envelopes to First, the other turns
 * short action words into time scale changes or requests to the application control. Attach must
 * be called before any message arrives here, and the bridge, First and the loop must outlive this
 * object.
 */
#include "src/app/GameManager.h"

#include <string>

#include "engine/core/Log.h"
#include "src/app/First.h"

namespace sprout {

GameManager::GameManager(engine::HostBridge& bridge, First& first, engine::FrameLoop& loop,
                         ApplicationControl* control)
    : bridge_(bridge), first_(first), loop_(loop), control_(control) {}

GameManager::~GameManager() {
    // Both receivers capture this object, so they must be gone before it is.
    bridge_.UnregisterReceiver(ReceiveFlutterDataCall);
    bridge_.UnregisterReceiver(HandleWebFnCallCall);
}

void GameManager::Attach() {
    bridge_.RegisterReceiver(std::string(ReceiveFlutterDataCall),
                             [this](std::string_view text) { first_.ReceiveFlutterData(text); });
    bridge_.RegisterReceiver(std::string(HandleWebFnCallCall),
                             [this](std::string_view text) { HandleWebFnCall(text); });
}

void GameManager::HandleWebFnCall(std::string_view action) {
    if (action == "pause") {
        // Timers on real time, such as the hand-back guard in First, keep running at scale 0.
        loop_.SetTimeScale(0);
    } else if (action == "resume") {
        loop_.SetTimeScale(1);
    } else if (action == "unload" || action == "quit") {
        // The control may be null; the request is then logged and dropped.
        if (!control_) {
            engine::log::Warning("Host asked to {}, but nothing runs the module that could",
                                 action);
        } else if (action == "unload") {
            control_->Unload();
        } else {
            control_->Quit();
        }
    }
}

}  // namespace sprout
