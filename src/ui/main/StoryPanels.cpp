/*
 * Turns story requests into panel opens: each method fills a record with the story's id and
 * callbacks and hands it to the current platform's panel manager, tied to the caller's lifetime.
 * Nothing here waits for a story to end, so callers chain stories by opening the next one from the
 * end callback, as the level map does with a dialogue followed by a plot.
 */
#include "src/ui/main/StoryPanels.h"

#include <memory>

#include "engine/ui/PanelManager.h"
#include "src/architecture/Platform.h"
#include "src/ui/guide/UILevel_GuidePanel.h"
#include "src/ui/story/UIDialoguePanel.h"
#include "src/ui/story/UIPlotPanel.h"

namespace sprout {

void StoryPanels::OpenDialogue(engine::Lifetime& host, int dialogueGroupId,
                               std::function<void()> endCallBack, std::function<void()> opened) {
    auto record = std::make_unique<UIDialoguePanelData>();
    record->DialogueGroupId = dialogueGroupId;
    record->EndCallBack = std::move(endCallBack);
    // The panel pointer is ignored, so a caller of `opened` cannot tell an open panel from a
    // failed open.
    Platform::Current().Panels().OpenPanelRoutine<UIDialoguePanel>(
        host, engine::ui::PanelLayer::Common, std::move(record),
        [opened = std::move(opened)](UIDialoguePanel*) {
            if (opened)
                opened();
        });
}

void StoryPanels::OpenGuide(engine::Lifetime& host, int guideGroundId,
                            std::function<void()> endCallBack,
                            std::function<void(int)> nowGuideCallBack) {
    auto record = std::make_unique<UILevel_GuidePanelData>();
    record->GuideGroundId = guideGroundId;
    record->EndCallBack = std::move(endCallBack);
    // May be empty, since the argument has an empty default; calling an empty std::function
    // throws, so it has to be tested before use.
    record->NowGuideCallBack = std::move(nowGuideCallBack);
    Platform::Current().Panels().OpenPanelRoutine<UILevel_GuidePanel>(
        host, engine::ui::PanelLayer::Common, std::move(record));
}

void StoryPanels::OpenPlot(engine::Lifetime& host, int plotId, std::function<void()> endCallBack) {
    auto record = std::make_unique<UIPlotPanelData>();
    record->PlotId = plotId;
    record->EndCallBack = std::move(endCallBack);
    Platform::Current().Panels().OpenPanelRoutine<UIPlotPanel>(host, engine::ui::PanelLayer::Common,
                                                               std::move(record));
}

}  // namespace sprout
