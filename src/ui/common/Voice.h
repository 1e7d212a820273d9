// Voiced lines of the shell's screens, in the current game language: a clip address written with
// "{lang}" (sc, tw or en) is played on the panel's "Voice" audio source (a voice-channel source
// in the template, so the voice volume and switch reach it). A clip that cannot be loaded is
// logged with its address and the screen goes on silently.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/ui/Node.h"
#include "src/architecture/GameLanguage.h"

namespace sprout {

// "sc", "tw" or "en".
std::string_view VoiceLanguageCode(GameLanguage language);
// `pattern` with {lang} replaced for the current game language.
std::string VoiceAddress(std::string_view pattern);
// Plays the line on `panel`'s child "Voice"; replaces the line playing there, and the one still
// loading (only the latest line asked for is heard). Does nothing when the panel has no such
// child.
void PlayVoice(engine::ui::Node& panel, std::string_view pattern);

}  // namespace sprout
