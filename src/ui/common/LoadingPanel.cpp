/*
 * Animates a bar and its caption towards the latest published progress. Messages only move the
 * goal, _endProgress; the frame update walks _nowProgress after it and publishes the end message
 * on arrival at 1. The subscription and the update both hang on the panel node's lifetime.
 */
#include "src/ui/common/LoadingPanel.h"

#include <spdlog/fmt/fmt.h>
#include <algorithm>
#include <cmath>

#include "engine/core/FrameLoop.h"
#include "engine/core/MessageBroker.h"
#include "engine/ui/Localization.h"
#include "src/architecture/Platform.h"
#include "src/architecture/messages/LoadingPanelEnd.h"
#include "src/architecture/messages/LoadingPanelProgress.h"

namespace sprout {

void LoadingPanel::OnInit(engine::ui::PanelData*) {
    Progress = &BindChild<engine::ui::Slider>("Progress");
    ProgressText = &BindChild<engine::ui::Text>("ProgressText");
    // Must follow the binding, because Reset writes to both controls.
    Reset();
    engine::MessageBroker::Default().Subscribe<LoadingPanelProgress>(
        Owner().Life(),
        [this](const LoadingPanelProgress& progress) { _endProgress = progress.Progress; });
    Platform::Current().Loop().OnUpdate(Owner().Life(), [this] { Update(); });
}

void LoadingPanel::OnShow() {
    Reset();
}

void LoadingPanel::Reset() {
    _loadingPrefix = Platform::Current().Localization().Translate("加载中");
    ProgressText->SetValue(_loadingPrefix + "..0%");
    SetBar(0);
    _nowProgress = 0;
    _endProgress = 0;
}

void LoadingPanel::SetBar(float size) {
    Progress->SetValueWithoutNotify(size);
}

void LoadingPanel::Update() {
    // A goal below the shown value does not pull the bar back. With a goal of 1, the frame after
    // arrival stops here, which keeps the end message from being published again.
    if (!Owner().ActiveInHierarchy() || _nowProgress >= _endProgress)
        return;
    const auto delta = static_cast<float>(Platform::Current().Loop().DeltaTime());
    // The step is the frame time in seconds, cut at the goal: from 0.25 with a goal of 0.5, a
    // frame of 0.5 s gives 0.5, not 0.75.
    _nowProgress = std::min(_nowProgress + delta, _endProgress);
    SetBar(_nowProgress);
    // Rounded down so that the caption does not run ahead of the bar: 0.999 shows as 99%.
    const int percent = static_cast<int>(std::floor(_nowProgress * 100));
    ProgressText->SetValue(fmt::format("{}..{}%", _loadingPrefix, percent));
    if (_nowProgress >= 1)
        engine::MessageBroker::Default().Publish(LoadingPanelEnd{});
}

void LoadingPanel::ClearUIComponents() {
    Progress = nullptr;
    ProgressText = nullptr;
}

}  // namespace sprout
