// Resolves the clip addresses of every AudioSource in a subtree (templates name them, like
// sprites) through the asset catalogue, in one batch, then starts together those marked
// playOnAwake that are enabled and active within `root` (a template is built inactive). A clip
// that fails to load is logged with its address and that source stays without a clip; the
// others go on. The batch's references stay held
// (the catalogue's owner releases them, as with sprites). Sources whose node is destroyed meanwhile
// are skipped. Returns how many clips were set. Main thread.
#pragma once

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/Task.h"
#include "engine/ui/Node.h"

namespace engine::audio {

Task<int> LoadAudioSourceClips(ui::Node& root, AssetCatalogue& catalogue);

}  // namespace engine::audio
