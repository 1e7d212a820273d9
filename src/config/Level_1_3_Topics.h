// The words of the vocabulary level in the three languages. The four public fields hold the set
// of one language; SetWord swaps in another. The one instance is TopicsData::Level_1_3_Topics(),
// filled from content/topics/vocabulary.json and starting with the simplified Chinese set.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "src/architecture/GameLanguage.h"

namespace sprout {

class Level_1_3_Topics {
  public:
    struct WordSet {
        std::string GuideWord;
        std::vector<std::string> GuideWordKeyword;
        std::vector<std::string> Words;
        std::map<std::string, std::vector<std::string>> WordsKeyword;
    };

    Level_1_3_Topics() = default;
    // Starts with `zh`.
    Level_1_3_Topics(WordSet zh, WordSet zhHk, WordSet en);

    // The practice word and the words and phrases that count as explaining it.
    std::string GuideWord;
    std::vector<std::string> GuideWordKeyword;
    // The 32 test words in test order, of rising difficulty.
    std::vector<std::string> Words;
    // Keywords of the first seven words only.
    std::map<std::string, std::vector<std::string>> WordsKeyword;

    // EN the English set, ZH_HK the traditional Chinese set, ZH the simplified Chinese set; any
    // other value changes nothing.
    void SetWord(GameLanguage language);

  private:
    void Apply(const WordSet& set);

    WordSet zh_;
    WordSet zhHk_;
    WordSet en_;
};

}  // namespace sprout
