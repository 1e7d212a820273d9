/*
 * Speaks a list of digits as a chain of clips. PlayAudio loads the clips if that has not happened
 * yet, then StartPlay and Play hand control back and forth, one digit per round, until the index
 * reaches the end of the list. The final callback sets a flag that lets the waiting PlayAudio
 * finish. Loaded clips are sorted by name into one array per language, with the digit as the
 * index.
 */
#include "src/ui/levels/level_1_1/UILevel_1_1_PlayAudio.h"

#include <spdlog/fmt/fmt.h>

#include "engine/core/Awaiters.h"
#include "engine/core/Log.h"
#include "engine/core/MessageBroker.h"
#include "engine/ui/Node.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/Platform.h"
#include "src/architecture/messages/LoadingPanelProgress.h"
#include "src/ui/toolkit/Utils.h"

namespace sprout {

// The keys must match the names of the loaded clips, so they follow the file names built in
// Addresses: "7" is cn, "en_7" is en and "tw_7" is tw, all with index 7.
UILevel_1_1_PlayAudio::UILevel_1_1_PlayAudio(engine::ui::Node& owner) : Component(owner) {
    for (int d = 0; d < 10; ++d) {
        nameToType[std::to_string(d)] = {"cn", d};
        nameToType["en_" + std::to_string(d)] = {"en", d};
        nameToType["tw_" + std::to_string(d)] = {"tw", d};
    }
}

std::vector<std::string> UILevel_1_1_PlayAudio::Addresses() {
    std::vector<std::string> list;
    for (int d = 0; d < 10; ++d) {
        list.push_back(fmt::format("{}{}.mp3", kFolder, d));
        list.push_back(fmt::format("{}en_{}.mp3", kFolder, d));
        list.push_back(fmt::format("{}tw_{}.mp3", kFolder, d));
    }
    return list;
}

engine::Task<void> UILevel_1_1_PlayAudio::PreloadAb() {
    const auto addresses = Addresses();
    // Loading fills the upper half of the progress range: p = 0.5 is published as 0.75.
    const auto clips = co_await Utils::PreloadAbObj<engine::AudioClip>(addresses, [](float p) {
        engine::MessageBroker::Default().Publish(LoadingPanelProgress{p * 0.5f + 0.5f});
    });
    for (const auto& clip : clips) {
        const auto found = nameToType.find(clip->name);
        if (found == nameToType.end())
            continue;
        auto& slot = found->second.type == "cn"   ? cnAudios
                     : found->second.type == "en" ? enAudios
                                                  : twAudios;
        slot[static_cast<std::size_t>(found->second.idx)] = clip;
    }
    if (clips.size() != addresses.size())
        engine::log::Error("Level 1001: {} of the 30 digit clips loaded", clips.size());
    // Set even when clips are missing, so PlayAudio does not load again; a missing digit stays a
    // null slot.
    isPreloadAb = true;
}

engine::Task<void> UILevel_1_1_PlayAudio::PlayAudio(std::vector<int> digits) {
    if (!isPreloadAb)
        co_await PreloadAb();
    // Shared between the callback and the wait, so the flag lives as long as either still holds
    // it.
    auto done = std::make_shared<bool>(false);
    StartPlay(std::move(digits), 0, [done] { *done = true; });
    co_await engine::WaitUntil([done] { return *done; });
}

void UILevel_1_1_PlayAudio::StartPlay(std::vector<int> digits, std::size_t index,
                                      std::function<void()> done) {
    // An empty list also ends here, calling done at once without playing.
    if (index >= digits.size()) {
        done();
        return;
    }
    const auto& clips = GameConfig::GameLanguage == GameLanguage::ZH_HK ? twAudios
                        : GameConfig::GameLanguage == GameLanguage::EN  ? enAudios
                                                                        : cnAudios;
    const int digit = digits[index];
    // A digit outside 0 to 9 becomes a null clip, which Play passes over without sound.
    auto clip = digit >= 0 && digit < 10 ? clips[static_cast<std::size_t>(digit)] : nullptr;
    Play(std::move(clip), [this, digits, index, done] {
        StartPlay(digits, index + 1, done);
    }).Forget(Owner().Life());
}

engine::audio::AudioSource* UILevel_1_1_PlayAudio::Source() {
    if (!source_)
        source_ = Owner().GetComponent<engine::audio::AudioSource>();
    return source_;
}

engine::Task<void> UILevel_1_1_PlayAudio::Play(std::shared_ptr<const engine::AudioClip> clip,
                                               std::function<void()> then) {
    // Stays 0 without a clip or an audio source; then() still runs, so the chain moves on and
    // PlayAudio can complete.
    double length = 0;
    if (clip && Source()) {
        Source()->Stop();
        Source()->SetClip(clip);
        Source()->Play();
        length = clip->Length();
    }
    co_await engine::Delay(length);
    then();
}

}  // namespace sprout
