// The engine services the module reaches from static code (the asset loader, the configuration
// loader, the start-up object), as a game engine makes them reachable process-wide. The app's
// composition root owns the services and installs one Platform for as long as they live; tests
// install theirs with ScopedPlatform. Pointers are non-owning and may be null for services a test
// does not need; Require* throws std::logic_error naming the missing service.
//
// Main thread only.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {
class FrameLoop;
class AssetCatalogue;
class HostBridge;
class WebClient;
class KeyValueStore;
namespace ui {
class PanelManager;
class Localization;
}  // namespace ui
}  // namespace engine

namespace sprout {

struct Platform {
    engine::FrameLoop* loop = nullptr;
    engine::AssetCatalogue* assets = nullptr;
    engine::ui::PanelManager* panels = nullptr;
    engine::ui::Localization* localization = nullptr;
    engine::HostBridge* host = nullptr;
    engine::WebClient* web = nullptr;
    engine::KeyValueStore* store = nullptr;

    // The installed platform; throws when none is installed.
    static Platform& Current() {
        if (!installed)
            throw std::logic_error("no platform is installed");
        return *installed;
    }
    static bool IsInstalled() { return installed != nullptr; }

    engine::AssetCatalogue& Assets() const { return Require(assets, "asset catalogue"); }
    engine::ui::PanelManager& Panels() const { return Require(panels, "panel manager"); }
    engine::ui::Localization& Localization() const { return Require(localization, "localization"); }
    engine::HostBridge& Host() const { return Require(host, "host bridge"); }
    engine::WebClient& Web() const { return Require(web, "web client"); }
    engine::FrameLoop& Loop() const { return Require(loop, "frame loop"); }
    engine::KeyValueStore& Store() const { return Require(store, "key-value store"); }

  private:
    friend class ScopedPlatform;
    template <class T>
    static T& Require(T* service, const char* what) {
        if (!service)
            throw std::logic_error(std::string("the platform has no ") + what);
        return *service;
    }
    static inline Platform* installed = nullptr;
};

// Installs a platform for its own lifetime and restores the previous one after.
class ScopedPlatform {
  public:
    explicit ScopedPlatform(Platform platform)
        : platform_(platform), previous_(Platform::installed) {
        Platform::installed = &platform_;
    }
    ~ScopedPlatform() { Platform::installed = previous_; }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;
    Platform& Get() { return platform_; }

  private:
    Platform platform_;
    Platform* previous_;
};

}  // namespace sprout
