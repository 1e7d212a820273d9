/*
 * Runs a repeating one-second timer that lowers _time, shows it and picks the sound, until zero
 * ends the panel.
 */
#include "src/ui/popups/UILevel_CountDownPanel.h"

#include <string>

#include "src/audio/AudioController.h"
#include "src/audio/SoundAudioNames.h"

namespace sprout {

namespace {

void Play(std::string_view sound) {
    if (AudioController::HasInstance())
        AudioController::Instance().PlaySound(std::string(sound), 1);
}

}  // namespace

void UILevel_CountDownPanel::OnInit(engine::ui::PanelData*) {
    CountDownText = &BindChild<engine::ui::Text>("CountDownText");
    Play(SoundAudioNames::CountdownAudio);
    _time = mData->CountDownSecond;
    Show();
    _countDown = engine::FrameLoop::Require().Every(Owner().Life(), 1.0, [this] { Tick(); });
}

// With CountDownSecond 3, OnInit shows 3; the ticks after one and two seconds show 2 and 1, and
// the third shows 0 and finishes.
void UILevel_CountDownPanel::Tick() {
    --_time;
    Show();
    if (_time > 0) {
        Play(SoundAudioNames::CountdownAudio);
        return;
    }
    Play(SoundAudioNames::CountdownStartAudio);
    // Cancelled before the callback and the close, so no further tick can run EndCallBack again.
    engine::FrameLoop::Require().CancelTimer(_countDown);
    _countDown = 0;
    if (mData->EndCallBack)
        mData->EndCallBack();
    CloseSelf();
}

void UILevel_CountDownPanel::Show() {
    CountDownText->SetValue(std::to_string(_time));
}

void UILevel_CountDownPanel::ClearUIComponents() {
    CountDownText = nullptr;
}

}  // namespace sprout
