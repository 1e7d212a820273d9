/*
 * Plays one story video and leads each way out of it to End: the video reaching its end, a skip
 * tap, a player error or a failed config lookup. Setup attaches the skip and error handlers before
 * playback starts, while the loop-point listener is added at open and taken off at close. End runs
 * the record's callback first and closes the panel second.
 */
#include "src/ui/story/UIPlotPanel.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/assets/AssetCatalogue.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "src/architecture/Platform.h"
#include "src/config/PlotConfig.h"
#include "src/ui/common/UiRoot.h"
#include "src/ui/toolkit/ExtensionMethod.h"

namespace sprout {

void UIPlotPanel::OnInit(engine::ui::PanelData*) {
    VideoPlayer = &BindChild<engine::video::VideoPlayer>("VideoPlayer");
    Picture = &BindChild<engine::ui::RawImage>("Picture");
    JumpButton = &BindChild<engine::ui::Button>("JumpButton");
    ExtensionMethod::BindButton(*JumpButton, [this] { End(); });
    // A video that cannot play ends the story here instead of leaving a black screen.
    VideoPlayer->ErrorReceived().Add(Owner().Life(), [this](const std::string& error) {
        engine::log::Error("Plot {} ends without its video: {}", mData->PlotId, error);
        End();
    });
    if (engine::ui::Node* mask = UiRoot::LoadingMask())
        mask->SetActive(false);
    engine::FrameLoop& loop = engine::FrameLoop::Require();
    // Rechecks the size on every 30th frame, so a panel resized during the video is followed
    // without work each frame; the direct call below covers the time before the first such frame.
    loop.OnUpdate(Owner().Life(), [this, &loop] {
        if (loop.FrameCount() % 30 == 0)
            FitPicture();
    });
    FitPicture();

    std::string videoPath;
    try {
        videoPath = PlotConfig::FindByID(mData->PlotId).VideoPath;
    } catch (const std::exception& e) {
        engine::log::Error("Plot {} ends at once: {}", mData->PlotId, e.what());
        // Put off to the loop, so the callback and CloseSelf do not run while OnInit is still
        // setting the panel up.
        loop.After(Owner().Life(), 0, [this] { End(); });
        return;
    }
    VideoPlayer->ClearTexture();
    engine::log::Info("{}", videoPath);
    VideoPlayer->SetAsset(std::string(kShippedFolder) + videoPath + ".mp4",
                          Platform::Current().Assets().Root());
    VideoPlayer->SetTargetImage(*Picture);
    VideoPlayer->Play();
}

void UIPlotPanel::OnOpen(engine::ui::PanelData*) {
    // Id 0 means no listener, so opening again without a close between adds no second one.
    if (!endListener_)
        endListener_ = VideoPlayer->LoopPointReached().Add([this] { End(); });
}

void UIPlotPanel::FitPicture() {
    const engine::ui::Vec2 panel = Owner().Size();
    // The smaller ratio wins so that the whole frame fits: a 1920 × 1080 panel gives min(0.8,
    // 0.75) = 0.75 and a picture of 1800 × 1080.
    const float scale = std::min(panel.x / kFrameWidth, panel.y / kFrameHeight);
    auto& size = Picture->Owner().Transform().sizeDelta;
    if (size.x != kFrameWidth * scale && size.y != kFrameHeight * scale)
        size = {kFrameWidth * scale, kFrameHeight * scale};
}

void UIPlotPanel::End() {
    // Once: the last frame and a skip tap may come in the same frame.
    if (ended_)
        return;
    // Set before the callback, so a call to End from inside it returns at once.
    ended_ = true;
    if (mData->EndCallBack)
        mData->EndCallBack();
    CloseSelf();
}

void UIPlotPanel::OnHide() {
    VideoPlayer->ClearTexture();
    VideoPlayer->Stop();
}

void UIPlotPanel::OnClose() {
    if (endListener_)
        VideoPlayer->LoopPointReached().Remove(endListener_);
    endListener_ = 0;
}

void UIPlotPanel::ClearUIComponents() {
    VideoPlayer = nullptr;
    Picture = nullptr;
    JumpButton = nullptr;
}

}  // namespace sprout
