/*
 * Keeps the digits and the crossed-out flags in two vectors of equal length, both read by cell
 * index. Fill hands a view its index and this source, so a later tap can toggle the right flag
 * here. GetScore recounts the strip on each call.
 */
#include "src/ui/levels/level_1_2/UILevel_1_2_Source.h"

#include "engine/ui/Node.h"
#include "src/ui/levels/level_1_2/UILevel_1_2_Grid.h"

namespace sprout {

// With 20 right, 4 missed and 3 wrong: 23 − (2 + 3) = 18.
float UILevel_1_2_Source::Score::NetScore() const {
    return static_cast<float>(right + wrong) -
           (0.5f * static_cast<float>(missed) + static_cast<float>(wrong));
}

// The same counts give 5 / 18 × 100, about 27.8.
float UILevel_1_2_Source::Score::ErrorRate() const {
    return (0.5f * static_cast<float>(missed) + static_cast<float>(wrong)) / NetScore() * 100.0f;
}

UILevel_1_2_Source::UILevel_1_2_Source(std::string_view digits)
    : list(digits.begin(), digits.end()), itemIsSelect(digits.size(), false) {}

void UILevel_1_2_Source::Fill(engine::ui::Node& view, int index) {
    auto* cell = view.GetComponent<UILevel_1_2_Grid>();
    // A recycled view already has its component; adding one only when none is found avoids a
    // second.
    if (!cell)
        cell = &view.AddComponent<UILevel_1_2_Grid>();
    cell->SetItem(Digit(index), index, *this);
}

bool UILevel_1_2_Source::SetIsSelect(int index) {
    if (!Valid(index))
        return false;
    const auto at = static_cast<std::size_t>(index);
    itemIsSelect[at] = !itemIsSelect[at];
    return itemIsSelect[at];
}

bool UILevel_1_2_Source::GetIsSelect(int index) const {
    return Valid(index) && itemIsSelect[static_cast<std::size_t>(index)];
}

char UILevel_1_2_Source::Digit(int index) const {
    return Valid(index) ? list[static_cast<std::size_t>(index)] : '\0';
}

UILevel_1_2_Source::Score UILevel_1_2_Source::GetScore() const {
    Score score;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Digits that are neither targets nor crossed out add to no count.
        const bool target = list[i] == kTarget;
        score.total += target ? 1 : 0;
        if (target && itemIsSelect[i])
            ++score.right;
        else if (target)
            ++score.missed;
        else if (itemIsSelect[i])
            ++score.wrong;
    }
    return score;
}

}  // namespace sprout
