// Button-binding helpers used by every panel. A callback is identified by the listener id that
// BindButton returns (std::function has no equality to find it by): binding the same callback
// twice adds it twice and gives two ids, and UnBindButton removes exactly the binding of the id
// it is given. An id that is not (or no longer) bound is ignored.
//
// One button type exists today; the panels' animated button adds its own overloads here.
// Main thread only.
#pragma once

#include <functional>

#include "engine/ui/Button.h"

namespace sprout {

class ExtensionMethod {
  public:
    ExtensionMethod() = delete;

    // Adds `callback` to the button's click listeners; keep the id to unbind it. An empty
    // callback is refused with std::invalid_argument.
    static engine::ui::ListenerId BindButton(engine::ui::Button& button,
                                             std::function<void()> callback);
    // Removes the click listener that BindButton returned `callback` for.
    static void UnBindButton(engine::ui::Button& button, engine::ui::ListenerId callback);
};

}  // namespace sprout
