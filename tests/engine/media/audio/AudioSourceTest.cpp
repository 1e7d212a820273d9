// The AudioSource component: read from templates, clips resolved through the asset catalogue
// (real WAV and MP3 files, and broken ones), played on its mixer, silenced with its node.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/media/audio/AudioSourceReader.h"
#include "engine/media/audio/LoadAudioSourceClips.h"
#include "engine/ui/Node.h"
#include "engine/ui/PrefabError.h"
#include "tests/engine/media/audio/AudioTestKit.h"

namespace engine::audio::test {
namespace {

using Json = nlohmann::ordered_json;
using ui::Node;

constexpr int kPerFrame = NullRig::kPerFrame;

// Wraps the component array in a node "Voice" under "Panel", which is why the tests look up
// "Voice" and why errors point at /children/0/components/0. The reader has to be registered before
// Build, or the "AudioSource" type would be unknown.
std::unique_ptr<Node> Build(NullRig& rig, const std::string& components) {
    ui::PrefabInstantiator instantiator;
    RegisterAudioSourceReader(instantiator, rig.weak());
    return instantiator.Build(
        Json::parse(R"({"name": "Panel", "children": [{"name": "Voice", "components": )" +
                    components + "}]}"),
        "Panel");
}

TEST(AudioSourceComponent, TemplatesSetItsFields) {
    NullRig rig;
    // The values differ from the defaults checked below, so a field that was not read would show.
    auto root = Build(rig, R"([{"type": "AudioSource", "clip": "Assets/a.wav", "channel": "voice",
        "volume": 0.25, "mute": true, "loop": true, "playOnAwake": true, "enabled": false}])");
    auto* source = root->Find("Voice")->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->clipAddress, "Assets/a.wav");
    EXPECT_EQ(source->Channel(), Channel::Voice);
    EXPECT_FLOAT_EQ(source->Volume(), 0.25f);
    EXPECT_TRUE(source->Mute());
    EXPECT_TRUE(source->Loop());
    EXPECT_TRUE(source->playOnAwake);
    EXPECT_FALSE(source->Enabled());

    // A channel may also be given by number, and 1 is Music. The fields left out must get their
    // defaults.
    auto defaults = Build(rig, R"([{"type": "AudioSource", "channel": 1}])");
    auto* plain = defaults->Find("Voice")->GetComponent<AudioSource>();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Channel(), Channel::Music);
    EXPECT_FLOAT_EQ(plain->Volume(), 1);
    // One check for four defaults: not muted, not looping, not played on awake, and enabled.
    EXPECT_FALSE(plain->Mute() || plain->Loop() || plain->playOnAwake || !plain->Enabled());
    EXPECT_TRUE(plain->clipAddress.empty());
}

TEST(AudioSourceComponent, BadTemplateFieldsAreReportedWithTheirPlace) {
    // Pairs a component with the start of its message. They cover unknown names, numbers out of
    // range, wrong types and a field that does not exist.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "AudioSource", "channel": "drums"})", "channel: expected"},
        {R"({"type": "AudioSource", "channel": 3})", "channel: expected"},
        {R"({"type": "AudioSource", "volume": 1.5})", "volume: expected a number from 0 to 1"},
        {R"({"type": "AudioSource", "volume": "loud"})", "volume: expected"},
        {R"({"type": "AudioSource", "loop": 1})", "loop: expected a boolean"},
        {R"({"type": "AudioSource", "clip": 7})", "clip: expected an asset address"},
        {R"({"type": "AudioSource", "pitch": 2})", "unknown field \"pitch\""},
    };
    NullRig rig;
    for (const auto& [component, message] : cases) {
        SCOPED_TRACE(component);
        try {
            Build(rig, std::string("[") + component + "]");
            // Reached only when Build did not throw. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ui::PrefabError& e) {
            // The place is a path through the template, down to the component's index in its
            // array.
            EXPECT_EQ(e.Where(), "/children/0/components/0");
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(AudioSourceComponent, ClipsComeFromTheCatalogueAndBrokenOnesAreLogged) {
    TempFolder folder;
    folder.Write("Assets/voice.wav", Wav16(*SineClip(22050, 1, 11025, 440, 0.5f)));
    // The encoder may not be available. The flag then lowers the expected count and skips the MP3
    // checks instead of failing the test.
    bool haveMp3 = EncodeSineMp3(folder.Path() / "Assets/music.mp3", 0.5, 44100, 2);
    folder.Write("Assets/broken.mp3", std::string(4000, '\x33'));
    folder.Write("Assets/broken.wav", "RIFF\x20\0\0\0WAVEfmt \x10\0\0\0\x01\0");
    NullRig rig;
    AssetCatalogue catalogue(folder.Path(), rig.t.loop);
    auto root = Build(rig, R"([{"type": "AudioSource", "clip": "Assets/voice.wav",
                                "channel": "voice", "playOnAwake": true}])");
    // Node names are the file names (a path would read as nested nodes).
    const char* others[] = {"music.mp3", "broken.mp3", "broken.wav", "missing.wav"};
    for (const char* name : others) {
        auto& node = root->AddChild(name);
        auto& source = node.AddComponent<AudioSource>(rig.weak(), Channel::Music);
        // Only the address is set here; the clip itself stays empty until the loader has resolved
        // it.
        source.clipAddress = std::string("Assets/") + name;
    }
    log::ScopedLogCapture logs;
    // Runs the loading to its end on the test loop and gives the number of sources that received a
    // clip.
    int set = rig.t.Run(LoadAudioSourceClips(*root, catalogue));
    // The WAV, plus the MP3 if it could be encoded. The three bad addresses do not count, and they
    // do not stop the others from loading.
    EXPECT_EQ(set, haveMp3 ? 2 : 1);
    for (const char* broken : {"broken.mp3", "broken.wav", "missing.wav"}) {
        EXPECT_TRUE(logs.Contains(std::string("Assets/") + broken)) << broken;
        // A failed load leaves the source without a clip, and the log names the address.
        EXPECT_EQ(root->Find(broken)->GetComponent<AudioSource>()->Clip(), nullptr);
    }
    auto* voice = root->Find("Voice")->GetComponent<AudioSource>();
    ASSERT_TRUE(voice->Clip());
    // Nothing here calls Play on this source; loading its clip is what starts it.
    EXPECT_TRUE(voice->IsPlaying()) << "playOnAwake";
    if (haveMp3) {
        auto* music = root->Find("music.mp3")->GetComponent<AudioSource>();
        ASSERT_TRUE(music->Clip());
        EXPECT_NEAR(music->Clip()->Length(), 0.5, 0.01);
        // Has its clip but not playOnAwake, so it waits for an explicit Play.
        EXPECT_FALSE(music->IsPlaying());
        // The decoded MP3 converted to the mixer's rate and played to its end.
        int ends = 0;
        music->OnEnd([&] { ++ends; });
        ASSERT_TRUE(music->Play());
        // Half a second is about 30 frames; 40 leave room for a slightly longer decoded clip and
        // for the end event, which must come exactly once.
        rig.Step(40);
        EXPECT_EQ(ends, 1);
    }
    EXPECT_GT(rig.Peak(0, rig.rendered()), 0.4f);
}

