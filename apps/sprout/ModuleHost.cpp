#include "apps/sprout/ModuleHost.h"

#include "engine/core/Log.h"

namespace sprout {

ModuleHost::ModuleHost(Runner& runner, SproutApp::Options options)
    : runner_(runner),
      app_(std::make_unique<SproutApp>(runner.Loop(), runner.Bridge(), std::move(options), this)) {
    app_->Start();
}

ModuleHost::~ModuleHost() = default;

void ModuleHost::Unload() {
    runner_.Loop().Post(lifetime_.Token(), [this] {
        if (!app_)
            return;
        app_.reset();
        engine::log::Info("Module unloaded");
    });
}

}  // namespace sprout
