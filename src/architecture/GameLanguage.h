// The language of texts, voices and speech recognition. Stored and compared as its integer value.
#pragma once

namespace sprout {

enum class GameLanguage { ZH = 0, ZH_HK = 1, EN = 2 };

}  // namespace sprout
