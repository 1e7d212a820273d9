// The settings pop-up over the map and the language choice, on the whole module: the controls
// show what is stored, a change is stored and heard at once, and a language change reaches every
// text on screen.
#include "engine/media/audio/AudioSource.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "src/architecture/models/ISettingModel.h"
#include "src/audio/AudioController.h"
#include "src/ui/main/UIMainPanel.h"
#include "tests/src/ui/shell/ShellFixture.h"

namespace sprout::test {
namespace {

// Works the controls of the settings pop-up and the language panel and compares them with the
// setting model, the store, the audio sources and the texts on screen. The pop-up opens from a
// button on the map, so OpenMap comes before OpenSettings, and SliderAt and ToggleAt work only
// while the pop-up is open. The last test sends taps by position during loading to show that
// covered buttons stay out of reach.
constexpr const char* kSettings = "Common/UISettingPanel/Board/";

class SettingsTest : public ShellTest {
  protected:
    void OpenMap() {
        StartRun("hans");
        HomeToMap();
    }
    void OpenSettings() {
        Click("Common/UIMainPanel/SettingButton");
        ASSERT_TRUE(Until([&] { return Shown("UISettingPanel"); }));
    }
    ISettingModel& Model() { return OrrinArchitecture::Get<ISettingModel>(); }
    // The path is relative to the pop-up's board, as in Music/MusicSlider.
    float SliderAt(const std::string& path) {
        return driver->Require(kSettings + path).GetComponent<engine::ui::Slider>()->Value();
    }
    bool ToggleAt(const std::string& path) {
        return driver->Require(kSettings + path).GetComponent<engine::ui::Toggle>()->IsOn();
    }
};

TEST_F(SettingsTest, TheControlsShowTheStoredValuesAndAChangeIsStoredAndHeardAtOnce) {
    OpenMap();
    // Changed before the pop-up opens, so the controls can show these values only by reading the
    // model.
    Model().SoundVolume().Set(0.7f);
    Model().VoiceSwitch().Set(false);
    OpenSettings();
    EXPECT_FLOAT_EQ(SliderAt("Music/MusicSlider"), Model().BGMVolume().Get());
    EXPECT_FLOAT_EQ(SliderAt("Sound/SoundSlider"), 0.7f);
    EXPECT_FALSE(ToggleAt("Voice/VoiceToggle"));
    EXPECT_TRUE(ToggleAt("Music/MusicToggle"));
    EXPECT_FLOAT_EQ(Model().SoundVolume().Get(), 0.7f) << "opening changes nothing";

    driver->MoveSlider(std::string(kSettings) + "Music/MusicSlider", 0.4f);
    EXPECT_FLOAT_EQ(Model().BGMVolume().Get(), 0.4f);
    // The fallback of -1 lies outside the volume range, so a value that was never written cannot
    // pass for 0.4.
    EXPECT_FLOAT_EQ(OrrinArchitecture::Interface().Store().GetFloat("BgmVolume", -1), 0.4f);
    // The controller's own source ends at half the setting, 0.4 giving 0.2, while the map's source
    // below scales by its own factor to 0.32.
    EXPECT_FLOAT_EQ(AudioController::Instance().BgmAudioSource().Volume(), 0.2f);
    auto* music =
        driver->Require("Common/UIMainPanel/BGM").GetComponent<engine::audio::AudioSource>();
    EXPECT_FLOAT_EQ(music->Volume(), 0.8f * 0.4f) << "the map music at its authored 0.8 × 0.4";

    driver->SetToggle(std::string(kSettings) + "Music/MusicToggle", false);
    EXPECT_FALSE(Model().BGMSwitch().Get());
    // The switch acts through mute, on a source that is already playing, so switching it on again
    // needs no new start.
    EXPECT_TRUE(music->Mute());
    driver->SetToggle(std::string(kSettings) + "Music/MusicToggle", true);
    EXPECT_FALSE(music->Mute());

    // The pop-up covers the door; closing it brings the door back.
    EXPECT_FALSE(driver->IsActive("BackAppButton"));
    Click(std::string(kSettings) + "BackButton");
    EXPECT_FALSE(app->Panels().Get("UISettingPanel"));
    EXPECT_TRUE(driver->IsActive("BackAppButton"));
}

TEST_F(SettingsTest, ChoosingALanguageChangesEveryTextOnScreenAndTheVoices) {
    OpenMap();
    OpenSettings();
    driver->SetToggle(std::string(kSettings) + "Languages/EnglishToggle", true);
    EXPECT_EQ(app->Localization().CurrentLanguage(), "en");
    // The language is held both as a localization code and as an enum; one change has to move the
    // two together.
    EXPECT_EQ(GameConfig::GameLanguage, GameLanguage::EN);
    EXPECT_TRUE(ToggleAt("Languages/EnglishToggle"));
    // The toggles exclude one another: choosing English switches Chinese off without a separate
    // tap.
    EXPECT_FALSE(ToggleAt("Languages/ChineseToggle"));
    EXPECT_EQ(driver->ReadText(std::string(kSettings) + "Title"), "Settings");
    // The map stays open under the pop-up, so its captions must change too, without being opened
    // again.
    auto& map = *app->Panels().GetPanel<UIMainPanel>();
    EXPECT_EQ(map.LevelButtons()[0]->levelName->Value(), "Listen & Remember");

    // A second change, away from a language that was itself just chosen, shows that the switch
    // works more than once.
    driver->SetToggle(std::string(kSettings) + "Languages/ChineseHKToggle", true);
    EXPECT_EQ(GameConfig::GameLanguage, GameLanguage::ZH_HK);
    EXPECT_EQ(driver->ReadText(std::string(kSettings) + "Title"), "設定");
    EXPECT_FALSE(ToggleAt("Languages/EnglishToggle"));
}

TEST_F(SettingsTest, TheLanguageChoiceVoicesItsPromptInTheLanguageJustChosen) {
    StartRun("hans");
    ToLanguagePanel();
    // The panel's own prompt first (its report may come a few frames after it starts).
    ASSERT_TRUE(
        Until([&] { return Played("Assets/ProjectAssets/Audio/Voice/sc/Language_Prompt.mp3"); }));
    // Cleared only after the panel's own prompt has been reported; a late report would otherwise
    // land in the list that is compared below.
    played.clear();
    driver->SetToggle("Common/UILevelLanguageSettingPanel/Languages/EnglishToggle", true);
    ASSERT_TRUE(Until([&] { return !played.empty(); }));
    // More frames after the first clip, so that a second prompt would show up in the list before
    // it is compared as a whole.
    loop.Steps(10);
    EXPECT_EQ(played,
              std::vector<std::string>{"Assets/ProjectAssets/Audio/Voice/en/Language_Prompt.mp3"})
        << "once, in English only";
    EXPECT_EQ(driver->ReadText("Common/UILevelLanguageSettingPanel/Title"), "Pick a language");
    EXPECT_EQ(driver->ReadText("Common/UIHomePanel/StartButton/Label"), "Start") << "under it too";
}

TEST_F(SettingsTest, TapsOnTheScreenBelowTheLoadingBarDoNothing) {
    StartRun("hans");
    ToLanguagePanel();
    Click("Common/UILevelLanguageSettingPanel/StartButton");
    // The taps have to wait for the loading panel; sent earlier, they would not test what it
    // covers.
    ASSERT_TRUE(Until([&] {
        auto* loading = app->Panels().Get("LoadingPanel");
        return loading && loading->IsShown();
    }));
    // Where the home panel's start button is, under the loading panel: a child's taps.
    const engine::ui::Vec2 start =
        driver->Require("Common/UIHomePanel/StartButton").WorldRect().Center();
    for (int tap = 0; tap < 3; ++tap) {
        // Sent to a position and not to a named button, so whatever lies on top at that point
        // receives the tap. Down and up make one tap, and the step after them lets its effects
        // run.
        app->Pointer().Handle({engine::ui::PointerEvent::Type::Down, start, {}});
        app->Pointer().Handle({engine::ui::PointerEvent::Type::Up, start, {}});
        loop.Step();
    }
    ASSERT_TRUE(Until([&] { return Shown("UIRoleSelectionPanel"); }));
    // Had a tap reached the start button underneath, the language panel would be open again by
    // now.
    EXPECT_FALSE(app->Panels().Get("UILevelLanguageSettingPanel")) << "not opened again";
    EXPECT_FALSE(app->Panels().Get("UIHomePanel"));
}

}  // namespace
}  // namespace sprout::test
