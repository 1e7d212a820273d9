#include "src/ui/common/UiRoot.h"

#include "engine/ui/PanelManager.h"
#include "src/architecture/Platform.h"

namespace sprout {

namespace {

engine::ui::Node* RootChild(const char* name) {
    if (!Platform::IsInstalled() || !Platform::Current().panels)
        return nullptr;
    return Platform::Current().Panels().Root().Find(name);
}

}  // namespace

engine::ui::Button* UiRoot::BackAppButton() {
    engine::ui::Node* node = RootChild(kBackAppButton);
    return node ? node->GetComponent<engine::ui::Button>() : nullptr;
}

engine::ui::Node* UiRoot::LoadingMask() {
    return RootChild(kLoadingMask);
}

}  // namespace sprout
