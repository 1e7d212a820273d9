// The UI root's shared objects that several screens address by name: the back-to-host button
// (over the current panel, bound by whichever panel is active) and the loading mask (a
// full-screen cover behind the panels until the first story shows). Null when the app has none
// (a test without a UI root).
// Main thread only.
#pragma once

#include <functional>

#include "engine/core/Lifetime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Node.h"

namespace sprout {

class UiRoot {
  public:
    UiRoot() = delete;

    static constexpr const char* kBackAppButton = "BackAppButton";
    static constexpr const char* kLoadingMask = "LoadingMask";

    static engine::ui::Button* BackAppButton();
    static engine::ui::Node* LoadingMask();
    // Shows or hides the back-to-host button; answers whether it was shown. A pop-up that has
    // its own way back hides it and puts it back as it was.
    static bool ShowBackAppButton(bool shown);
    // Binds `action` to the back-to-host button for as long as `owner` lives (a panel's node:
    // its binding goes with it).
    static void BindBackAppButton(engine::Lifetime& owner, std::function<void()> action);
};

// A pop-up with its own way back covers the back-to-host button while it is up (a child on it
// should not leave the app by accident) and puts it back as it was when it goes.
class BackAppButtonCover {
  public:
    void Cover() { wasShown_ = UiRoot::ShowBackAppButton(false); }
    void Uncover() { UiRoot::ShowBackAppButton(wasShown_); }

  private:
    bool wasShown_ = false;
};

}  // namespace sprout
