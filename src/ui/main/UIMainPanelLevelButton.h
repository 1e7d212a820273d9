// One level on the map: the level's picture (grey until passed, coloured once passed), its name,
// the gem badge once passed. Clickable only while not passed and while no other level is in
// progress (then it is dimmed to half opacity). A click calls the map's join callback with the
// level id. Without its picture the button still shows, by its name.
// Main thread only.
#pragma once

#include <functional>

#include "engine/ui/Button.h"
#include "engine/ui/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/config/LevelInfoConfig.h"
#include "src/ui/toolkit/SpriteSet.h"

namespace sprout {

class UIMainPanelLevelButton final : public engine::ui::Component {
  public:
    static constexpr const char* kPictureFolder = "Assets/ProjectAssets/TexturesAb/关卡背景/";
    using JoinGame = std::function<void(int levelId)>;

    using Component::Component;

    // Binds the template's children (levelName, bgImage, gemImg) and shows the row's state.
    // `sprites` must outlive the button (the map's picture set).
    void Init(const LevelInfoConfig::Row& row, JoinGame joinGame, const SpriteSet& sprites);

    engine::ui::Text* levelName = nullptr;
    engine::ui::Image* bgImage = nullptr;
    engine::ui::Node* gemImg = nullptr;

    int LevelId() const { return _row.Id; }
    bool Clickable() const;

  private:
    LevelInfoConfig::Row _row;
    JoinGame _joinGame;
    const SpriteSet* _sprites = nullptr;
};

}  // namespace sprout
