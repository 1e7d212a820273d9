// The audio controller with the real mixer, catalogue and settings model: channel volumes and
// switches reaching scene audio items and the controller's own sources, registration, sound
// effects on one-shot nodes, and the encouragement voice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "src/audio/SoundAudioNames.h"
#include "tests/src/audio/AudioRig.h"

namespace sprout::test {
namespace {

using engine::audio::Channel;
using Property = engine::Observable<float>& (ISettingModel::*)();

const std::string kTick(SoundAudioNames::CountdownAudio);
const std::string kProgress(SoundAudioNames::ProgressAddAudio);

std::string TipAddress(GameLanguage language, int index) {
    return SoundAudioNames::QuestionPassTip.at(language)[index];
}

using AudioControllerTest = AudioRig;

TEST_F(AudioControllerTest, ItemsPlayAtTheirAuthoredVolumeTimesTheirChannelVolume) {
    struct Case {
        const char* name;
        AudioItemType type;
        Property property;
        float authored, setting, expected;
    };
    const Case cases[] = {
        {"music", AudioItemType::BGM, &ISettingModel::BGMVolume, 0.8f, 0.6f, 0.48f},
        {"sound", AudioItemType::SOUND, &ISettingModel::SoundVolume, 0.5f, 0.4f, 0.2f},
        {"voice", AudioItemType::VOICE, &ISettingModel::VoiceVolume, 1.0f, 0.25f, 0.25f},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& before = AddItem(c.type, c.authored, std::string(c.name) + "Before");
        (Settings().*c.property)().Set(c.setting);
        auto& after = AddItem(c.type, c.authored, std::string(c.name) + "After");
        EXPECT_FLOAT_EQ(SourceOf(before).Volume(), c.expected) << "re-applied on a change";
        EXPECT_FLOAT_EQ(SourceOf(after).Volume(), c.expected) << "given on registering";
        // The authored volume must stay apart from the scaled one, because a change scales it
        // afresh. Were 0.48 stored here, a later setting of 0.5 would give 0.24 instead of 0.4.
        EXPECT_FLOAT_EQ(before.normalSourceVolume, c.authored);
        EXPECT_EQ(SourceOf(after).Channel(), ToChannel(c.type));
    }
    // Each change reached only its own channel.
    EXPECT_FLOAT_EQ(SourceOf(*root.Find("soundBefore")->GetComponent<SceneAudioItem>()).Volume(),
                    0.2f);
}

// The factor of one half applies on top of the setting: 0.5 at the default setting, which
// therefore counts as 1, and 0.6 x 0.5 = 0.3 after the change.
TEST_F(AudioControllerTest, TheOwnMusicSourcePlaysAtHalfTheMusicVolume) {
    auto& controller = Start();
    EXPECT_FLOAT_EQ(controller.BgmAudioSource().Volume(), 0.5f);
    EXPECT_TRUE(controller.BgmAudioSource().Loop());
    Settings().BGMVolume().Set(0.6f);
    EXPECT_FLOAT_EQ(controller.BgmAudioSource().Volume(), 0.3f);
}

TEST_F(AudioControllerTest, AMusicItemIsHeardAtItsScaledVolume) {
    Start();
    auto& item = AddItem(AudioItemType::BGM, 0.8f);
    Settings().BGMVolume().Set(0.6f);
    // A constant level makes the mixed sample predictable whatever the position: 0.5 times the
    // gain 0.8 x 0.6 = 0.48 is 0.24. The sample checked lies past the first kPerFrame samples,
    // hence the two steps.
    auto clip = engine::audio::test::ConstantClip(engine::audio::test::NullRig::kRate, 48000, 0.5f);
    ASSERT_TRUE(SourceOf(item).SetClip(clip));
    ASSERT_TRUE(SourceOf(item).Play());
    Step(2);
    EXPECT_NEAR(rig_.at(engine::audio::test::NullRig::kPerFrame + 10, 0), 0.5f * 0.48f, 1e-5);
}

TEST_F(AudioControllerTest, VolumesAndSwitchesStoredBeforeTheStartApplyAtOnce) {
    // The store is filled before Start(), which builds the settings model on it. The switch is
    // kept as an integer, where 0 reads as off. Voice has no stored switch and must come up
    // unmuted, at 0.8 x 0.5 = 0.4.
    store_.SetFloat("BgmVolume", 0.6f);
    store_.SetFloat("VoiceVolume", 0.5f);
    store_.SetInt("BgmSwitch", 0);
    auto& controller = Start();
    auto& voice = AddItem(AudioItemType::VOICE, 0.8f);
    EXPECT_FLOAT_EQ(controller.BgmAudioSource().Volume(), 0.3f);
    EXPECT_TRUE(controller.BgmAudioSource().Mute());
    EXPECT_FLOAT_EQ(SourceOf(voice).Volume(), 0.4f);
    EXPECT_FALSE(SourceOf(voice).Mute());
}

TEST_F(AudioControllerTest, ASwitchMutesItsOwnChannelOnly) {
    struct Case {
        const char* name;
        engine::Observable<bool>& (ISettingModel::*property)();
        AudioItemType muted;
    };
    const Case cases[] = {
        {"sound", &ISettingModel::SoundSwitch, AudioItemType::SOUND},
        {"music", &ISettingModel::BGMSwitch, AudioItemType::BGM},
        {"voice", &ISettingModel::VoiceSwitch, AudioItemType::VOICE},
    };
    auto& controller = Start();
    auto& sound = AddItem(AudioItemType::SOUND, 1, "Sound");
    auto& music = AddItem(AudioItemType::BGM, 1, "Music");
    auto& voice = AddItem(AudioItemType::VOICE, 1, "Voice");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (Settings().*c.property)().Set(false);
        EXPECT_EQ(SourceOf(sound).Mute(), c.muted == AudioItemType::SOUND);
        EXPECT_EQ(SourceOf(music).Mute(), c.muted == AudioItemType::BGM);
        EXPECT_EQ(SourceOf(voice).Mute(), c.muted == AudioItemType::VOICE);
        // The controller's own music source follows the music switch along with the registered
        // music items. The tip source isn't muted by any of the switches, not even the sound one;
        // with sound off a tip isn't started at all, as the next test checks.
        EXPECT_EQ(controller.BgmAudioSource().Mute(), c.muted == AudioItemType::BGM);
        EXPECT_FALSE(controller.QuestionPassTipAudioSource().Mute());
        (Settings().*c.property)().Set(true);
        EXPECT_FALSE(SourceOf(sound).Mute() || SourceOf(music).Mute() || SourceOf(voice).Mute());
        EXPECT_FALSE(controller.BgmAudioSource().Mute());
    }
}

TEST_F(AudioControllerTest, SoundSwitchOffPlaysNoSoundOrTipWhileMusicAndVoicePlayOn) {
    WriteClip(kTick);
    WriteClip(TipAddress(GameLanguage::ZH, 0));
    auto& controller = Start();
    auto& music = AddItem(AudioItemType::BGM, 1, "Music");
    auto& voice = AddItem(AudioItemType::VOICE, 1, "Voice");
    auto clip = engine::audio::test::ConstantClip(engine::audio::test::NullRig::kRate, 4800, 0.1f);
    clip->address = "Assets/story.mp3";
    // Both once while on, so that when off nothing waits on a load that could hide a play.
    controller.PlaySound(kTick, 1);
    controller.PlayQuestionPassTip(1);
    ASSERT_TRUE(StepUntil([&] { return played.size() == 2; }));
    // Sixty frames of 1/60 s make one second, enough for both half-second clips to end and the
    // one-shot node to go. The zero nodes and the silent tip source checked at the end then tell
    // about the requests made while the switch is off.
    Step(60);
    played.clear();
    Settings().SoundSwitch().Set(false);
    controller.PlaySound(kTick, 1);
    controller.PlayQuestionPassTip(1);
    for (auto* item : {&music, &voice}) {
        ASSERT_TRUE(SourceOf(*item).SetClip(clip));
        ASSERT_TRUE(SourceOf(*item).Play());
    }
    Step(10);
    EXPECT_EQ(played,
              (std::vector<std::string>{"Assets/story.mp3 music", "Assets/story.mp3 voice"}));
    EXPECT_EQ(OneShotNodes(), 0);
    EXPECT_FALSE(controller.QuestionPassTipAudioSource().IsPlaying());
}

TEST_F(AudioControllerTest, RegisteringTwiceLeavesOneEntry) {
    auto& controller = Start();
    auto& item = AddItem(AudioItemType::SOUND, 0.5f);  // registered on creation
    controller.AddSoundAudioSource(item, AudioItemType::SOUND);
    // A single removal has to undo both registrations. With an entry left over, the setting of 0.2
    // would bring the source to 0.5 x 0.2 = 0.1; without one it keeps the 0.5 it had at the
    // default setting.
    controller.DelSoundAudioSource(item, AudioItemType::SOUND);
    Settings().SoundVolume().Set(0.2f);
    EXPECT_FLOAT_EQ(SourceOf(item).Volume(), 0.5f) << "a second entry was left behind";
}

TEST_F(AudioControllerTest, AnItemRegisteredWhileItsSwitchIsOffStartsMuted) {
    Start();
    Settings().VoiceSwitch().Set(false);
    auto& voice = AddItem(AudioItemType::VOICE, 1, "Voice");
    auto& sound = AddItem(AudioItemType::SOUND, 1, "Sound");
    EXPECT_TRUE(SourceOf(voice).Mute());
    EXPECT_FALSE(SourceOf(sound).Mute());
    Settings().VoiceSwitch().Set(true);
    EXPECT_FALSE(SourceOf(voice).Mute());
}

TEST_F(AudioControllerTest, ItemsComeAndGoWithTheirNodesAndUnknownTypesAreIgnored) {
    auto& controller = Start();
    auto& gone = AddItem(AudioItemType::BGM, 1, "Gone");
    auto& kept = AddItem(AudioItemType::BGM, 1, "Kept");
    gone.Owner().Destroy();
    Settings().BGMVolume().Set(0.5f);  // must not reach the destroyed item
    EXPECT_FLOAT_EQ(SourceOf(kept).Volume(), 0.5f);

    auto& odd = AddItem(AudioItemType::SOUND, 1, "Odd");
    // The item is taken out first, since it registered itself on creation. If the value 7, outside
    // the three known types, were then filed under sound, the setting of 0.3 would lower the
    // volume from 1.0.
    controller.DelSoundAudioSource(odd, AudioItemType::SOUND);
    controller.AddSoundAudioSource(odd, static_cast<AudioItemType>(7));
    Settings().SoundVolume().Set(0.3f);
    EXPECT_FLOAT_EQ(SourceOf(odd).Volume(), 1.0f);
}

TEST_F(AudioControllerTest, WithoutAControllerItemsKeepTheirVolumeAndTheSettingsAreOnlySaved) {
    auto& before = AddItem(AudioItemType::BGM, 0.8f, "Before");
    EXPECT_FLOAT_EQ(SourceOf(before).Volume(), 0.8f);
    Start();
    EXPECT_TRUE(AudioController::HasInstance());
    // Stop() destroys the controller but leaves the settings model, so the change below is still
    // written to the store while no item volume follows it.
    Stop();
    EXPECT_FALSE(AudioController::HasInstance());
    EXPECT_THROW(AudioController::Instance(), std::logic_error);
    auto& after = AddItem(AudioItemType::BGM, 0.8f, "After");
    Settings().BGMVolume().Set(0.5f);  // the detached controller is not called
    EXPECT_FLOAT_EQ(store_.GetFloat("BgmVolume"), 0.5f);
    EXPECT_FLOAT_EQ(SourceOf(after).Volume(), 0.8f);
    after.Owner().Destroy();
}

TEST_F(AudioControllerTest, ASecondControllerIsRefused) {
    auto& first = Start();
    EXPECT_THROW({ AudioController second(rig_.weak(), Settings(), root); }, std::logic_error);
    EXPECT_EQ(&AudioController::Instance(), &first);
}

TEST_F(AudioControllerTest, PlaySoundPlaysEachEffectOnceOnItsOwnNode) {
    // Long enough that the first node is still there when the second clip has loaded, however
    // slowly the workers decode on a busy machine.
    WriteClip(kTick, 3.0);
    WriteClip(kProgress, 2.5);
    auto& controller = Start();
    Settings().SoundVolume().Set(0.5f);
    controller.PlaySound(kTick, 1);
    controller.PlaySound(kProgress, 0.3f);
    // Loads may finish in either order, so the volumes and records are compared unordered. The
    // expected volumes are 1 x 0.5 = 0.5 and 0.3 x 0.5 = 0.15.
    ASSERT_TRUE(StepUntil([&] { return played.size() == 2; }));
    EXPECT_EQ(OneShotNodes(), 2);
    std::vector<float> volumes;
    for (size_t i = 0; i < root.ChildCount(); ++i)
        volumes.push_back(root.Child(i).GetComponent<engine::audio::AudioSource>()->Volume());
    EXPECT_THAT(volumes, ::testing::UnorderedElementsAre(0.5f, ::testing::FloatEq(0.15f)));
    EXPECT_THAT(played, ::testing::UnorderedElementsAre(kTick + " sound", kProgress + " sound"));
    EXPECT_TRUE(StepUntil([&] { return OneShotNodes() == 0; }));
}

TEST_F(AudioControllerTest, SoundsHoldNoCatalogueReferencesAndPlayAfterItsTeardown) {
    WriteClip(kTick, 0.15);
    auto& controller = Start();
    controller.PlaySound(kTick, 1);
    ASSERT_TRUE(StepUntil([&] { return played.size() == 1; }));
    // The controller gives its catalogue reference back once the clip has loaded and started. It
    // can still play the clip afterwards, which is why ReleaseAll() doesn't make the next call
    // load again; no frame is stepped before the count is read.
    EXPECT_TRUE(assets_.CachedOperations().empty());
    assets_.ReleaseAll();
    controller.PlaySound(kTick, 1);  // loaded already: starts at once
    EXPECT_EQ(played.size(), 2u);
}

TEST_F(AudioControllerTest, AnUnloadableSoundLogsItsAddressAndPlaysNothing) {
    const std::string missing = "Assets/ProjectAssets/Audios/AudioAb/无.mp3";
    const std::string broken = "Assets/ProjectAssets/Audios/AudioAb/坏.mp3";
    // The file exists but its 3000 equal bytes aren't audio, so it fails on decoding where the
    // other address fails on reading. Both ways must end in the same message.
    folder_.Write(broken, std::string(3000, '\x33'));
    auto& controller = Start();
    engine::log::ScopedLogCapture logs;
    controller.PlaySound(missing, 1);
    controller.PlaySound(broken, 1);
    ASSERT_TRUE(StepUntil([&] { return logs.Count("没有这个音频 ") == 2; }));
    for (const auto& address : {missing, broken}) {
        bool logged = false;
        for (const auto& line : logs.Lines())
            logged |= line.text == "没有这个音频 " + address;
        EXPECT_TRUE(logged) << address;
    }
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(OneShotNodes(), 0);
}

TEST_F(AudioControllerTest, AOneShotNodeGoesAfterTheClipLengthTimesTheTimeScale) {
    struct Case {
        double timeScale, seconds;
    };
    // The clip lasts 0.5 s, and the node lives for 0.5 s times the scale in real time: 1.0 s at a
    // scale of 2. The scale counts as at least 0.01, so both 0 and 0.005 give 0.5 x 0.01 = 0.005 s
    // rather than removal at once.
    const Case cases[] = {{1, 0.5}, {0, 0.005}, {0.005, 0.005}, {2, 1.0}};
    auto& controller = Start();
    auto clip = engine::audio::test::ConstantClip(engine::audio::test::NullRig::kRate, 24000, 0.1f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeScale);
        Loop().SetTimeScale(c.timeScale);
        ASSERT_TRUE(controller.PlayClipAtPoint(clip, 0.7f));
        auto* node = root.Find("One shot audio");
        ASSERT_NE(node, nullptr);
        EXPECT_FLOAT_EQ(node->GetComponent<engine::audio::AudioSource>()->Volume(), 0.7f);
        const double start = Loop().RealtimeSinceStartup();
        // Steps of 1 ms bracket the moment of removal: the node must still be there about 2 ms
        // before it is due, and four more steps carry the clock about 2 ms past it.
        while (Loop().RealtimeSinceStartup() < start + c.seconds - 0.002)
            Step(1, 0.001);
        EXPECT_EQ(OneShotNodes(), 1);
        Step(4, 0.001);
        EXPECT_EQ(OneShotNodes(), 0);
    }
}

