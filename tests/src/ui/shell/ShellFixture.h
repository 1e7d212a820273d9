// The whole module on the build's real assets tree, headless: a manual-clock loop, an in-memory
// host and store, the null audio device (every clip started is recorded by address), the UI
// driver on the UI root, and a software renderer for screenshots of what a child sees.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TestLoop.h"
#include "engine/host/InMemoryHostBridge.h"
#include "engine/render/PngFile.h"
#include "engine/render/SoftwareTarget.h"
#include "engine/render/UiRenderer.h"
#include "engine/store/MemoryStore.h"
#include "engine/ui/ParticleEmitter.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiDriver.h"
#include "engine/ui/Utf8.h"
#include "src/app/SproutApp.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/models/IGameLevelModel.h"
#include "src/architecture/models/IUserModel.h"
#include "src/config/ConfigManager.h"
#include "src/ui/main/UIMainPanel.h"
#include "tests/support/TempFolder.h"

namespace sprout::test {

// A host language code and what it selects.
struct Language {
    const char* host;   // "hans", "hant", "en"
    const char* voice;  // the voices' folder: "sc", "tw", "en"
    const char* localization;
};
inline const Language kLanguages[] = {
    {"hans", "sc", "zh"}, {"hant", "tw", "zh-HK"}, {"en", "en", "en"}};

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameConfig::ResetForTests();
        ConfigManager::ResetForTests();
        MakeApp(std::make_unique<engine::MemoryStore>());
    }
    void TearDown() override {
        // A failed road is read from its log: the last lines go with the failure.
        if (HasFailure()) {
            const auto lines = log.Lines();
            for (std::size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i)
                std::cerr << "  log: " << lines[i].text << "\n";
            for (const auto& clip : played)
                std::cerr << "  played: " << clip << "\n";
        }
        app.reset();
        OrrinArchitecture::Reset();
    }

    // What a test adds to the app's options (a microphone, a game server).
    virtual void AddOptions(SproutApp::Options&) {}
    void MakeApp(std::unique_ptr<engine::KeyValueStore> store, std::filesystem::path assets = {}) {
        app.reset();
        SproutApp::Options options;
        options.assetsRoot = assets.empty() ? std::filesystem::path(SPROUT_ASSETS_DIR) : assets;
        options.store = std::move(store);
        AddOptions(options);
        app = std::make_unique<SproutApp>(loop.loop, host, std::move(options));
        app->Audio().GetMixer().AddPlayListener(
            played_, [this](const std::string& address, engine::audio::Channel) {
                played.push_back(address);
            });
        driver = std::make_unique<engine::ui::UiDriver>(app->Panels().Root());
        app->Start();
    }

    // The build's tree as links in a temporary folder, with the given files replaced by a text
    // or removed (nullptr), for broken or extra content.
    std::filesystem::path LinkedTree(
        std::initializer_list<std::pair<const char*, const char*>> changes) {
        namespace fs = std::filesystem;
        const fs::path root = folder.Path() / "assets";
        const fs::path source = SPROUT_ASSETS_DIR;
        for (const auto& entry : fs::recursive_directory_iterator(source)) {
            const fs::path to = root / fs::relative(entry.path(), source);
            if (entry.is_directory())
                fs::create_directories(to);
            else
                fs::create_symlink(entry.path(), to);
        }
        for (const auto& [address, text] : changes) {
            const fs::path file = root / fs::u8path(address);
            fs::remove(file);
            if (!text)
                continue;
            fs::create_directories(file.parent_path());
            std::ofstream(file) << text;
            EXPECT_TRUE(fs::exists(file)) << address;
        }
        return root;
    }
    // A new app on `assets` (the one made at set-up goes first).
    void RebuildOn(const std::filesystem::path& assets) {
        app.reset();
        OrrinArchitecture::Reset();
        MakeApp(std::make_unique<engine::MemoryStore>(), assets);
    }

    static std::string StartData(const std::string& lang, const std::string& nowcode = "",
                                 const std::string& id = "run-1") {
        nlohmann::ordered_json data = {{"id", id},
                                       {"code", ""},
                                       {"nowcode", nowcode},
                                       {"sex", 1},
                                       {"birthday", "2019-5-5"},
                                       {"userid", "u1"},
                                       {"firstname", "小"},
                                       {"lastname", "明"},
                                       {"lang", lang}};
        return nlohmann::ordered_json{{"code", "startdata"}, {"data", data}}.dump();
    }

    // Starts a test run and waits for the home panel.
    void StartRun(const std::string& lang, const std::string& nowcode = "") {
        host.Deliver("ReceiveFlutterData", StartData(lang, nowcode));
        ASSERT_TRUE(Until([&] { return Shown("UIHomePanel"); })) << "home";
    }

    // Home's start, then the language panel.
    void ToLanguagePanel() {
        driver->Click("Common/UIHomePanel/StartButton");
        ASSERT_TRUE(Until([&] { return Shown("UILevelLanguageSettingPanel"); }));
    }
    // The map shown with its six buttons.
    void WaitForMap() {
        ASSERT_TRUE(Until([&] {
            auto* map = app->Panels().GetPanel<UIMainPanel>();
            return map && Shown("UIMainPanel") && map->LevelButtons().size() == 6;
        })) << "map";
    }
    // From the home panel to the map as a child who has a role: home, language, map.
    void HomeToMap() {
        User().SkinId = 1;
        ToLanguagePanel();
        driver->Click("Common/UILevelLanguageSettingPanel/StartButton");
        WaitForMap();
    }

    template <class Pred>
    bool Until(Pred done, int frames = 1200) {
        return loop.StepUntil(done, frames);
    }
    // Registered, active and the loading panel not over it.
    bool Shown(const std::string& panel) const {
        auto* p = app->Panels().Get(panel);
        auto* loading = app->Panels().Get("LoadingPanel");
        return p && p->IsShown() && !(loading && loading->IsShown());
    }
    bool Played(const std::string& address) const {
        return std::find(played.begin(), played.end(), address) != played.end();
    }
    bool Logged(const std::string& part) const {
        for (const auto& line : log.Lines())
            if (line.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    void Click(const std::string& path) { driver->Click(path); }

    UserModelStorageData& User() {
        return OrrinArchitecture::Get<IUserModel>().UserModelStorageData();
    }
    GameLevelStorageData& Progress() {
        return OrrinArchitecture::Get<IGameLevelModel>().GameLevelStorageData();
    }

    // Draws the UI root as a 1920 × 1080 picture.
    engine::Texture Screenshot() {
        if (!target) {
            target = engine::render::SoftwareTarget::Create(1920, 1080);
            renderer = std::make_unique<engine::render::UiRenderer>(target->Renderer());
        }
        renderer->Draw(app->Panels().Root());
        return target->ReadPixels();
    }

    // Draws the screen, saves it as folder/name.png and checks what the captions and pictures
    // left on it: every caption drawn with the font's own glyphs, nothing outside the canvas.
    void CheckScreen(const std::filesystem::path& folder, const std::string& name) {
        SCOPED_TRACE(name);
        const engine::Texture shot = Screenshot();
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(engine::render::SavePng(shot, folder / (name + ".png")));

        std::map<const engine::ui::Node*, int> glyphs;
        for (const auto& c : renderer->LastFrame().Commands()) {
            if (c.node && c.node->GetComponent<engine::ui::ParticleEmitter>())
                continue;  // sparks may fly past the edge
            const bool inside = c.dest.x >= -1 && c.dest.y >= -1 && c.dest.x + c.dest.w <= 1921 &&
                                c.dest.y + c.dest.h <= 1081;
            EXPECT_TRUE(inside) << (c.node ? c.node->Path() : "?") << " at " << c.dest.x << ","
                                << c.dest.y << " " << c.dest.w << "x" << c.dest.h;
            if (c.glyphIndex >= 0 && c.color.a > 0 && c.dest.w > 0 && c.dest.h > 0)
                ++glyphs[c.node];
        }
        int captions = 0;
        app->Panels().Root().Walk(
            [&](engine::ui::Node& node) {
                auto* text = node.GetComponent<engine::ui::Text>();
                if (!text || !text->Enabled() || text->color.a == 0)
                    return;
                const std::string_view shown = text->VisibleText();
                int visible = 0;
                for (size_t at = 0; at < shown.size(); at = engine::ui::utf8::Next(shown, at))
                    visible += shown[at] != ' ';
                if (visible == 0)
                    return;
                ++captions;
                EXPECT_EQ(glyphs[&node], visible) << node.Path() << " \"" << text->Value() << "\"";
            },
            true);
        EXPECT_GT(captions, 0) << "a screen without a caption";
        for (const auto& line : log.Lines())
            EXPECT_EQ(line.text.find("has no glyph"), std::string::npos) << line.text;
    }

    sprout::testing::TempFolder folder;
    engine::log::ScopedLogCapture log;
    engine::TestLoop loop;
    engine::InMemoryHostBridge host;
    std::unique_ptr<SproutApp> app;
    std::unique_ptr<engine::ui::UiDriver> driver;
    std::vector<std::string> played;
    engine::Lifetime played_;
    std::unique_ptr<engine::render::SoftwareTarget> target;
    std::unique_ptr<engine::render::UiRenderer> renderer;
};

}  // namespace sprout::test
