// Runs the module inside the runner and answers the host's "unload" and "quit": unload destroys
// the module at the start of the next frame (never inside the call that asked for it), after
// which host calls find no receiver; quit stops the runner.
#pragma once

#include <functional>
#include <memory>

#include "apps/sprout/Runner.h"
#include "engine/core/Lifetime.h"
#include "src/app/GameManager.h"
#include "src/app/SproutApp.h"

namespace sprout {

// Something tied to the loaded module (the runner's view of its UI): made right after the module
// starts and destroyed before the module goes.
class ModuleAttachment {
  public:
    virtual ~ModuleAttachment() = default;
};

class ModuleHost final : public ApplicationControl {
  public:
    using AttachmentFactory = std::function<std::unique_ptr<ModuleAttachment>(SproutApp&)>;

    ModuleHost(Runner& runner, SproutApp::Options options, AttachmentFactory attach = {});
    ~ModuleHost() override;

    void Unload() override;
    void Quit() override { runner_.RequestStop(); }

    bool Loaded() const { return app_ != nullptr; }

  private:
    Runner& runner_;
    std::unique_ptr<SproutApp> app_;
    std::unique_ptr<ModuleAttachment> attachment_;  // after the app: destroyed before it
    engine::Lifetime lifetime_;  // an unload posted before this host goes is dropped
};

}  // namespace sprout
