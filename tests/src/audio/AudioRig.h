// One scene for the audio tests: the real mixer on the recording null device and a frame loop on
// a manual clock, an asset catalogue over a temporary folder of real WAV files (at .mp3
// addresses: the decoder goes by the bytes), the real settings model on an in-memory store, a UI
// root for the one-shot nodes, and a controller with a chosen random index. Every clip started
// on the mixer is recorded as "address channel".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetCatalogue.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/store/MemoryStore.h"
#include "engine/ui/Node.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/Platform.h"
#include "src/architecture/models/ISettingModel.h"
#include "src/audio/AudioController.h"
#include "src/audio/SceneAudioItem.h"
#include "tests/engine/media/audio/AudioTestKit.h"

namespace sprout::test {

class AudioRig : public ::testing::Test {
  protected:
    static constexpr int kClipRate = 22050;

    AudioRig() {
        rig_.mixer().AddPlayListener(
            listening_, [this](const std::string& address, engine::audio::Channel channel) {
                played.push_back(address + " " + std::string(engine::audio::ChannelName(channel)));
            });
    }
    ~AudioRig() override { GameConfig::ResetForTests(); }

    // A clip of `seconds` at a constant level, as a WAV file at `address`.
    void WriteClip(const std::string& address, double seconds = 0.5, float level = 0.5f) {
        auto frames = static_cast<std::int64_t>(seconds * kClipRate);
        folder_.Write(address, engine::audio::test::Wav16(
                                   *engine::audio::test::ConstantClip(kClipRate, frames, level)));
    }

    // Start() builds the container on store_ (the real settings model) and the controller.
    ISettingModel& Settings() { return architecture_->GetModel<ISettingModel>(); }
    AudioController& Start() {
        architecture_ = std::make_unique<OrrinArchitecture>(store_);
        controller_ =
            std::make_unique<AudioController>(rig_.weak(), Settings(), root, [this](int count) {
                offeredCount = count;
                return nextIndex;
            });
        return *controller_;
    }
    void Stop() { controller_.reset(); }

    // A node with an AudioSource authored at `volume` and a SceneAudioItem of `type` on it.
    SceneAudioItem& AddItem(AudioItemType type, float volume, const std::string& name = "Item") {
        auto& node = root.AddChild(name);
        auto& source = node.AddComponent<engine::audio::AudioSource>(rig_.weak());
        source.SetVolume(volume);
        return node.AddComponent<SceneAudioItem>(type);
    }
    static engine::audio::AudioSource& SourceOf(const SceneAudioItem& item) {
        return *item.Owner().GetComponent<engine::audio::AudioSource>();
    }

    void Step(int frames = 1, double seconds = 1.0 / 60) { rig_.t.Steps(frames, seconds); }
    // Steps until `done`, giving the catalogue's worker wall time to decode.
    template <class Pred>
    bool StepUntil(Pred done) {
        return rig_.t.StepUntil(done, 2000);
    }
    engine::FrameLoop& Loop() { return rig_.t.loop; }

    int OneShotNodes() const {
        int count = 0;
        for (size_t i = 0; i < root.ChildCount(); ++i)
            count += root.Child(i).Name() == "One shot audio" && !root.Child(i).IsDestroyed();
        return count;
    }

    // Declared in the order they must be made; destroyed the other way round.
    engine::audio::test::NullRig rig_;
    engine::Lifetime listening_;
    sprout::testing::TempFolder folder_;
    engine::AssetCatalogue assets_{folder_.Path(), rig_.t.loop};
    ScopedPlatform platform_{Platform{&rig_.t.loop, &assets_}};
    engine::MemoryStore store_;
    std::unique_ptr<OrrinArchitecture> architecture_;
    engine::ui::Node root{"Root"};
    std::unique_ptr<AudioController> controller_;  // goes before the items and the model

    std::vector<std::string> played;
    int nextIndex = 0;
    int offeredCount = 0;
};

}  // namespace sprout::test
