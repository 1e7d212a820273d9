/*
 * Looks up shared nodes by name under the UI root and builds the back button's operations on that
 * lookup. Nothing is cached, so each call sees the current tree.
 */
#include "src/ui/common/UiRoot.h"

#include "engine/ui/PanelManager.h"
#include "src/architecture/Platform.h"

namespace sprout {

namespace {

engine::ui::Node* RootChild(const char* name) {
    // Both checks come before the accessors, so code running without a platform or panel manager
    // gets null.
    if (!Platform::IsInstalled() || !Platform::Current().panels)
        return nullptr;
    return Platform::Current().Panels().Root().Find(name);
}

}  // namespace

engine::ui::Button* UiRoot::BackAppButton() {
    engine::ui::Node* node = RootChild(kBackAppButton);
    return node ? node->GetComponent<engine::ui::Button>() : nullptr;
}

bool UiRoot::ShowBackAppButton(bool shown) {
    engine::ui::Button* button = BackAppButton();
    if (!button)
        return false;
    // Read before the change, since BackAppButtonCover stores it to restore the button later. It
    // is the button's own flag, whatever its ancestors' state.
    const bool was = button->Owner().ActiveSelf();
    button->Owner().SetActive(shown);
    return was;
}

void UiRoot::BindBackAppButton(engine::Lifetime& owner, std::function<void()> action) {
    // Without a button the action is dropped and nothing is bound.
    if (engine::ui::Button* button = BackAppButton())
        button->AddClickListener(owner, std::move(action));
}

engine::ui::Node* UiRoot::LoadingMask() {
    return RootChild(kLoadingMask);
}

}  // namespace sprout
