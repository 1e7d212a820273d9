// A level played through the whole module: the shell fixture, plus stepping through the stories
// and guides a level opens (as a child taps through them) and reading what the host received.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/store/MemoryStore.h"
#include "src/ui/guide/UILevel_GuidePanel.h"
#include "src/ui/guide/UILevel_Guide_DialogBox.h"
#include "src/ui/story/UIDialoguePanel.h"
#include "tests/src/ui/shell/ShellFixture.h"

namespace sprout::test {

class LevelTest : public ShellTest {
  protected:
    // From a test run's start to the level the host named (a child who has a role: by default
    // the first look of the sex the start data gives).
    void OpenHostLevel(const std::string& lang, const std::string& nowcode,
                       std::optional<PlayerSexType> sex = {}, int skin = 1) {
        StartRun(lang, nowcode);
        if (sex)
            User().PlayerSex = *sex;
        HomeToMapStart(skin);
    }
    void HomeToMapStart(int skin = 1) {
        User().SkinId = skin;
        ToLanguagePanel();
        driver->Click("Common/UILevelLanguageSettingPanel/StartButton");
    }
    // The module on a store the test keeps, so that Restart() can bring it back on its records.
    void MakeAppOnKeptStore() {
        auto store = std::make_unique<engine::MemoryStore>();
        kept_ = store.get();
        MakeApp(std::move(store));
    }
    // The module goes and comes back on the same records, as when its process ends; the host's
    // messages and the log start empty.
    void Restart() {
        auto carried = std::make_unique<engine::MemoryStore>(*kept_);
        kept_ = carried.get();
        app.reset();
        OrrinArchitecture::Reset();
        GameConfig::ResetForTests();
        ConfigManager::ResetForTests();
        MakeApp(std::move(carried));
        host.ClearSent();
        log.Clear();
    }
    // Taps on through every dialogue and guide dialog until none is open, or until `stopWhen`
    // holds (then true). False when one never ends, or a guide waits for the level (a point or
    // wait step).
    bool TapThroughStories(int frames = 6000, const std::function<bool()>& stopWhen = {}) {
        // A story's end may open the next one a little later (its template loads on a worker):
        // done once nothing has been open for a while of wall time too.
        using Clock = std::chrono::steady_clock;
        int quietFrames = 0;
        Clock::time_point quietSince = Clock::now();
        for (int frame = 0; frame < frames; ++frame) {
            if (stopWhen && stopWhen())
                return true;
            auto* dialogue = app->Panels().GetPanel<UIDialoguePanel>();
            auto* guide = app->Panels().GetPanel<UILevel_GuidePanel>();
            if (dialogue || guide) {
                quietFrames = 0;
                quietSince = Clock::now();
            } else if (++quietFrames > 10 &&
                       Clock::now() - quietSince > std::chrono::milliseconds(50)) {
                return true;
            }
            if (!dialogue && guide && guide->CurrentRow().Id != 0 &&
                guide->CurrentRow().GuideAction != "Dialog")
                return false;
            if (frame % 10 == 0) {
                if (dialogue && dialogue->Ready())
                    dialogue->TouchNextLine();
                else if (guide && guide->DialogBox->Owner().ActiveSelf())
                    guide->DialogBox->NextLine();
            }
            loop.Step(0.05);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return false;
    }
    // The data of every "answer" the host received, parsed.
    std::vector<nlohmann::ordered_json> Answers() const {
        std::vector<nlohmann::ordered_json> answers;
        for (const auto& line : host.Sent()) {
            const auto envelope = nlohmann::ordered_json::parse(line);
            if (envelope.value("code", "") == "answer")
                answers.push_back(
                    nlohmann::ordered_json::parse(envelope["data"].get<std::string>()));
        }
        return answers;
    }
    bool SentCode(const std::string& code) const {
        for (const auto& line : host.Sent())
            if (nlohmann::ordered_json::parse(line).value("code", "") == code)
                return true;
        return false;
    }

  private:
    engine::MemoryStore* kept_ = nullptr;
};

}  // namespace sprout::test
