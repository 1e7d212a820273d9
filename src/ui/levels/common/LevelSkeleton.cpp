/*
 * Carries the parts of a level that do not depend on its game, working on the nodes of the panel
 * it was given. Bind comes first, since it finds the nodes and the config row that the picture
 * methods read; Preload then fills the picture set, and the Set methods only look pictures up in
 * it. Two ways lead out: GoHome, from the home button or the end screen, and BackToApp, which asks
 * in a tip first. Release gives the batch back when the panel hides.
 */
#include "src/ui/levels/common/LevelSkeleton.h"

#include <spdlog/fmt/fmt.h>
#include <exception>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/Awaiters.h"
#include "engine/core/Log.h"
#include "engine/core/MessageBroker.h"
#include "engine/ui/Node.h"
#include "engine/ui/PanelManager.h"
#include "engine/ui/RequiredChild.h"
#include "src/architecture/GameConfig.h"
#include "src/architecture/HostMessages.h"
#include "src/architecture/OrrinArchitecture.h"
#include "src/architecture/Platform.h"
#include "src/architecture/commands/GameLevelSetBackMainStateCommand.h"
#include "src/architecture/commands/GameLevelSetPassLevelCommand.h"
#include "src/architecture/messages/FirstTestBackApp.h"
#include "src/architecture/messages/LoadingPanelEnd.h"
#include "src/architecture/messages/LoadingPanelProgress.h"
#include "src/ui/common/UIPanelController.h"
#include "src/ui/common/UiRoot.h"
#include "src/ui/popups/BackAppTipPanel.h"
#include "src/ui/toolkit/ExtensionMethod.h"
#include "src/ui/toolkit/Utils.h"

