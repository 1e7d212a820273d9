#include "engine/ui/Panel.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/ui/PanelManager.h"

namespace engine::ui {

Panel::Panel(Node& owner) : Component(owner) {
    owner.OnDestroy([this] {
        ClearUIComponents();
        ReleaseRecord();
    });
}

void Panel::CloseSelf() {
    if (manager_)
        manager_->CloseFromInside(name_);
}

std::string Panel::ReadableTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace engine::ui
