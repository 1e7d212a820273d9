/*
 * Holds a full word set for each of three languages and copies the chosen one into the public
 * fields that readers use.
 */
#include "src/config/Level_1_3_Topics.h"

#include <utility>

namespace sprout {

Level_1_3_Topics::Level_1_3_Topics(WordSet zh, WordSet zhHk, WordSet en)
    : zh_(std::move(zh)), zhHk_(std::move(zhHk)), en_(std::move(en)) {
    Apply(zh_);
}

void Level_1_3_Topics::SetWord(GameLanguage language) {
    switch (language) {
        case GameLanguage::EN:
            Apply(en_);
            break;
        case GameLanguage::ZH_HK:
            Apply(zhHk_);
            break;
        case GameLanguage::ZH:
            Apply(zh_);
            break;
        default:
            break;
    }
}

// Copies instead of moving, because the private sets must stay whole for a later switch back.
void Level_1_3_Topics::Apply(const WordSet& set) {
    GuideWord = set.GuideWord;
    GuideWordKeyword = set.GuideWordKeyword;
    Words = set.Words;
    WordsKeyword = set.WordsKeyword;
}

}  // namespace sprout