namespace sprout {

namespace {

template <class T>
T& Child(engine::ui::Panel& panel, std::string_view path) {
    // The panel's name goes along as context, so a missing child can be traced to its level.
    return engine::ui::RequiredChild<T>(panel.Owner(), path, "level panel " + panel.PanelName());
}

}  // namespace

LevelSkeleton::LevelSkeleton(engine::ui::Panel& panel, int levelId, BackMainState backMainState)
    : panel_(panel), levelId_(levelId), backMainState_(backMainState) {}

void LevelSkeleton::Bind() {
    Bg = &Child<engine::ui::Image>(panel_, "Bg");
    End = &Child<engine::ui::Button>(panel_, "End");
    CrystalImage = &Child<engine::ui::Image>(panel_, "End/CrystalImage");
    ScoreText = &Child<engine::ui::Text>(panel_, "End/ScoreText");
    HomeButton = &Child<engine::ui::Button>(panel_, "HomeButton");
    // Copied into row_ here, because Preload and the background methods build their addresses from
    // it.
    row_ = LevelInfoConfig::FindByID(levelId_);
    const auto home = [this] { GoHome().Forget(panel_.Owner().Life()); };
    ExtensionMethod::BindButton(*HomeButton, home);
    ExtensionMethod::BindButton(*End, home);
}

bool LevelSkeleton::HostMode() {
    // An unset code and an empty one both mean free mode.
    return GameConfig::NowLevelCode && !GameConfig::NowLevelCode->empty();
}

engine::Task<void> LevelSkeleton::Preload(std::vector<std::string> extra) {
    // Shared between the handler and this coroutine, so the flag stays valid whichever of them
    // goes first. The subscription precedes the load because the loading panel may end before the
    // pictures are in; the flag then already holds true when the wait at the end begins.
    auto ended = std::make_shared<bool>(false);
    engine::MessageBroker::Default().SubscribeOnce<LoadingPanelEnd>(
        panel_.Owner().Life(), [ended](const LoadingPanelEnd&) {
            UIPanelController::Instance().HideLoading();
            *ended = true;
        });
    std::vector<std::string> list = Utils::PreloadLevelBgImgPaths(levelId_);
    // Must be spelled exactly as in SetLevelEndCrystalImage, which finds the picture by this
    // address.
    list.push_back(std::string(kCrystalFolder) + row_.LevelEndCrystalImg + ".png");
    list.insert(list.end(), extra.begin(), extra.end());
    for (const auto& address : list)
        levelImgs_.Insert(address);  // each once, in order
    // The batch fills the second half of the bar: p = 0 gives 0.5, p = 0.5 gives 0.75, p = 1 gives
    // 1.
    spriteHandle_ = co_await Utils::PreloadAbSprite(levelImgs_.Addresses(), [](float p) {
        engine::MessageBroker::Default().Publish(LoadingPanelProgress{p * 0.5f + 0.5f});
    });
    levelImgs_.Fill(spriteHandle_);
    co_await engine::WaitUntil([ended] { return *ended; });
}

std::shared_ptr<const engine::Sprite> LevelSkeleton::Picture(const std::string& address) const {
    return levelImgs_.Find(address);
}

// Shows a picture from the preloaded set only; a name that was not in the batch is logged and does
// not stop the level.
void LevelSkeleton::ShowBackground(const std::string& name) {
    const std::string address = std::string(Utils::kDialogueBgFolder) + name + ".png";
    if (!SpriteSet::Show(*Bg, levelImgs_.Find(address)))
        engine::log::Warning("Level {}: no background {}", levelId_, address);
}

void LevelSkeleton::SetBg(int index) {
    // The number of backgrounds comes from the config row, so an index beyond it is logged and
    // ignored instead of read.
    if (index < 0 || index >= static_cast<int>(row_.LevelBgImg.size())) {
        engine::log::Warning("Level {}: no background {}", levelId_, index);
        return;
    }
    ShowBackground(row_.LevelBgImg[index]);
}

void LevelSkeleton::SetEndBg() {
    ShowBackground(row_.LevelEndBgImg);
}

void LevelSkeleton::SetLevelEndCrystalImage() {
    const std::string address = std::string(kCrystalFolder) + row_.LevelEndCrystalImg + ".png";
    if (!SpriteSet::Show(*CrystalImage, levelImgs_.Find(address)))
        engine::log::Warning("Level {}: no crystal piece {}", levelId_, address);
}

void LevelSkeleton::ShowEnd(const std::string& score) {
    ScoreText->SetValue(score);
    End->Owner().SetActive(true);
}

void LevelSkeleton::Finish(int score, const std::string& logPrefix, const Topics& topics) {
    SetEndBg();
    ShowEnd(std::to_string(score));
    SetLevelEndCrystalImage();
    SendResult(logPrefix + topics.ToJsonText(), topics);
}

// The checks go from position to result. With 10 items, nowIdx 10 is accepted, as it means that
// the last item is done, while 11 or -1 is a fault. A result record may be absent in mid-level,
// but one that is present needs a score of at least 0 and exactly 10 questions. An end without a
// result is refused because there would be no score to show.
std::string LevelSkeleton::RecordFault(int nowIdx, int items, const std::optional<Topics>& topics,
                                       bool isEnd) {
    if (nowIdx < 0 || nowIdx > items)
        return fmt::format("item {} of {}", nowIdx, items);
    if (topics && (topics->score < 0 || !topics->questions ||
                   static_cast<int>(topics->questions->size()) != items))
        return "a result record of another shape";
    if (isEnd && !topics)
        return "an end without its result";
    return {};
}

// Only reports: on true the caller has to reset its own record, since the skeleton does not know
// the record's type.
bool LevelSkeleton::StartsAfresh(const std::string& fault) const {
    if (fault.empty())
        return false;
    engine::log::Error("Level {}: the saved record does not fit ({}); the level starts afresh",
                       levelId_, fault);
    return true;
}

void LevelSkeleton::BindBackToApp(std::function<void()> clearStorage) {
    // Kept in a member because it is needed later, when the tip is answered.
    clearStorage_ = std::move(clearStorage);
    UiRoot::ShowBackAppButton(true);
    UiRoot::BindBackAppButton(panel_.Owner().Life(),
                              [this] { BackToApp().Forget(panel_.Owner().Life()); });
}

engine::Task<void> LevelSkeleton::GoHome() {
    if (leaving_)
        co_return;  // one way home however often it is tapped
    // In host mode the host is asked to leave and the panel stays open here. leaving_ is not set
    // on this path, so a later tap publishes the message again.
    if (HostMode()) {
        engine::MessageBroker::Default().Publish(FirstTestBackApp{});
        co_return;
    }
    // Set before the await, during which another tap could send both commands again.
    leaving_ = true;
    auto& architecture = OrrinArchitecture::Interface();
    architecture.SendCommand(GameLevelSetBackMainStateCommand(backMainState_));
    architecture.SendCommand(GameLevelSetPassLevelCommand(levelId_));
    co_await Utils::ShowMainPanel();
    panel_.CloseSelf();
}

engine::Task<void> LevelSkeleton::BackToApp() {
    if (isLoadingBackAppPanel_)
        co_return;
    // Guards the opening only: it is cleared once the tip is up or has failed to open, so the back
    // button works again after the child chose to stay.
    isLoadingBackAppPanel_ = true;
    auto record = std::make_unique<BackAppTipPanelData>();
    record->IsBackApp = [this](bool leave) {
        if (!leave)
            return;
        // The record is cleared before the message goes out, as the host may leave on receiving
        // it. Without a stored function nothing is cleared.
        if (clearStorage_)
            clearStorage_();
        engine::MessageBroker::Default().Publish(FirstTestBackApp{});
    };
    try {
        co_await Platform::Current().Panels().OpenPanel<BackAppTipPanel>(
            engine::ui::PanelLayer::PopUI, std::move(record));
    } catch (const std::exception& e) {
        // Caught here so that the flag below is reset on failure too; otherwise one failed opening
        // would leave the back button dead.
        engine::log::Error("Level {}: the back-to-host tip did not open: {}", levelId_, e.what());
    }
    isLoadingBackAppPanel_ = false;
}

void LevelSkeleton::SendResult(const std::string& logLine, const Topics& topics) {
    HostMessages::SendLogToFlutter(logLine);
    HostMessages::SendDataToFlutter({"answer", topics.ToJsonText()});
}

void LevelSkeleton::Release() {
    if (spriteHandle_.Valid())
        Platform::Current().Assets().Release(spriteHandle_);
    // An empty handle makes a second call do nothing.
    spriteHandle_ = {};
}

}  // namespace sprout
