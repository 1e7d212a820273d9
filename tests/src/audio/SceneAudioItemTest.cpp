// Scene audio items from templates and clones: the reader's fields and faults, the authored
// volume taken from the template's AudioSource, and clones that register as themselves.
#include <gtest/gtest.h>

#include "engine/media/audio/AudioSourceReader.h"
#include "engine/ui/PrefabError.h"
#include "engine/ui/PrefabInstantiator.h"
#include "tests/src/audio/AudioRig.h"

namespace sprout::test {
namespace {

using Json = nlohmann::ordered_json;

using SceneAudioItemTest = AudioRig;

// A panel whose "Music" child has `components`.
engine::ui::Node& Instantiate(engine::ui::Node& parent, std::weak_ptr<engine::audio::Mixer> mixer,
                              const std::string& components) {
    engine::ui::PrefabInstantiator instantiator;
    engine::audio::RegisterAudioSourceReader(instantiator, mixer);
    RegisterSceneAudioItemReader(instantiator);
    // The components are pasted in as JSON text, so they must form a complete array with its own
    // brackets. They belong to the panel's first child, which is why errors point below
    // /children/0/components/.
    return instantiator.Instantiate(
        Json::parse(R"({"name": "Panel", "children": [{"name": "Music", "components": )" +
                    components + "}]}"),
        parent, "Panel");
}

TEST_F(SceneAudioItemTest, TemplatesNameTheChannelByNameOrNumber) {
    // The raw strings keep their quotes, so "sound" reaches the reader as a JSON string and 0 as a
    // number; both forms must give the same type.
    const std::pair<const char*, AudioItemType> cases[] = {
        {R"("sound")", AudioItemType::SOUND},
        {R"("music")", AudioItemType::BGM},
        {R"("voice")", AudioItemType::VOICE},
        {"0", AudioItemType::SOUND},
        {"1", AudioItemType::BGM},
        {"2", AudioItemType::VOICE},
    };
    Start();
    // Only the music setting is moved away from its default, so an item put on the wrong channel
    // shows in its volume: 0.8 x 0.5 = 0.4 for music, 0.8 for the others.
    Settings().BGMVolume().Set(0.5f);
    for (const auto& [audioType, type] : cases) {
        SCOPED_TRACE(audioType);
        auto& panel = Instantiate(root, rig_.weak(),
                                  R"([{"type": "AudioSource", "volume": 0.8},
                                      {"type": "SceneAudioItem", "audioType": )" +
                                      std::string(audioType) + "}]");
        auto* item = panel.Find("Music")->GetComponent<SceneAudioItem>();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->audioType, type);
        EXPECT_FLOAT_EQ(item->normalSourceVolume, 0.8f);
        EXPECT_EQ(SourceOf(*item).Channel(), ToChannel(type));
        EXPECT_FLOAT_EQ(SourceOf(*item).Volume(), type == AudioItemType::BGM ? 0.4f : 0.8f);
        panel.Destroy();
    }
}

TEST_F(SceneAudioItemTest, BadTemplatesAreReportedWithTheirPlace) {
    // 3 is the first number past the known types 0 to 2. The last case has both components but in
    // the wrong order: the item needs an AudioSource already on the node, since its authored
    // volume comes from there.
    const std::pair<const char*, const char*> cases[] = {
        {R"([{"type": "AudioSource"}, {"type": "SceneAudioItem"}])", "audioType: required"},
        {R"([{"type": "AudioSource"}, {"type": "SceneAudioItem", "audioType": "drums"}])",
         "audioType: expected"},
        {R"([{"type": "AudioSource"}, {"type": "SceneAudioItem", "audioType": 3}])",
         "audioType: expected"},
        {R"([{"type": "AudioSource"}, {"type": "SceneAudioItem", "audioType": 1, "loud": 1}])",
         "unknown field \"loud\""},
        {R"([{"type": "SceneAudioItem", "audioType": 1}, {"type": "AudioSource"}])",
         "needs an AudioSource on the same node, listed before it"},
    };
    for (const auto& [components, message] : cases) {
        SCOPED_TRACE(components);
        // Caught by hand instead of with EXPECT_THROW, as both the message and the place are
        // checked.
        try {
            Instantiate(root, rig_.weak(), components);
            ADD_FAILURE() << "no error";
        } catch (const engine::ui::PrefabError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.Where()).find("/children/0/components/"), std::string::npos);
        }
    }
    // A failed template must leave nothing of the half-built panel under the parent.
    EXPECT_EQ(root.ChildCount(), 0u);
}

TEST_F(SceneAudioItemTest, AClonedItemKeepsTheAuthoredVolumeAndRegistersItself) {
    Start();
    Settings().BGMVolume().Set(0.5f);
    Settings().BGMSwitch().Set(false);
    auto& original = AddItem(AudioItemType::BGM, 0.8f, "Music");
    ASSERT_FLOAT_EQ(SourceOf(original).Volume(), 0.4f);
    // The original registered muted, with its source at 0.4. The switch comes back on before the
    // cloning, so the clone must be unmuted, and its authored volume must be the item's own 0.8,
    // not the source's current value.
    Settings().BGMSwitch().Set(true);

    auto& copy = root.AddChild(original.Owner().Clone());
    auto* cloned = copy.GetComponent<SceneAudioItem>();
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->audioType, AudioItemType::BGM);
    EXPECT_FLOAT_EQ(cloned->normalSourceVolume, 0.8f) << "not the scaled 0.4";
    EXPECT_FLOAT_EQ(SourceOf(*cloned).Volume(), 0.4f);
    EXPECT_FALSE(SourceOf(*cloned).Mute());

    // At the full setting the clone returns to 0.8; had it taken 0.4 as authored, it would stay at
    // 0.4.
    Settings().BGMVolume().Set(1.0f);
    EXPECT_FLOAT_EQ(SourceOf(*cloned).Volume(), 0.8f);
    copy.Destroy();
    Settings().BGMVolume().Set(0.25f);  // reaches the original only
    EXPECT_FLOAT_EQ(SourceOf(original).Volume(), 0.2f);
}

}  // namespace
}  // namespace sprout::test
