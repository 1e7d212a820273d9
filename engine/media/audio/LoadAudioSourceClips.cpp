#include "engine/media/audio/LoadAudioSourceClips.h"

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/media/audio/AudioSource.h"

namespace engine::audio {

Task<int> LoadAudioSourceClips(ui::Node& root, AssetCatalogue& catalogue) {
    struct Pending {
        ui::NodeHandle node;
        std::string address;
    };
    std::vector<Pending> pending;
    root.Walk([&](ui::Node& node) {
        auto* source = node.GetComponent<AudioSource>();
        if (source && !source->clipAddress.empty() && !source->Clip())
            pending.push_back({node.Handle(), source->clipAddress});
    });
    int set = 0;
    for (Pending& p : pending) {
        std::shared_ptr<const AudioClip> clip;
        try {
            clip = co_await catalogue.Load<AudioClip>(p.address);
        } catch (const std::exception& e) {
            log::Error("audio: clip not loaded: {}", e.what());
            continue;
        }
        ui::Node* node = p.node.Get();
        auto* source = node ? node->GetComponent<AudioSource>() : nullptr;
        if (!source || node->IsDestroyed())
            continue;
        if (!source->SetClip(std::move(clip)))
            continue;
        ++set;
        if (source->playOnAwake && source->IsActiveAndEnabled())
            source->Play();
    }
    co_return set;
}

}  // namespace engine::audio
