/*
 * Builds the full addresses of the encouragement voices once, at static initialisation, by putting
 * the shared folder before each file name.
 */
#include "src/audio/SoundAudioNames.h"

namespace sprout {

namespace {

std::string Encourage(std::string_view fileName) {
    return std::string(SoundAudioNames::EncourageFolder) + std::string(fileName);
}

}  // namespace

// The folder is constexpr, so it is ready before this map is built. ZH_HK takes the "tw" files.
const std::map<GameLanguage, std::array<std::string, 3>> SoundAudioNames::QuestionPassTip = {
    {GameLanguage::ZH,
     {Encourage("Encourage_sc_0.mp3"), Encourage("Encourage_sc_1.mp3"),
      Encourage("Encourage_sc_2.mp3")}},
    {GameLanguage::ZH_HK,
     {Encourage("Encourage_tw_0.mp3"), Encourage("Encourage_tw_1.mp3"),
      Encourage("Encourage_tw_2.mp3")}},
    {GameLanguage::EN,
     {Encourage("Encourage_en_0.mp3"), Encourage("Encourage_en_1.mp3"),
      Encourage("Encourage_en_2.mp3")}},
};

}  // namespace sprout
