/*
 * Turns one level row and the saved progress into a map button. Init looks up the template's
 * children, decides whether the button can be pressed, wires the click, then sets name and picture
 * while the node is hidden and shows it last. Clickable asks the Button component each time, so
 * there is no second flag to keep in step.
 */
#include "src/ui/main/UIMainPanelLevelButton.h"

#include <spdlog/fmt/fmt.h>
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Node.h"
#include "engine/ui/Text.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/Platform.h"
#include "src/architecture/models/IGameLevelModel.h"

namespace sprout {

void UIMainPanelLevelButton::Init(const LevelInfoConfig::Row& row, JoinGame joinGame,
                                  const SpriteSet& sprites) {
    engine::ui::Node& node = Owner();
    levelName =
        node.Find("levelName") ? node.Find("levelName")->GetComponent<engine::ui::Text>() : nullptr;
    bgImage =
        node.Find("bgImage") ? node.Find("bgImage")->GetComponent<engine::ui::Image>() : nullptr;
    gemImg = node.Find("gemImg");
    auto* button = node.GetComponent<engine::ui::Button>();
    // Checked before the node is touched, so a broken template throws and leaves its look
    // unchanged.
    if (!levelName || !bgImage || !gemImg || !button)
        throw std::runtime_error(
            "level button template lacks levelName, bgImage, gemImg or Button");

    _sprites = &sprites;
    const auto& progress = OrrinArchitecture::Get<IGameLevelModel>().GameLevelStorageData();
    const bool passed = std::ranges::find(progress.PassLevels, row.Id) != progress.PassLevels.end();
    gemImg->SetActive(passed);
    button->SetInteractable(!passed);
    // -1 means no level is in progress. With NowLevelId 3, button 3 keeps the state set above and
    // button 4 goes dead and half transparent. This branch never switches a button on, so a passed
    // level stays unclickable.
    if (progress.NowLevelId != -1 && progress.NowLevelId != row.Id) {
        // A level in progress locks the others.
        button->SetInteractable(false);
        bgImage->color.a = 0.5f;
    }
    node.SetActive(false);
    _row = row;
    _joinGame = std::move(joinGame);
    // The listener captures this, hence the tie to the node's life.
    button->AddClickListener(node.Life(), [this] {
        if (_joinGame)
            _joinGame(_row.Id);
    });

    const std::string term = fmt::format("关卡名称/{}", row.Id);
    auto& localization = Platform::Current().Localization();
    // Reuses a LocalizedText the template already carries; one is added only where there is none.
    if (auto* localized = levelName->Owner().GetComponent<engine::ui::LocalizedText>())
        localized->SetTerm(term);
    else
        levelName->Owner().AddComponent<engine::ui::LocalizedText>(localization, term);

    // The suffix goes before the extension: BgImg "a" gives "a.png" before passing and "a 彩色.png"
    // after.
    const std::string picture = passed ? row.BgImg + " 彩色" : row.BgImg;
    const std::string address = std::string(kPictureFolder) + picture + ".png";
    // A missing picture leaves the level reachable by its name plate: the child can go on.
    if (!SpriteSet::Show(*bgImage, sprites.Find(address)))
        engine::log::Warning("Level button {} has no picture {}", row.Id, address);
    bgImage->Owner().SetActive(true);
    node.SetActive(true);
}

bool UIMainPanelLevelButton::Clickable() const {
    auto* button = Owner().GetComponent<engine::ui::Button>();
    return button && button->Interactable();
}

}  // namespace sprout
