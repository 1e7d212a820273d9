// The module's composition root: builds the engine services the module runs on (asset
// catalogue, panel manager, localisation, web client), installs them as the process's Platform,
// puts the application container on the given store, creates the start-up object and the game
// manager, and attaches them to the host bridge. The runner and the C ABI each make one; the
// headless tests make one on a manual-clock loop and an in-memory bridge.
//
// Main thread only. The loop and the bridge must outlive the app.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/FrameLoop.h"
#include "engine/host/HostBridge.h"
#include "engine/media/audio/AudioOutput.h"
#include "engine/media/audio/Microphone.h"
#include "engine/net/WebClient.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/CatalogueSpriteSource.h"
#include "engine/ui/CatalogueTemplateSource.h"
#include "engine/ui/Localization.h"
#include "engine/ui/PanelManager.h"
#include "engine/ui/PointerInput.h"
#include "src/app/First.h"
#include "src/app/GameManager.h"
#include "src/app/SproutSettings.h"
#include "src/architecture/Platform.h"
#include "src/audio/AudioController.h"
#include "src/ui/common/CoroutineController.h"
#include "src/ui/common/TouchFxController.h"
#include "src/ui/common/UIPanelController.h"

namespace sprout {

class SproutApp {
  public:
    struct Options {
        std::filesystem::path assetsRoot;
        std::unique_ptr<engine::KeyValueStore> store;  // the saved progress
        std::string apiBaseUrl = "http://127.0.0.1:8080";
        bool isDebug = false;
        // The sound device; null gives the null device (silent, mixed on the frame clock).
        std::unique_ptr<engine::audio::AudioOutput> audio;
        // Where spoken answers are recorded from; none gives every answer an empty text.
        std::unique_ptr<engine::audio::Microphone> microphone;
        // The speech service's client id and secret (secrets: masked in every log line).
        std::string speechApiKey;
        std::string speechSecretKey;
    };

    // Options from the installation's settings; opens the SQLite store in the data folder
    // (throws engine::StoreError naming the file when it cannot).
    static Options OptionsFrom(const SproutSettings& settings);

    SproutApp(engine::FrameLoop& loop, engine::HostBridge& host, Options options,
              ApplicationControl* control = nullptr);
    ~SproutApp();
    SproutApp(const SproutApp&) = delete;
    SproutApp& operator=(const SproutApp&) = delete;

    // The scene starts running: attach the bridge and announce the module.
    void Start();

    First& GetFirst() { return *first_; }
    engine::AssetCatalogue& Assets() { return assets_; }
    engine::ui::PanelManager& Panels() { return panels_; }
    engine::ui::Localization& Localization() { return localization_; }
    engine::audio::AudioOutput& Audio() { return *audio_; }
    // Where a front end delivers the pointer and the keyboard (the runner's window, the tests).
    engine::ui::PointerInput& Pointer() { return pointer_; }

  private:
    static engine::KeyValueStore& InstallStore(std::unique_ptr<engine::KeyValueStore> store);
    void LoadLocalization(const std::filesystem::path& folder);
    void BuildUiRoot(bool isDebug);
    engine::Task<void> LoadUiRootArt();
    void RegisterMediaComponents(const std::filesystem::path& assetsRoot);

    // First: sources and streams of every panel play on its mixer until they go.
    std::unique_ptr<engine::audio::AudioOutput> audio_;
    engine::AssetCatalogue assets_;
    engine::ui::CatalogueTemplateSource templates_;
    engine::ui::CatalogueSpriteSource sprites_;
    engine::ui::Localization localization_;  // before the panels: their texts follow it
    engine::ui::PanelManager panels_;
    engine::ui::PointerInput pointer_{panels_.Root()};
    engine::WebClient web_;
    ScopedPlatform platform_;
    // The scene's controllers, after the platform and the models they use.
    UIPanelController panelController_{panels_};
    CoroutineController coroutines_;
    TouchFxController touchFx_{panels_, pointer_};
    std::unique_ptr<AudioController> audioController_;
    engine::Lifetime lifetime_;
    std::unique_ptr<engine::audio::Microphone> microphone_;
    std::unique_ptr<First> first_;
    std::unique_ptr<GameManager> gameManager_;
};

}  // namespace sprout
