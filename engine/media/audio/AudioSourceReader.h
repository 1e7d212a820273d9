// The prefab reader of the "AudioSource" component type, registered on an instantiator with the
// mixer its sources play on. Fields (all optional):
//   clip        asset address of the clip ("" = none), resolved by LoadAudioSourceClips
//   channel     "sound", "music" or "voice", or 0, 1, 2 (default "sound")
//   volume      0..1 (default 1)
//   mute, loop, playOnAwake, enabled   booleans (false, false, false, true)
// An unknown field or a wrong value throws, which the instantiator reports with its place.
#pragma once

#include <memory>

#include "engine/media/audio/Mixer.h"
#include "engine/ui/PrefabInstantiator.h"

namespace engine::audio {

void RegisterAudioSourceReader(ui::PrefabInstantiator& instantiator, std::weak_ptr<Mixer> mixer);

}  // namespace engine::audio
