/*
 * Runs a guide as a loop driven by messages. OnInit binds the nodes and starts Init, which checks
 * the chain, loads what it needs and starts the first step. StartGuide copies a step's row into
 * _row and ExecuteGuideStep picks its handler, which subscribes to the message that ends the step;
 * that message leads to ExitStep, which starts the next row or calls End. The handlers return at
 * once, so whatever runs later reads _row or compares its own copy of step_ with the current one.
 */
#include "src/ui/guide/UILevel_GuidePanel.h"

#include <spdlog/fmt/fmt.h>
#include <exception>
#include <set>
#include <vector>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/Awaiters.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/MessageBroker.h"
#include "engine/ui/Localization.h"
#include "engine/ui/PanelManager.h"
#include "src/architecture/Platform.h"
#include "src/architecture/messages/GuideDialogEnd.h"
#include "src/architecture/messages/GuideSetClicked.h"
#include "src/architecture/messages/GuideSetWait.h"
#include "src/ui/common/UiRoot.h"
#include "src/ui/guide/GuideCutout.h"
#include "src/ui/guide/UILevel_Guide_DialogBox.h"
#include "src/ui/toolkit/Utils.h"

namespace sprout {

namespace {

// A ";" separates lines; pieces keep their empty ones.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(';', start);
        // At the last piece end is npos, and the oversized count makes substr take the rest.
        // "a;;b" gives "a", "" and "b"; an empty text gives one empty line, so the result is never
        // empty.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

}  // namespace

void UILevel_GuidePanel::OnInit(engine::ui::PanelData*) {
    SoftMask = &BindChild<engine::ui::Node>("SoftMask");
    BoxMask = &BindChild<engine::ui::Node>("BoxMask");
    SoftMaskPoint = &BindChild<engine::ui::Node>("SoftMask/SoftMaskPoint");
    SoftMaskPointBox = &BindChild<engine::ui::Node>("SoftMask/SoftMaskPointBox");
    BoxMaskImage = &BindChild<engine::ui::Node>("BoxMask/BoxMaskImage");
    StaticMask = &BindChild<engine::ui::Node>("StaticMask");
    FX_Box = &BindChild<engine::ui::Node>("FX_Box");
    FX_Box_1 = &BindChild<engine::ui::Node>("FX_Box_1");
    Hand = &BindChild<engine::ui::Node>("Hand");
    DialogBox = &BindChild<UILevel_Guide_DialogBox>("DialogBox");
    // The cut-out looks up its four edges among SoftMask's nodes as it is constructed, and throws
    // if one is missing.
    cutout_ = &SoftMask->AddComponent<GuideCutout>();
    // Bound before Init starts, because a "Dialog" step writes straight to the box's children.
    DialogBox->Bind();
    Init().Forget(Owner().Life());
}

engine::Task<void> UILevel_GuidePanel::Init() {
    // The chain starts after the opening has returned, even when everything is cached.
    co_await engine::NextFrame();
    std::vector<std::string> pictures;
    try {
        _guideGroundRow = LevelGuideGroundConfig::FindByID(mData->GuideGroundId);
        // Walk the chain once before it runs: its speakers' pictures, and a chain that loops
        // or breaks is caught here rather than halfway through.
        std::set<int> seen;
        // With steps 5, 6 and back to 5, the second insert of 5 fails and the throw ends the walk,
        // which would otherwise never reach -1.
        for (int id = _guideGroundRow.StartGuideId; id != -1;) {
            if (!seen.insert(id).second)
                throw std::runtime_error(fmt::format("step {} comes back", id));
            const auto& step = LevelGuideConfig::FindByID(id);
            if (step.GuideAction == "Dialog")
                pictures.push_back(std::string(Utils::kVerticalDrawingFolder) +
                                   step.DialogCharacterPainting + ".png");
            id = step.NextId;
        }
    } catch (const std::exception& e) {
        // The child goes on with the level rather than waiting behind a guide that cannot run
        // (the steps before a missing one are skipped too: the chain is checked whole).
        engine::log::Error("Guide {} not played: {}", mData->GuideGroundId, e.what());
        // Ending with the callback tells the level that the guide is over, though no step has run.
        End(true);
        co_return;
    }
    for (const auto& picture : pictures)
        tempSprites.Insert(picture);
    // The addresses must be in the set before the load, and Fill needs the finished batch. The
    // handle is kept as a member so that OnHide can release it.
    _spriteHandle = co_await Utils::PreloadAbSprite(tempSprites.Addresses(), {});
    tempSprites.Fill(_spriteHandle);
    // The blocker goes up before the wait for the points, so the level takes no press while they
    // load.
    StaticMask->SetActive(true);
    // Awaited before the first step, since PlaceSpotlight looks its targets up under the points
    // node.
    co_await BuildPoints();
    StartGuideGround();
    // The loading mask goes last, when the first step has already been started beneath it.
    if (engine::ui::Node* mask = UiRoot::LoadingMask())
        mask->SetActive(false);
}

engine::Task<void> UILevel_GuidePanel::BuildPoints() {
    // Nothing is built when the row names no template or when the points node already exists.
    if (_guideGroundRow.GuidePointsPrefab.empty() || _pointsNode.Get())
        co_return;
    const std::string address =
        std::string(kPointsFolder) + _guideGroundRow.GuidePointsPrefab + ".prefab";
    try {
        auto built = co_await Manager()->BuildTemplate(address, _guideGroundRow.GuidePointsPrefab);
        // Noted only after the build has succeeded, so OnHide releases a load that really took
        // place, and before the node is attached, so a failure there still leaves it to be
        // released.
        _pointsAddress = address;
        // The points only mark places: nothing in them is drawn or takes a press.
        built->SetActive(true);
        _pointsNode = Owner().AddChild(std::move(built)).Handle();
    } catch (const std::exception& e) {
        // Without its points a "Point" step keeps the blocker up until its press comes.
        engine::log::Error("Guide {}: no points template {}: {}", _guideGroundRow.Id, address,
                           e.what());
    }
}

void UILevel_GuidePanel::StartGuideGround() {
    StartGuide(_guideGroundRow.StartGuideId);
}

void UILevel_GuidePanel::StartGuide(int guideId) {
    try {
        // The row is copied because the step's timer reads it after this call has returned. The
        // copy is overwritten by the next step.
        _row = LevelGuideConfig::FindByID(guideId);
    } catch (const std::exception& e) {
        engine::log::Error("Guide {} ends early: {}", _guideGroundRow.Id, e.what());
        End(true);
        return;
    }
    ExecuteGuideStep(_row.GuideAction, _row);
}

void UILevel_GuidePanel::ExecuteGuideStep(const std::string& actionName,
                                          const LevelGuideConfig::Row& row) {
    // Counted before the callback and the handler, so timers of earlier steps no longer match. If
    // step 4 is a "Point" pressed after 0.1 s, the next step makes this 5, and the timer that
    // fires at 0.3 s still holds 4 and does nothing.
    ++step_;
    if (mData->NowGuideCallBack) {
        // The level may close the guide from its callback: then nothing of it runs on.
        const engine::LifetimeToken alive = Owner().Life().Token();
        mData->NowGuideCallBack(row.Id);
        if (!engine::Alive(alive))
            return;
    }
    if (actionName == "Dialog")
        Dialog(row);
    else if (actionName == "Point")
        Point(row);
    else if (actionName == "Wait")
        Wait(row);
    else
        engine::log::Error("Guide {} stops at step {}: no action \"{}\"", _guideGroundRow.Id,
                           row.Id, actionName);
}

// Takes down the masks of whichever step ran, then follows NextId from _row. The hand and the FX
// boxes are not touched here; the "Point" handler hides them before it calls this.
void UILevel_GuidePanel::ExitStep() {
    StaticMask->SetActive(false);
    SoftMask->SetActive(false);
    BoxMask->SetActive(false);
    if (_row.NextId == -1) {
        engine::log::Info("Guide 教程结束了 教程组id： {}", _guideGroundRow.Id);
        End(true);
        return;
    }
    StartGuide(_row.NextId);
}

void UILevel_GuidePanel::End(bool callBack) {
    if (ended_)
        return;
    // Set before the callback runs, so a callback that leads back here cannot call itself a second
    // time.
    ended_ = true;
    // A copy, because the callback may close the panel, and the function being run must not be
    // destroyed along with mData.
    auto callback = callBack ? mData->EndCallBack : nullptr;
    const engine::LifetimeToken alive = Owner().Life().Token();
    if (callback)
        callback();
    if (engine::Alive(alive))  // unless the callback closed it
        CloseSelf();
}

void UILevel_GuidePanel::Dialog(const LevelGuideConfig::Row& row) {
    StaticMask->SetActive(true);
    DialogBox->Owner().SetActive(true);
    // Step 12 is looked up as "Guide/12". An empty translation falls back to the lines in the row
    // itself.
    const std::string text =
        Platform::Current().Localization().Translate(fmt::format("Guide/{}", row.Id));
    std::vector<std::string> lines;
    if (text.empty()) {
        engine::log::Warning("需要配置国际化LevelGuideConfig {}", row.Id);
        lines = row.DialogMsg;
    } else {
        lines = SplitLines(text);
    }
    auto& broker = engine::MessageBroker::Default();
    const std::uint64_t step = step_;
    // Subscribed before the box is shown, so its end cannot be missed. The wait of a frame also
    // keeps ExitStep, which may open the same box again, out of the box's own slide-out callback.
    broker.SubscribeOnce<GuideDialogEnd>(Owner().Life(), [this, step](const GuideDialogEnd&) {
        // The box has just hidden itself: the next step starts in the next frame.
        engine::FrameLoop::Require().After(Owner().Life(), 0, [this, step] {
            if (step == step_)
                ExitStep();
        });
    });
    DialogBox->ShowDialogs(std::move(lines), row.DialogCharacterPainting, row.DialogName, row.Id,
                           *this);
}

void UILevel_GuidePanel::Point(const LevelGuideConfig::Row& row) {
    // Blocks the whole screen during the delay; PlaceSpotlight takes this down once the cut-out is
    // in place.
    StaticMask->SetActive(true);
    SoftMask->SetActive(false);
    BoxMask->SetActive(false);
    const std::uint64_t step = step_;
    engine::FrameLoop::Require().After(Owner().Life(), kPointDelay, [this, step] {
        // A press that came before the spotlight was placed has ended the step already.
        if (step == step_)
            PlaceSpotlight(_row);
    });
    // Listens from the start of the step, not from the placing of the spotlight. The filter holds
    // its own copy of WaitId, because row refers to _row, which the next step overwrites.
    engine::MessageBroker::Default().SubscribeOnce<GuideSetClicked>(
        Owner().Life(),
        [this](const GuideSetClicked&) {
            Hand->SetActive(false);
            FX_Box->SetActive(false);
            FX_Box_1->SetActive(false);
            ExitStep();
        },
        [waitId = row.WaitId](const GuideSetClicked& clicked) { return clicked.WaitId == waitId; });
}

void UILevel_GuidePanel::PlaceSpotlight(const LevelGuideConfig::Row& row) {
    engine::ui::Node* points = _pointsNode.Get();
    engine::ui::Node* target = points ? points->Find(row.PointPos) : nullptr;
    if (!target) {
        engine::log::Warning("Guide {}: step {} finds no \"{}\" to point at", _guideGroundRow.Id,
                             row.Id, row.PointPos);
        return;
    }
    const engine::ui::Rect area = target->WorldRect();
    SoftMask->SetActive(true);
    BoxMask->SetActive(true);
    // All shapes are hidden first, so a "round" step that follows a "box" step does not show both.
    SoftMaskPointBox->SetActive(false);
    SoftMaskPoint->SetActive(false);
    BoxMaskImage->SetActive(false);
    // A hole of no size at the target's centre, kept when PointType is neither "box" nor "round":
    // the screen is then wholly dimmed and only the hand marks the place.
    engine::ui::Rect hole{area.Center().x, area.Center().y, 0, 0};
    if (row.PointType == "box") {
        hole = area;
        GuideCutout::PlaceOver(*SoftMaskPointBox, hole);
        GuideCutout::PlaceOver(*BoxMaskImage, hole);
        SoftMaskPointBox->SetActive(true);
        BoxMaskImage->SetActive(true);
        engine::ui::Node* fx = row.BoxPointFx == "FX_Box"     ? FX_Box
                               : row.BoxPointFx == "FX_Box_1" ? FX_Box_1
                                                              : nullptr;
        if (fx) {
            // The effect keeps its own size and is only centred on the target: 200 by 100 around
            // (500, 300) is placed at (400, 250).
            const auto size = fx->Transform().sizeDelta;
            GuideCutout::PlaceOver(
                *fx, {area.Center().x - size.x / 2, area.Center().y - size.y / 2, size.x, size.y});
            fx->SetActive(true);
        }
    } else if (row.PointType == "round") {
        hole = area;
        GuideCutout::PlaceOver(*SoftMaskPoint, hole);
        SoftMaskPoint->SetActive(true);
    }
    cutout_->Surround(hole);
    const engine::ui::Rect panel = Owner().WorldRect();
    auto& hand = Hand->Transform();
    hand.anchorMin = hand.anchorMax = {0, 0};
    // The hand's pivot is left as it is, so that point of its picture lands on the target's
    // centre.
    hand.anchoredPosition = {area.Center().x - panel.x, area.Center().y - panel.y};
    Hand->SetActive(true);
    // Lowered only after the edges are laid, so the screen is never open all round the target.
    StaticMask->SetActive(false);
}

void UILevel_GuidePanel::Wait(const LevelGuideConfig::Row& row) {
    // Only the message with this step's WaitId ends it; the id is copied since _row changes with
    // the next step.
    engine::MessageBroker::Default().SubscribeOnce<GuideSetWait>(
        Owner().Life(), [this](const GuideSetWait&) { ExitStep(); },
        [waitId = row.WaitId](const GuideSetWait& wait) { return wait.WaitId == waitId; });
}

void UILevel_GuidePanel::OnHide() {
    auto& assets = Platform::Current().Assets();
    if (_spriteHandle.Valid())
        assets.Release(_spriteHandle);
    // Handle and address are emptied after their release, so a second hide releases nothing twice.
    _spriteHandle = {};
    if (!_pointsAddress.empty())
        assets.Release<engine::PrefabAsset>(_pointsAddress);
    _pointsAddress.clear();
}

void UILevel_GuidePanel::ClearUIComponents() {
    SoftMask = BoxMask = SoftMaskPoint = SoftMaskPointBox = BoxMaskImage = StaticMask = nullptr;
    FX_Box = FX_Box_1 = Hand = nullptr;
    DialogBox = nullptr;
    cutout_ = nullptr;
}

}  // namespace sprout
