/*
 * Settles the kind of recording backend at the moment of the call, from whether one setting is
 * empty, and hands the caller sole ownership of it.
 */
#include "engine/media/audio/MicrophoneFactory.h"

#include "engine/core/Log.h"
#include "engine/media/audio/SdlMicrophone.h"
#include "engine/media/audio/WavMicrophone.h"

namespace engine::audio {

std::unique_ptr<Microphone> OpenMicrophone(const Settings& settings, FrameLoop& loop) {
    std::string file = settings.GetString("microphoneWavFile");
    if (!file.empty()) {
        log::Info("microphone: microphoneWavFile is set; recordings hear {}", file);
        return std::make_unique<WavMicrophone>(loop, file);
    }
    return std::make_unique<SdlMicrophone>(loop);
}

}  // namespace engine::audio
