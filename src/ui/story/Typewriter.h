// Types a text out character by character: for visible = 0 … length, shows `visible` characters
// and waits `delay` game seconds; a line of n characters takes (n + 1) × delay. Finish shows the
// whole line at once; a new Start replaces the running one. The guide's dialog box and the
// dialogue panel share it.
// One per-frame callback a line, which reads the count off the game clock: a long frame shows
// the characters it covered, and typing allocates nothing per character.
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Lifetime.h"
#include "engine/ui/NodeHandle.h"
#include "engine/ui/Text.h"

namespace sprout {

class Typewriter {
  public:
    // Seconds per character: slower for Chinese characters, quicker for English letters.
    static constexpr double kDelay = 0.1;
    static constexpr double kEnglishDelay = 0.025;

    // `done` runs when the last character has shown and its wait is over (not after Finish).
    void Start(engine::ui::Text& text, double delay, std::function<void()> done);
    // Shows the whole line now and ends the typing.
    void Finish();

  private:
    void Tick();

    std::unique_ptr<engine::Lifetime> run_;
    engine::ui::Text* text_ = nullptr;
    engine::ui::NodeHandle textNode_;  // a text destroyed with its panel is not touched again
    std::function<void()> done_;
    double start_ = 0;
    double delay_ = 0;
    int length_ = 0;
    int visible_ = 0;
    bool running_ = false;
};

}  // namespace sprout
