// How the shell and the levels open a story, in routine form on Common: a dialogue group on
// UIDialoguePanel, a story video on UIPlotPanel or a guide on UILevel_GuidePanel, with a callback
// for its end.
// Main thread only.
#pragma once

#include <functional>

#include "engine/core/Lifetime.h"

namespace sprout {

class StoryPanels {
  public:
    StoryPanels() = delete;

    // Routine form: `host` ends the story's wait (and its callback) when it goes. `opened` runs
    // once the panel is up (or could not open).
    static void OpenDialogue(engine::Lifetime& host, int dialogueGroupId,
                             std::function<void()> endCallBack, std::function<void()> opened = {});
    // A level's guide on UILevel_GuidePanel, with its end callback.
    static void OpenGuide(engine::Lifetime& host, int guideGroundId,
                          std::function<void()> endCallBack,
                          std::function<void(int)> nowGuideCallBack = {});
    static void OpenPlot(engine::Lifetime& host, int plotId, std::function<void()> endCallBack);
};

}  // namespace sprout