TEST_F(AudioControllerTest, TheTipIsTheChosenClipOfTheCurrentLanguage) {
    struct Case {
        GameLanguage language;
        int index;
        const char* file;
    };
    const Case cases[] = {
        {GameLanguage::ZH, 0, "Encourage_sc_0.mp3"},
        {GameLanguage::ZH_HK, 2, "Encourage_tw_2.mp3"},
        {GameLanguage::EN, 1, "Encourage_en_1.mp3"},
    };
    auto& controller = Start();
    Settings().SoundVolume().Set(0.5f);
    for (const Case& c : cases) {
        const std::string address = std::string(SoundAudioNames::EncourageFolder) + c.file;
        SCOPED_TRACE(address);
        WriteClip(address, 0.2);
        // The language is a global read when the tip is asked for, so it can change between cases
        // under one controller; the rig's destructor resets it.
        GameConfig::GameLanguage = c.language;
        nextIndex = c.index;
        played.clear();
        controller.PlayQuestionPassTip(0.8f);
        ASSERT_TRUE(StepUntil([&] { return !played.empty(); }));
        EXPECT_EQ(offeredCount, 3);
        EXPECT_EQ(played, std::vector<std::string>{address + " sound"});
        EXPECT_FLOAT_EQ(controller.QuestionPassTipAudioSource().Volume(), 0.4f);
        // 20 frames are a third of a second, longer than the 0.2 s clip. A tip still playing would
        // make the controller drop the next case's request.
        Step(20);  // ends
    }
}

