// The UI root's shared objects that several screens address by name: the back-to-host button
// (over the current panel, bound by whichever panel is active) and the loading mask (a
// full-screen cover behind the panels until the first story shows). Null when the app has none
// (a test without a UI root).
// Main thread only.
#pragma once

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
};

}  // namespace sprout
