#include "src/ui/toolkit/ExtensionMethod.h"

#include <stdexcept>
#include <utility>

#include "engine/ui/Node.h"

namespace sprout {

engine::ui::ListenerId ExtensionMethod::BindButton(engine::ui::Button& button,
                                                   std::function<void()> callback) {
    // Refused here rather than failing at the first click, far from the faulty call.
    if (!callback)
        throw std::invalid_argument("BindButton: empty callback for button " +
                                    button.Owner().Name());
    return button.AddClickListener(std::move(callback));
}

void ExtensionMethod::UnBindButton(engine::ui::Button& button, engine::ui::ListenerId callback) {
    button.RemoveClickListener(callback);
}

}  // namespace sprout
