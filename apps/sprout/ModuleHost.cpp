/*
 * Starts the module before building its attachment, and defers unloading to a task on the runner's
 * loop.
 */
#include "apps/sprout/ModuleHost.h"

#include "engine/core/Log.h"

namespace sprout {

ModuleHost::ModuleHost(Runner& runner, SproutApp::Options options, AttachmentFactory attach)
    : runner_(runner),
      app_(std::make_unique<SproutApp>(runner.Loop(), runner.Bridge(), std::move(options), this)) {
    app_->Start();
    if (attach)
        attachment_ = attach(*app_);
}

ModuleHost::~ModuleHost() = default;

void ModuleHost::Unload() {
    runner_.Loop().Post(lifetime_.Token(), [this] {
        // When two unloads are posted before either runs, the second finds app_ null and stops
        // here.
        if (!app_)
            return;
        attachment_.reset();
        app_.reset();
        engine::log::Info("Module unloaded");
    });
}

}  // namespace sprout
