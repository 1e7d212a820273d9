// The digit prompts of the auditory level: one clip per digit in each of the three languages,
// loaded on first use and kept for the element's life, played one after another on the audio
// source of the same node. The language is read per digit. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/core/Task.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/ui/Component.h"

namespace sprout {

class UILevel_1_1_PlayAudio final : public engine::ui::Component {
  public:
    static constexpr std::string_view kComponentName = "UILevel_1_1_PlayAudio";
    static constexpr std::string_view kFolder = "Assets/ProjectAssets/Audios/AudioAb/Level_1_1/";

    struct audioType {
        std::string type;  // "cn", "en" or "tw"
        int idx = 0;
    };
    using Clips = std::array<std::shared_ptr<const engine::AudioClip>, 10>;

    explicit UILevel_1_1_PlayAudio(engine::ui::Node& owner);

    // Completes one clip length after the last digit's clip started.
    engine::Task<void> PlayAudio(std::vector<int> digits);
    engine::Task<void> PreloadAb();
    void StartPlay(std::vector<int> digits, std::size_t index, std::function<void()> done);

    bool IsPreloaded() const { return isPreloadAb; }
    // The 30 addresses in load order: for each digit its Mandarin, English and Cantonese clip.
    static std::vector<std::string> Addresses();

  private:
    engine::Task<void> Play(std::shared_ptr<const engine::AudioClip> clip,
                            std::function<void()> then);
    engine::audio::AudioSource* Source();

    Clips cnAudios;
    Clips twAudios;
    Clips enAudios;
    bool isPreloadAb = false;
    std::map<std::string, audioType> nameToType;
    engine::audio::AudioSource* source_ = nullptr;
};

}  // namespace sprout