TEST_F(AudioControllerTest, ATipNeverOverlapsAnother) {
    WriteClip(TipAddress(GameLanguage::ZH, 0), 0.5);
    WriteClip(TipAddress(GameLanguage::ZH, 1), 0.5);
    auto& controller = Start();
    controller.PlayQuestionPassTip(1);
    nextIndex = 1;
    controller.PlayQuestionPassTip(1);  // the first is still loading
    ASSERT_TRUE(StepUntil([&] { return !played.empty(); }));
    controller.PlayQuestionPassTip(1);  // the first is playing
    // 20 frames, about 0.33 s, leave the 0.5 s clip still playing while a stray second tip would
    // have time to show. The next 20 bring the total to about 0.67 s, past its end.
    Step(20);
    EXPECT_EQ(played, std::vector<std::string>{TipAddress(GameLanguage::ZH, 0) + " sound"});
    Step(20);  // the first has ended
    controller.PlayQuestionPassTip(1);
    ASSERT_TRUE(StepUntil([&] { return played.size() == 2; }));
    EXPECT_EQ(played.back(), TipAddress(GameLanguage::ZH, 1) + " sound");
}

TEST_F(AudioControllerTest, AMissingTipEndsOnlyThatRequest) {
    WriteClip(TipAddress(GameLanguage::EN, 2), 0.2);
    GameConfig::GameLanguage = GameLanguage::EN;
    auto& controller = Start();
    engine::log::ScopedLogCapture logs;
    nextIndex = 0;  // not written
    controller.PlayQuestionPassTip(1);
    nextIndex = 2;
    // Ignored while the missing one loads; taken once it has failed.
    ASSERT_TRUE(StepUntil([&] {
        // The request is repeated on every step, because one made during a load is dropped and not
        // queued. Once the missing tip has failed, the next request is taken, and those after it
        // are dropped while it loads, which leaves exactly one record.
        controller.PlayQuestionPassTip(1);
        return !played.empty();
    }));
    EXPECT_EQ(played, std::vector<std::string>{TipAddress(GameLanguage::EN, 2) + " sound"});
    // Unlike PlaySound, a tip that can't be loaded doesn't log this message.
    EXPECT_EQ(logs.Count("没有这个音频"), 0u);
}

}  // namespace
}  // namespace sprout::test
