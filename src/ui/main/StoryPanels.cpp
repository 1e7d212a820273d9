#include "src/ui/main/StoryPanels.h"

#include <memory>

#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/ui/PanelManager.h"
#include "src/architecture/Platform.h"
#include "src/ui/story/UIPlotPanel.h"

namespace sprout {

namespace {

void Skip(engine::Lifetime& host, const char* kind, int id, std::function<void()> endCallBack) {
    engine::log::Info("Story skipped ({} {}): the story panels are not built yet", kind, id);
    engine::FrameLoop::Require().After(host, 0, [endCallBack = std::move(endCallBack)] {
        if (endCallBack)
            endCallBack();
    });
}

}  // namespace

void StoryPanels::OpenDialogue(engine::Lifetime& host, int dialogueGroupId,
                               std::function<void()> endCallBack) {
    Skip(host, "dialogue group", dialogueGroupId, std::move(endCallBack));
}

void StoryPanels::OpenPlot(engine::Lifetime& host, int plotId, std::function<void()> endCallBack) {
    auto record = std::make_unique<UIPlotPanelData>();
    record->PlotId = plotId;
    record->EndCallBack = std::move(endCallBack);
    Platform::Current().Panels().OpenPanelRoutine<UIPlotPanel>(host, engine::ui::PanelLayer::Common,
                                                               std::move(record));
}

}  // namespace sprout
