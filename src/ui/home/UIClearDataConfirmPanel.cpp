/*
 * Asks for the answer to a small sum before it runs ConfirmCallBack. OnInit draws the numbers and
 * deals the right sum and two wrong ones onto three buttons, and right_ remembers which button
 * holds the sum. Answer accepts one press, compares its index with right_ and closes the panel
 * either way; the close button skips the callback.
 */
#include "src/ui/home/UIClearDataConfirmPanel.h"

#include <spdlog/fmt/fmt.h>
#include <random>

#include "engine/core/Log.h"
#include "src/ui/toolkit/ExtensionMethod.h"

namespace sprout {

void UIClearDataConfirmPanel::OnInit(engine::ui::PanelData*) {
    Question = &BindChild<engine::ui::Text>("Board/Question");
    CloseButton = &BindChild<engine::ui::Button>("Board/CloseButton");
    for (int i = 0; i < 3; ++i)
        Answers[i] = &BindChild<engine::ui::Button>(fmt::format("Board/Answers/Answer{}", i));

    // A sum a grown-up does at a glance and a small child cannot yet read.
    std::random_device seed;
    std::mt19937 random(seed());
    const int a = std::uniform_int_distribution<int>(3, 9)(random);
    const int b = std::uniform_int_distribution<int>(2, 9)(random);
    right_ = std::uniform_int_distribution<int>(0, 2)(random);
    Question->SetValue(fmt::format("{} + {} = ?", a, b));
    // One wrong answer lies 1 or 2 below the sum and the other 1 or 2 above, so the three always
    // differ: 4 + 5 offers 9 with 7 or 8 and 10 or 11.
    const int wrong[] = {a + b - 1 - std::uniform_int_distribution<int>(0, 1)(random),
                         a + b + 1 + std::uniform_int_distribution<int>(0, 1)(random)};
    for (int i = 0, w = 0; i < 3; ++i) {
        // w moves on only at a wrong slot. With right_ at 1 the buttons read low, sum, high.
        const int shown = i == right_ ? a + b : wrong[w++];
        if (auto* label = Answers[i]->Owner().Find("Label"))
            if (auto* text = label->GetComponent<engine::ui::Text>())
                text->SetValue(std::to_string(shown));
        ExtensionMethod::BindButton(*Answers[i], [this, i] { Answer(i); });
    }
    ExtensionMethod::BindButton(*CloseButton, [this] { CloseSelf(); });
}

void UIClearDataConfirmPanel::Answer(int index) {
    if (answered_)
        return;
    // Set before the callback, so further presses cannot confirm twice.
    answered_ = true;
    if (index == right_ && mData->ConfirmCallBack) {
        mData->ConfirmCallBack();
    } else if (index != right_) {
        engine::log::Info("Clearing the saved data was not confirmed");
    }
    CloseSelf();
}

void UIClearDataConfirmPanel::ClearUIComponents() {
    Question = nullptr;
    CloseButton = nullptr;
    Answers = {};
}

}  // namespace sprout
