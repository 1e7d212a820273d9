/*
 * Maps a level id to the panel that plays it and starts opening that panel on the Common layer.
 * The id is looked up in one table first; ids with a panel of their own are matched next, and the
 * rest fall through to the placeholder, which learns the id from its record. A true return says
 * only that an open was started; its outcome comes through the callback.
 */
#include "src/ui/main/LevelPanels.h"

#include <algorithm>
#include <array>
#include <memory>

#include "src/ui/levels/level_1_1/UILevel_1_1.h"
#include "src/ui/levels/level_1_4/UILevel_1_4.h"
#include "src/ui/levels/level_1_6/UILevel_1_6.h"
#include "src/ui/main/UILevelPlaceholderPanel.h"

namespace sprout {

namespace {

constexpr std::array<int, 6> kLevelIds = {1001, 2001, 3001, 4001, 5001, 6001};

}  // namespace

bool LevelPanels::Exists(int levelId) {
    return std::ranges::find(kLevelIds, levelId) != kLevelIds.end();
}

bool LevelPanels::Open(engine::ui::PanelManager& panels, engine::Lifetime& host, int levelId,
                       std::function<void(bool)> opened) {
    // An unknown id leaves before the callback is handed on, so `opened` does not run and the
    // caller must act on the false itself.
    if (!Exists(levelId))
        return false;
    // Holds a copy of `opened`, which leaves the original whole for the placeholder branch to move
    // from.
    const auto done = [opened](bool ok) {
        if (opened)
            opened(ok);
    };
    if (levelId == UILevel_1_1::LevelId) {
        panels.OpenPanelRoutine<UILevel_1_1>(
            host, engine::ui::PanelLayer::Common, nullptr,
            [done](UILevel_1_1* panel) { done(panel != nullptr); });
        return true;
    }
    if (levelId == UILevel_1_4::LevelId) {
        panels.OpenPanelRoutine<UILevel_1_4>(
            host, engine::ui::PanelLayer::Common, nullptr,
            [done](UILevel_1_4* panel) { done(panel != nullptr); });
        return true;
    }
    if (levelId == UILevel_1_6::LevelId) {
        panels.OpenPanelRoutine<UILevel_1_6>(
            host, engine::ui::PanelLayer::Common, nullptr,
            [done](UILevel_1_6* panel) { done(panel != nullptr); });
        return true;
    }
    auto record = std::make_unique<UILevelPlaceholderPanelData>();
    record->LevelId = levelId;
    panels.OpenPanelRoutine<UILevelPlaceholderPanel>(
        host, engine::ui::PanelLayer::Common, std::move(record),
        [opened = std::move(opened)](UILevelPlaceholderPanel* panel) {
            if (opened)
                opened(panel != nullptr);
        });
    return true;
}

}  // namespace sprout
