#include "src/ui/story/Typewriter.h"

#include "engine/core/Awaiters.h"

namespace sprout {

void Typewriter::Start(engine::ui::Text& text, double delay, std::function<void()> done) {
    // Ending the last run's Lifetime ends its routine where it waits.
    run_ = std::make_unique<engine::Lifetime>();
    text_ = &text;
    running_ = true;
    Type(text, delay, std::move(done)).Forget(*run_);
}

engine::Task<void> Typewriter::Type(engine::ui::Text& text, double delay,
                                    std::function<void()> done) {
    const int length = text.CharacterCount();
    for (int visible = 0; visible <= length; ++visible) {
        text.SetVisibleCharacters(visible);
        co_await engine::Delay(delay);
    }
    text.SetVisibleCharacters(-1);
    running_ = false;
    if (done)
        done();
}

void Typewriter::Finish() {
    run_.reset();
    if (text_ && running_)
        text_->SetVisibleCharacters(-1);
    running_ = false;
}

}  // namespace sprout
