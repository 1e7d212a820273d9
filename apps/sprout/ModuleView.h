// The runner's view of the loaded module: shows its UI root on the Display, routes window events
// to the app's pointer input (engine/render/SdlInput over engine::ui::PointerInput), and takes a
// screenshot whenever one of its panels finishes opening (with a screenshot folder).
// Made after the module starts and destroyed before it goes (a ModuleAttachment).
// Main thread only.
#pragma once

#include <memory>

#include "apps/sprout/Display.h"
#include "apps/sprout/InputScript.h"
#include "apps/sprout/ModuleHost.h"
#include "engine/core/Lifetime.h"
#include "engine/ui/ListenerList.h"
#include "src/app/SproutApp.h"

#include "engine/ui/PointerInput.h"
#include "engine/ui/sdl/SdlInput.h"

namespace sprout {

class ModuleView final : public ModuleAttachment, public DisplayView {
  public:
    // `script` (may be null) is the testing aid's taps; it must outlive the view.
    ModuleView(Display& display, SproutApp& app, InputScript* script = nullptr);
    ~ModuleView() override;

    const engine::ui::Node& Root() const override { return root_; }
    void HandleEvent(const SDL_Event& event) override;

  private:
    Display& display_;
    SproutApp& app_;
    engine::ui::Node& root_;
    engine::ui::ListenerId opened_ = 0;
    std::unique_ptr<engine::render::SdlInput> input_;  // on the app's pointer input
    engine::Lifetime lifetime_;
};

}  // namespace sprout
