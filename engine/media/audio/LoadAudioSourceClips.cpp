/*
 * Gives the AudioSources under a node the clips their addresses name. It collects the sources that
 * still lack one, awaits a single batch load, then matches the loaded clips to the sources by
 * address. Nodes may go away during the wait, so handles are kept across it and each component is
 * looked up again afterwards.
 */
#include "engine/media/audio/LoadAudioSourceClips.h"

#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/media/audio/AudioSource.h"

namespace engine::audio {

namespace {

// Active within the subtree: a template is built inactive and shown once it is whole.
bool ActiveUnder(const ui::Node& node, const ui::Node& root) {
    // The walk stops short of `root`, so root's own flag is not tested.
    for (const ui::Node* at = &node; at && at != &root; at = at->Parent()) {
        if (!at->ActiveSelf())
            return false;
    }
    return true;
}

}  // namespace

Task<int> LoadAudioSourceClips(ui::Node& root, AssetCatalogue& catalogue) {
    struct Pending {
        ui::NodeHandle node;
        std::string address;
    };
    std::vector<Pending> pending;
    std::vector<std::string> addresses;
    root.Walk([&](ui::Node& node) {
        auto* source = node.GetComponent<AudioSource>();
        if (source && !source->clipAddress.empty() && !source->Clip()) {
            pending.push_back({node.Handle(), source->clipAddress});
            // Two sources with the same address add it twice; both later find the same map entry.
            addresses.push_back(source->clipAddress);
        }
    });
    if (pending.empty())
        co_return 0;
    // One batch: the clips load side by side, and sources that play on awake start together.
    auto batch = catalogue.LoadBatch<AudioClip>(std::move(addresses));
    co_await batch.Wait();
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> loaded;
    for (auto& clip : batch.Assets())
        loaded[clip->address] = clip;
    // Starting waits until the loop is over, so no Play runs while clips are still being set.
    std::vector<AudioSource*> toPlay;
    int set = 0;
    for (Pending& p : pending) {
        ui::Node* node = p.node.Get();
        auto* source = node ? node->GetComponent<AudioSource>() : nullptr;
        if (!source || node->IsDestroyed())
            continue;
        auto it = loaded.find(p.address);
        if (it == loaded.end()) {
            log::Error("audio: the clip \"{}\" of \"{}\" did not load", p.address, node->Path());
            continue;
        }
        // A refused clip is neither counted nor played.
        if (!source->SetClip(it->second))
            continue;
        ++set;
        if (source->playOnAwake && source->Enabled() && ActiveUnder(source->Owner(), root))
            toPlay.push_back(source);
    }
    for (AudioSource* source : toPlay)
        source->Play();
    co_return set;
}

}  // namespace engine::audio
