/*
 * Reveals a text by working out from the game clock, once a frame, how many characters are due.
 * Start resets the state and registers Tick on a fresh Lifetime; Tick or Finish ends the line.
 */
#include "src/ui/story/Typewriter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FrameLoop.h"
#include "engine/ui/Node.h"

namespace sprout {

void Typewriter::Start(engine::ui::Text& text, double delay, std::function<void()> done) {
    // Ending the last line's Lifetime ends its per-frame callback.
    run_ = std::make_unique<engine::Lifetime>();
    text_ = &text;
    textNode_ = text.Owner().Handle();
    done_ = std::move(done);
    delay_ = delay;
    length_ = text.CharacterCount();
    visible_ = 0;
    running_ = true;
    auto& loop = engine::FrameLoop::Require();
    start_ = loop.Time();
    text.SetVisibleCharacters(0);
    loop.OnUpdate(*run_, [this] { Tick(); });
}

void Typewriter::Tick() {
    if (!running_)
        return;
    if (!textNode_.Get()) {
        running_ = false;
        return;
    }
    // Waits that have ended since the start; a tiny slack keeps an exact multiple whole.
    const double waits = (engine::FrameLoop::Require().Time() - start_) / delay_ + 1e-9;
    // With delay 0.1 and length 5, 0.25 s gives 2 characters, and 0.6 s gives 6, which is past the
    // length and ends the line. A delay of 0 ends it at the first tick.
    const int ended = delay_ > 0 ? static_cast<int>(std::floor(waits)) : length_ + 1;
    if (ended <= length_) {
        if (ended != visible_) {
            visible_ = ended;
            text_->SetVisibleCharacters(visible_);
        }
        return;
    }
    text_->SetVisibleCharacters(-1);
    // From here Tick returns at once, so done_ runs once for each Start.
    running_ = false;
    if (done_)
        done_();
}

void Typewriter::Finish() {
    run_.reset();
    if (running_ && textNode_.Get())
        text_->SetVisibleCharacters(-1);
    running_ = false;
}

}  // namespace sprout
