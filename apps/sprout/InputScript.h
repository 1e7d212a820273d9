// A testing aid: the child's taps read from a file (sprout --input-script FILE) and delivered to
// the module's pointer input, pressed and released at the middle of the named node, as a finger
// would (so whatever lies on top takes the tap, as on a device). One command a line, run in
// order, each bounded in time; "#" starts a comment:
//   wait PATH             until the node is shown (active, and its image not see-through)
//   tap PATH              waits for the node, then taps it once
//   tapuntil PATH | TEXT  taps the node every half second until a log line holds TEXT
//   taps PATH             taps the node every 0.3 s while it is shown (a story tapped through);
//                         done once it has been gone for half a second
//   waitlog TEXT          until a log line (since the command before it began) holds TEXT
//   sleep SECONDS         waits, in seconds of real time
// A command that times out (kTimeoutSeconds) is logged with its line and ends the script.
// Main thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/ui/Node.h"
#include "engine/ui/PointerInput.h"

namespace sprout {

class InputScript {
  public:
    static constexpr double kTimeoutSeconds = 90;

    struct Command {
        int line = 0;
        std::string verb;
        std::string path;
        std::string text;
        double seconds = 0;
    };

    // The commands of `file`, or nullopt with `error` naming the line that is not a command.
    static std::optional<InputScript> Load(const std::filesystem::path& file, std::string& error);
    static std::optional<InputScript> Parse(const std::string& text, std::string& error);

    // Runs what the current frame allows.
    void Step(engine::ui::Node& root, engine::ui::PointerInput& pointer);
    bool Done() const { return next_ >= commands_.size(); }

  private:
    using Clock = std::chrono::steady_clock;
    explicit InputScript(std::vector<Command> commands);
    // True when the current command has finished.
    bool Run(const Command& command, engine::ui::Node& root, engine::ui::PointerInput& pointer);
    static engine::ui::Node* Shown(engine::ui::Node& root, const std::string& path);
    static void Tap(engine::ui::Node& node, engine::ui::PointerInput& pointer);
    double Since(Clock::time_point t) const;
    bool Logged(const std::string& text) const;

    std::vector<Command> commands_;
    std::size_t next_ = 0;
    bool started_ = false;
    Clock::time_point began_;
    Clock::time_point lastTap_;
    Clock::time_point lastSeen_;
    bool seen_ = false;
    std::shared_ptr<engine::log::ScopedLogCapture> log_;
};

}  // namespace sprout
