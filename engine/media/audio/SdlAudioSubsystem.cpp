/*
 * Pairs one SDL_InitSubSystem with one SDL_QuitSubSystem, skipping the quit when the start failed,
 * so SDL's count of holders stays balanced.
 */
#include "engine/media/audio/SdlAudioSubsystem.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace engine::audio {

SdlAudioSubsystem::SdlAudioSubsystem() {
    ok_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!ok_)
        log::Warning("audio: SDL has no audio driver: {}", SDL_GetError());
}

SdlAudioSubsystem::~SdlAudioSubsystem() {
    if (ok_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace engine::audio
