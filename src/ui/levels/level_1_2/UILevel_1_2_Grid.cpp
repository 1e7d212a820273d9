/*
 * Shows one digit of a strip and passes touches on it to the source. SetItem binds the child nodes
 * on first use, then ties the view to a digit, an index and a source. The source decides whether
 * an item is selected; the view only displays its answer, both in SetItem and after each touch.
 */
#include "src/ui/levels/level_1_2/UILevel_1_2_Grid.h"

#include <random>

#include "engine/core/MessageBroker.h"
#include "engine/ui/Button.h"
#include "engine/ui/Node.h"
#include "engine/ui/RequiredChild.h"
#include "src/architecture/messages/GuideSetClicked.h"
#include "src/ui/levels/level_1_2/UILevel_1_2_Source.h"
#include "src/ui/toolkit/ExtensionMethod.h"

namespace sprout {

namespace {

constexpr std::string_view kWho = "UILevel_1_2_Grid";

std::mt19937& Random() {
    static std::mt19937 random{std::random_device{}()};
    return random;
}

}  // namespace

UILevel_1_2_Grid::UILevel_1_2_Grid(engine::ui::Node& owner) : Component(owner) {}

void UILevel_1_2_Grid::Bind() {
    // SetItem calls this every time; without the guard the variants would be added to bgs again,
    // the background picked anew and the button bound twice.
    if (bound_)
        return;
    bound_ = true;
    using engine::ui::RequiredChild;
    NormalBg = &RequiredChild<engine::ui::Image>(Owner(), "NormalBg", kWho);
    SelectedBg = &RequiredChild(Owner(), "SelectedBg", kWho);
    Num = &RequiredChild<engine::ui::Text>(Owner(), "Num", kWho);
    if (engine::ui::Node* variants = Owner().Find("Bgs")) {
        for (std::size_t i = 0; i < variants->ChildCount(); ++i)
            if (auto* image = variants->Child(i).GetComponent<engine::ui::Image>())
                bgs.push_back(image);
        // The variants only supply sprites, so their parent is hidden.
        variants->SetActive(false);
    }
    // One of the variants, chosen once for this view: the strip looks hand-made, not tiled.
    if (!bgs.empty()) {
        // Both bounds are inclusive: four variants give 0 to 3. An empty list must not get here,
        // as size() - 1 would wrap around.
        std::uniform_int_distribution<std::size_t> pick(0, bgs.size() - 1);
        const auto* chosen = bgs[pick(Random())];
        NormalBg->SetSprite(chosen->Sprite(), chosen->SpriteName());
    }
    if (auto* button = Owner().GetComponent<engine::ui::Button>())
        ExtensionMethod::BindButton(*button, [this] { Touch(); });
}

void UILevel_1_2_Grid::SetItem(char digit, int index, UILevel_1_2_Source& source) {
    Bind();
    num = digit;
    itemIdx = index;
    // Held as a plain pointer, so the source must stay alive while the view can be touched.
    uiLevel12Source = &source;
    Num->SetValue(std::string(1, digit));
    ShowSelected(source.GetIsSelect(index));
}

void UILevel_1_2_Grid::ShowSelected(bool selected) {
    isSelected = selected;
    SelectedBg->SetActive(selected);
}

void UILevel_1_2_Grid::Touch() {
    // Touches are ignored until SetItem has supplied a source, and for a negative index.
    if (!uiLevel12Source || itemIdx < 0)
        return;
    ShowSelected(uiLevel12Source->SetIsSelect(itemIdx));
    engine::MessageBroker::Default().Publish(GuideSetClicked{"0"});
}

}  // namespace sprout
