// The addresses of the sounds and the encouragement voices that the audio controller plays itself.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "src/architecture/GameLanguage.h"

namespace sprout {

struct SoundAudioNames {
    static constexpr std::string_view EncourageFolder =
        "Assets/ProjectAssets/Audios/AudioAb/Localization语音/音频/";

    // The three encouragement voices of each language, as full addresses.
    static const std::map<GameLanguage, std::array<std::string, 3>> QuestionPassTip;

    // Progress bar grows.
    static constexpr std::string_view ProgressAddAudio =
        "Assets/ProjectAssets/Audios/AudioAb/进度条增加音效.mp3";
    // Countdown tick.
    static constexpr std::string_view CountdownAudio =
        "Assets/ProjectAssets/Audios/AudioAb/倒计时音效.mp3";
    // Countdown start.
    static constexpr std::string_view CountdownStartAudio =
        "Assets/ProjectAssets/Audios/AudioAb/倒计时开始音效.mp3";
};

}  // namespace sprout
