#include "src/ui/common/Voice.h"

#include <cstdint>
#include <exception>
#include <memory>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/Log.h"
#include "engine/core/Task.h"
#include "engine/media/audio/AudioSource.h"
#include "engine/ui/Component.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/Platform.h"

namespace sprout {

namespace {

// Which line a voice source was last asked for: a line whose clip arrives after a later one was
// asked for is dropped, so the child hears only the latest (a language just chosen).
class VoiceLine final : public engine::ui::Component {
  public:
    using Component::Component;
    std::uint64_t latest = 0;
};

engine::Task<void> LoadAndPlay(engine::audio::AudioSource& source, VoiceLine& line,
                               std::uint64_t asked, std::string address) {
    std::shared_ptr<const engine::AudioClip> clip;
    try {
        clip = co_await Platform::Current().Assets().Load<engine::AudioClip>(address);
    } catch (const std::exception& e) {
        engine::log::Warning("Voice {} not played: {}", address, e.what());
        co_return;
    }
    if (line.latest != asked)
        co_return;
    source.SetClip(std::move(clip));
    source.Play();
}

}  // namespace

std::string_view VoiceLanguageCode(GameLanguage language) {
    switch (language) {
        case GameLanguage::ZH_HK:
            return "tw";
        case GameLanguage::EN:
            return "en";
        case GameLanguage::ZH:
        default:
            return "sc";
    }
}

std::string VoiceAddress(std::string_view pattern) {
    std::string address(pattern);
    if (auto at = address.find("{lang}"); at != std::string::npos)
        address.replace(at, 6, VoiceLanguageCode(GameConfig::GameLanguage));
    return address;
}

void PlayVoice(engine::ui::Node& panel, std::string_view pattern) {
    engine::ui::Node* node = panel.Find("Voice");
    auto* source = node ? node->GetComponent<engine::audio::AudioSource>() : nullptr;
    if (!source)
        return;
    source->Stop();
    auto* line = node->GetComponent<VoiceLine>();
    if (!line)
        line = &node->AddComponent<VoiceLine>();
    // Ends with the voice's node: a panel that closes while the clip loads plays nothing.
    LoadAndPlay(*source, *line, ++line->latest, VoiceAddress(pattern)).Forget(node->Life());
}

}  // namespace sprout
