#include "src/app/SproutApp.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"
#include "engine/ui/Button.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/OrrinArchitecture.h"

namespace sprout {

SproutApp::Options SproutApp::OptionsFrom(const SproutSettings& settings) {
    Options options;
    options.assetsRoot = settings.assetsRoot;
    options.store = engine::SqliteStore::Open(settings.dataFolder / "sprout.db");
    options.apiBaseUrl = settings.apiBaseUrl;
    options.isDebug = settings.isDebug;
    return options;
}

engine::KeyValueStore& SproutApp::InstallStore(std::unique_ptr<engine::KeyValueStore> store) {
    OrrinArchitecture::Reset(std::move(store));
    return OrrinArchitecture::Interface().Store();
}

SproutApp::SproutApp(engine::FrameLoop& loop, engine::HostBridge& host, Options options,
                     ApplicationControl* control)
    : assets_(options.assetsRoot, loop),
      templates_(assets_),
      sprites_(assets_),
      panels_(templates_, &sprites_),
      web_(loop),
      platform_(Platform{&loop, &assets_, &panels_, &localization_, &host, &web_,
                         &InstallStore(std::move(options.store))}) {
    GameConfig::ApiBaseUrl = options.apiBaseUrl;
    GameConfig::IsDebug = options.isDebug;
    LoadLocalization(options.assetsRoot / "Localization");
    BuildUiRoot(options.isDebug);
    // The start-up object binds the UI root's debug buttons: the root must be complete first.
    first_ = std::make_unique<First>();
    gameManager_ = std::make_unique<GameManager>(host, *first_, loop, control);
    engine::log::Info("Sprout module ready (assets: {})", options.assetsRoot.string());
}

SproutApp::~SproutApp() {
    panels_.CloseAllPanels();
}

void SproutApp::Start() {
    gameManager_->Attach();
    first_->Start();
}

void SproutApp::LoadLocalization(const std::filesystem::path& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".json")
            files.push_back(entry.path());
    }
    if (error)
        engine::log::Warning("No localisation folder {}: {}", folder.string(), error.message());
    std::sort(files.begin(), files.end());  // later files win: keep the order stable
    for (const auto& file : files)
        localization_.LoadFile(file);
}

void SproutApp::BuildUiRoot(bool isDebug) {
    // Objects of the UI root that several screens address by name.
    auto& root = panels_.Root();
    root.AddChild("BackAppButton").AddComponent<engine::ui::Button>();
    root.AddChild("LoadingMask");
    for (const char* name : {"TestStartBtn", "TestRemoveAllBtn"}) {
        auto& button = root.AddChild(name);
        button.AddComponent<engine::ui::Button>();
        button.SetActive(isDebug);
    }
}

}  // namespace sprout