TEST(AudioSourceComponent, ADestroyedNodeSilencesItsSourceWithoutAnEndEvent) {
    NullRig rig;
    Node root("Root");
    Node& holder = root.AddChild("Holder");
    auto& source = holder.AddComponent<AudioSource>(rig.weak(), Channel::Voice);
    ASSERT_TRUE(source.SetClip(ConstantClip(48000, 48000, 0.5f)));
    bool ended = false;
    source.OnEnd([&] { ended = true; });
    ASSERT_TRUE(source.Play());
    rig.Step(2);
    holder.Destroy();
    rig.Step(2);
    // First sample of the second frame, rendered before the node was destroyed: the source was
    // audible.
    EXPECT_NEAR(rig.at(kPerFrame, 0), 0.5f, 1e-6);
    // Covers exactly the two frames stepped after Destroy. The peak must be zero, so there is no
    // tail either.
    EXPECT_EQ(rig.Peak(2 * kPerFrame, 4 * kPerFrame), 0.0f);
    EXPECT_EQ(rig.mixer().ActiveVoices(), 0);
    // Goes past the clip's full second. If the voice were still running unheard, its end event
    // would arrive in these frames.
    rig.Step(60);
    EXPECT_FALSE(ended);

    // While its destruction is deferred (during a walk), Play is refused with a log line.
    Node& other = root.AddChild("Other");
    auto& late = other.AddComponent<AudioSource>(rig.weak());
    ASSERT_TRUE(late.SetClip(ConstantClip(48000, 100, 0.5f)));
    log::ScopedLogCapture logs;
    // Starts as true, so the false expected below also proves that the walk reached the node and
    // Play was called.
    bool played = true;
    root.Walk([&](Node& node) {
        if (&node == &other) {
            // During a walk the node is only marked for destruction, so late is still a valid
            // reference on the next line. It must not be used once the walk is over.
            other.Destroy();
            played = late.Play();
        }
    });
    EXPECT_FALSE(played);
    EXPECT_TRUE(
        logs.Contains("Play on the audio source of \"Root/Other\", which is being "
                      "destroyed"));
    // The refused Play must not leave a voice behind in the mixer.
    EXPECT_EQ(rig.mixer().ActiveVoices(), 0);
}

TEST(AudioSourceComponent, AClonedNodeCarriesItsSourceSettings) {
    NullRig rig;
    Node root("Root");
    Node& original = root.AddChild("Music");
    auto& source = original.AddComponent<AudioSource>(rig.weak(), Channel::Music);
    auto clip = ConstantClip(48000, 4800, 0.25f);
    ASSERT_TRUE(source.SetClip(clip));
    source.SetLoop(true);
    source.SetVolume(0.5f);
    source.clipAddress = "Assets/m.mp3";
    source.playOnAwake = true;
    // The copy is not attached to a parent; it is owned by this variable and can play all the
    // same.
    auto copy = original.Clone();
    auto* cloned = copy->GetComponent<AudioSource>();
    ASSERT_NE(cloned, nullptr);
    // Compares pointers: the clone shares the clip instead of copying its samples.
    EXPECT_EQ(cloned->Clip(), clip);
    EXPECT_EQ(cloned->Channel(), Channel::Music);
    EXPECT_TRUE(cloned->Loop());
    EXPECT_FLOAT_EQ(cloned->Volume(), 0.5f);
    EXPECT_EQ(cloned->clipAddress, "Assets/m.mp3");
    EXPECT_TRUE(cloned->playOnAwake);
    ASSERT_TRUE(cloned->Play());
    rig.Step();
    // The clip's level times the cloned volume, 0.25 * 0.5 = 0.125. The original was not started,
    // so the sound is the clone's alone.
    EXPECT_NEAR(rig.at(10, 0), 0.125f, 1e-6);
}

}  // namespace
}  // namespace engine::audio::test
