// Picks the microphone from the settings: microphoneWavFile set → a WavMicrophone playing that
// file (a relative path is taken from the working folder); otherwise the device's microphone
// through SDL2 (opened only when a recording starts). Main thread.
#pragma once

#include <memory>

#include "engine/core/FrameLoop.h"
#include "engine/core/Settings.h"
#include "engine/media/audio/Microphone.h"

namespace engine::audio {

std::unique_ptr<Microphone> OpenMicrophone(const Settings& settings, FrameLoop& loop);

}  // namespace engine::audio
