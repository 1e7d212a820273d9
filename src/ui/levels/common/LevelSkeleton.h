// What every level panel does the same way: its background, end screen and crystal piece, the
// loading of its pictures behind the loading panel (the bar's second half), going home (to the
// map in free mode, to the host in host mode), the back-to-host tip, and the result record and
// log lines to the host. Each level panel owns one and calls it from its own operations.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/BatchHandle.h"
#include "engine/assets/Sprite.h"
#include "engine/core/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "src/architecture/BackMainState.h"
#include "src/config/LevelInfoConfig.h"
#include "src/config/Topics.h"
#include "src/ui/toolkit/SpriteSet.h"

namespace sprout {

class LevelSkeleton {
  public:
    static constexpr std::string_view kCrystalFolder = "Assets/ProjectAssets/TexturesAb/水晶碎片/";

    LevelSkeleton(engine::ui::Panel& panel, int levelId, BackMainState backMainState);

    // Binds Bg, End, CrystalImage, ScoreText and HomeButton (home and a tap on the end screen go
    // home) and looks up the level's row. Throws when a child or the row is missing.
    void Bind();
    // The level's backgrounds, end background, crystal piece and `extra` in one batch; the
    // loading bar runs from 0.5 to 1 with it, and the wait ends when the loading panel is gone.
    engine::Task<void> Preload(std::vector<std::string> extra);
    // Shows the UI root's back-to-host button; confirming the tip clears the level's record first.
    void BindBackToApp(std::function<void()> clearStorage);

    void SetBg(int index);
    void SetEndBg();
    void SetLevelEndCrystalImage();
    // The end screen with its score.
    void ShowEnd(const std::string& score);
    // The level's end: the end background, the score and the crystal piece, then the result to
    // the host as a "gamelog" line (`logPrefix` + the record) and the "answer".
    void Finish(int score, const std::string& logPrefix, const Topics& topics);

    // Why a saved record cannot be resumed (empty when it can) as far as every level's record
    // goes: where it stands among `items`, and its result record of `items` questions.
    static std::string RecordFault(int nowIdx, int items, const std::optional<Topics>& topics,
                                   bool isEnd);
    // Logs a non-empty fault as the reason the level starts afresh; true when it does.
    bool StartsAfresh(const std::string& fault) const;

    engine::Task<void> GoHome();
    engine::Task<void> BackToApp();

    // A "gamelog" line, then the record as "answer".
    static void SendResult(const std::string& logLine, const Topics& topics);
    // The hide hook: gives back the pictures.
    void Release();

    const LevelInfoConfig::Row& Row() const { return row_; }
    // A preloaded picture by its address, or null.
    std::shared_ptr<const engine::Sprite> Picture(const std::string& address) const;
    static bool HostMode();

    engine::ui::Image* Bg = nullptr;
    engine::ui::Button* End = nullptr;
    engine::ui::Image* CrystalImage = nullptr;
    engine::ui::Text* ScoreText = nullptr;
    engine::ui::Button* HomeButton = nullptr;

  private:
    void ShowBackground(const std::string& name);

    engine::ui::Panel& panel_;
    int levelId_;
    BackMainState backMainState_;
    LevelInfoConfig::Row row_;
    SpriteSet levelImgs_;
    engine::BatchHandle<engine::Sprite> spriteHandle_;
    std::function<void()> clearStorage_;
    bool isLoadingBackAppPanel_ = false;
    bool leaving_ = false;
};

}  // namespace sprout
